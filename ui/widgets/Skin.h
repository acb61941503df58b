#pragma once

#include <QColor>
#include <QFont>

class QApplication;
class QPainter;
class QRect;

namespace kestrova::ui {

/// The program's dark look: the Fusion style (SkinStyle, which rings the focused control) with a
/// dark palette in which every text meets a contrast of 4.5:1 against its background, and the
/// desktop's own font.
void applyDarkSkin(QApplication& app);

/// The windows were drawn for a desktop font of 11 pixels; a text drawn at `designPixels` there
/// is the desktop's font scaled alike, so a user with larger system fonts gets larger text.
QFont uiFont(int designPixels, bool bold = false);

/// How much larger than the design the desktop's font is (1 at 11 pixels, never below 1):
/// fixed design distances grow by it.
double uiScale();
/// A design distance in pixels, scaled by uiScale().
int scaled(int designPixels);

/// The page tabs' style sheet: the active tab's caption bold and white on a gradient from the
/// accent orange down to the button face.
QString activeTabStyle();
/// The active tab's background at `height` (0 its top, 1 its bottom).
QColor activeTabBackground(double height);

/// The ring that marks the control with the keyboard focus, drawn just inside `rect`.
void drawFocusRing(QPainter& painter, const QRect& rect);

/// Colours of the skin that the palette has no role for.
namespace skin {
/// The active page tab: a gradient from this orange to the button face.
inline const QColor kAccent(204, 102, 0);
/// The ring around the control with the keyboard focus: bright against the window, the buttons
/// and the fields alike.
inline const QColor kFocusRing(255, 176, 64);
/// The budget in the details panel.
inline const QColor kBudgetGreen(96, 162, 43);
/// What went wrong in the last run, in the status bar.
inline const QColor kWarningText(255, 204, 102);
/// The header of the About and new-version dialogs, and its text.
inline const QColor kHeaderBackground(0x6e, 0x6e, 0x6e);
inline const QColor kHeaderText(Qt::white);
} // namespace skin

} // namespace kestrova::ui
