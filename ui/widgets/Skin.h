#pragma once

#include <QFont>

class QApplication;

namespace kestrova::ui {

/// The program's dark look: the Fusion style with a dark palette and Tahoma 11 px (the
/// platform's fallback font draws it where Tahoma is missing).
void applyDarkSkin(QApplication& app);

/// Tahoma at `pixels`, the font every window asks for.
QFont tahoma(int pixels, bool bold = false);

} // namespace kestrova::ui
