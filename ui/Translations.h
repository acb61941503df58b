#pragma once

class QCoreApplication;

namespace kestrova::ui {

/// Qt's own texts (the standard context menus, dialog buttons) in Russian, as every text of the
/// program is, whatever the desktop's language. False when Qt's translations are not installed;
/// its texts then stay English.
bool installRussianQtTexts(QCoreApplication& app);

} // namespace kestrova::ui
