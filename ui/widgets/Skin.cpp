/*
 * Sets up the program's dark look and scales design sizes to the desktop's font. applyDarkSkin
 * installs SkinStyle and a dark palette. uiScale compares the desktop font's pixel size with the
 * 11 design pixels, and scaled, uiFont and drawFocusRing build on that ratio. activeTabStyle and
 * activeTabBackground read the Button colour from the application palette, so they give the skin's
 * colours only after applyDarkSkin has run. Both run from kAccent to that face, so a tab painted
 * by hand can match the style sheet.
 */
#include "ui/widgets/Skin.h"

#include "ui/widgets/SkinStyle.h"

#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace kestrova::ui {

namespace {

/// The size of the desktop's font that the windows were designed for.
constexpr double kDesignPixels = 11.0;

} // namespace

void applyDarkSkin(QApplication& app)
{
    // The application takes ownership of the style object.
    app.setStyle(new SkinStyle);

    // Every text colour below meets 4.5:1 against the backgrounds it is drawn on (WCAG AA).
    const QColor window(40, 40, 43);
    const QColor base(30, 30, 32);
    const QColor button(56, 56, 60);
    const QColor text(230, 230, 230);
    const QColor secondaryText(170, 170, 170); // group captions, "<Список пуст>", placeholders
    const QColor disabledText(120, 120, 120);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(38, 38, 41));
    palette.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, secondaryText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(255, 120, 80));
    palette.setColor(QPalette::Light, QColor(80, 80, 85));
    palette.setColor(QPalette::Midlight, QColor(66, 66, 70));
    palette.setColor(QPalette::Mid, QColor(40, 40, 43));
    palette.setColor(QPalette::Dark, QColor(25, 25, 27));
    palette.setColor(QPalette::Shadow, QColor(10, 10, 10));
    // A darker shade of the accent: white on the accent itself is too faint to read.
    palette.setColor(QPalette::Highlight, QColor(170, 85, 0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(110, 170, 255));
    palette.setColor(QPalette::LinkVisited, QColor(170, 140, 255));
    // setColor without a group sets every group, so only the Disabled group gets the dimmer text
    // here; Active and Inactive keep `text`.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    // A disabled selection turns grey instead of the orange highlight.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(90, 90, 90));
    app.setPalette(palette);
}

// Every scaled() and the focus ring's width rest on this ratio; it is clamped so that a small
// desktop font never shrinks the layout.
double uiScale()
{
    const QFont desktop = QApplication::font();
    // pixelSize() is not positive for a font given in points, so QFontInfo resolves the pixels it
    // actually renders at. For example, 14 pixels gives 14 / 11 ≈ 1.27, while 9 pixels gives 0.82,
    // which is raised to 1.
    const double pixels = desktop.pixelSize() > 0 ? desktop.pixelSize() : QFontInfo(desktop).pixelSize();
    return std::max(1.0, pixels / kDesignPixels);
}

int scaled(int designPixels)
{
    // For example, at a 14-pixel desktop font scaled(75) gives 75 × 1.27 = 95.45, rounded to 95.
    return int(std::lround(designPixels * uiScale()));
}

// The desktop font is scaled in whichever unit it was given in. Unlike uiScale this is not clamped
// at 1, so a desktop font smaller than the design makes text smaller too. A 10 pt desktop font at
// designPixels 13 gives 10 × 13 / 11 ≈ 11.8 pt.
QFont uiFont(int designPixels, bool bold)
{
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * designPixels / kDesignPixels);
    else
        font.setPixelSize(int(std::lround(font.pixelSize() * designPixels / kDesignPixels)));
    font.setBold(bold);
    return font;
}

void drawFocusRing(QPainter& painter, const QRect& rect)
{
    // Four strips rather than a pen, whose width would straddle the rectangle's edges.
    const int width = std::min({std::max(2, scaled(2)), rect.width() / 2, rect.height() / 2});
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), width), skin::kFocusRing);
    // bottom() is top + height − 1, so this strip covers the last `width` rows inside the
    // rectangle.
    painter.fillRect(QRect(rect.left(), rect.bottom() - width + 1, rect.width(), width), skin::kFocusRing);
    painter.fillRect(QRect(rect.left(), rect.top(), width, rect.height()), skin::kFocusRing);
    painter.fillRect(QRect(rect.right() - width + 1, rect.top(), width, rect.height()), skin::kFocusRing);
}

QString activeTabStyle()
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    // The two-argument arg fills %4 and %5, putting the accent at the gradient's top and the
    // button face at its bottom.
    return QStringLiteral("QTabBar::tab { min-width: %1px; padding: %2px %3px; }"
                          "QTabBar::tab:selected { font-weight: bold; color: white; background: "
                          "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %4, stop:1 %5); }")
        .arg(scaled(75))
        .arg(scaled(4))
        .arg(scaled(8))
        .arg(skin::kAccent.name(), face.name());
}

QColor activeTabBackground(double height)
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Linear blend per channel, with `height` expected in 0..1. For example, red at 0.5 between
    // the accent's 204 and the face's 56 gives 204 + (56 − 204) × 0.5 = 130.
    const auto mix = [height](int top, int bottom) {
        return int(std::lround(top + (bottom - top) * height));
    };
    return QColor(mix(skin::kAccent.red(), face.red()), mix(skin::kAccent.green(), face.green()),
                  mix(skin::kAccent.blue(), face.blue()));
}

} // namespace kestrova::ui
