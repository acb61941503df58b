#pragma once

class QApplication;

namespace kestrova::ui {

/// The program's dark look: the Fusion style with a dark palette and Tahoma 11 px (the
/// platform's fallback font draws it where Tahoma is missing).
void applyDarkSkin(QApplication& app);

} // namespace kestrova::ui
