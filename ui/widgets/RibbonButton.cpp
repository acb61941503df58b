/*
 * Draws a large ribbon button by hand. The style paints only its panel; then the image is centred
 * at the top of the inset area and up to two caption lines go below it. sizeHint reserves two
 * caption lines whatever the caption holds, so the images of a row's buttons sit at one height.
 * Its width is the widest of the image and the lines plus both margins, and never less than the
 * scaled minimum width.
 */
#include "ui/widgets/RibbonButton.h"

#include "ui/widgets/Skin.h"

#include <QStyleOptionToolButton>
#include <QPen>
#include <QStylePainter>

#include <algorithm>

namespace kestrova::ui {

namespace {

constexpr int kImageSize = 32;
constexpr int kMargin = 3;
constexpr int kImageToText = 4;
constexpr int kCaptionLines = 2;
constexpr int kMinimumWidth = 56;

} // namespace

RibbonButton::RibbonButton(QWidget* parent)
    : QToolButton(parent)
{
    setIconSize(QSize(kImageSize, kImageSize));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

QStringList RibbonButton::captionLines() const
{
    // Trailing blank lines are dropped, so "Open\n" yields one line. Only the first two lines are
    // kept: a third is neither measured nor drawn.
    QStringList lines = text().split(u'\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines.mid(0, kCaptionLines);
}

QSize RibbonButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    int width = iconSize().width();
    for (const QString& line : captionLines())
        width = std::max(width, metrics.horizontalAdvance(line));
    // Two caption lines are counted even for a one-line caption. If scaled() left its numbers
    // unchanged, margins 2×3, image 32, gap 4 and two 15-pixel lines would give 72.
    const int height =
        2 * scaled(kMargin) + iconSize().height() + scaled(kImageToText) + kCaptionLines * metrics.height();
    return {std::max(scaled(kMinimumWidth), width + 2 * scaled(kMargin)), height};
}

QSize RibbonButton::minimumSizeHint() const
{
    // Never narrower than its caption: a crowded ribbon collapses its groups instead.
    return sizeHint();
}

void RibbonButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The panel (hover, pressed, checked) as the style draws it, without its own icon and text.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    // The keyboard's place, as every focused control shows it.
    if (hasFocus())
        drawFocusRing(painter, rect());

    const QRect area = rect().adjusted(scaled(kMargin), scaled(kMargin), -scaled(kMargin), -scaled(kMargin));
    // Disabled wins over hover: a disabled button under the mouse still paints its disabled image.
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : underMouse() ? QIcon::Active : QIcon::Normal;
    const QRect image(area.left() + (area.width() - iconSize().width()) / 2, area.top(), iconSize().width(),
                      iconSize().height());
    icon().paint(&painter, image, Qt::AlignCenter, mode, isChecked() ? QIcon::On : QIcon::Off);

    const QFontMetrics metrics = fontMetrics();
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    int top = image.bottom() + 1 + scaled(kImageToText);
    for (const QString& line : captionLines()) {
        // A line wider than the space the layout gave is cut with an ellipsis instead of spilling
        // over the frame.
        const QString shown = metrics.elidedText(line, Qt::ElideRight, area.width());
        painter.drawText(QRect(area.left(), top, area.width(), metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, shown);
        top += metrics.height();
    }
}

} // namespace kestrova::ui
