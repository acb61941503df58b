/*
 * Draws a check box whose caption is split into two lines at the blank nearest its middle.
 * captionLines does the split, and sizeHint and paintEvent both use it. textLeft gives the
 * caption's left edge after the indicator and the spacing, and that edge is shared by sizing,
 * painting and the focus frame. A caption with no blank stays on one line.
 */
#include "ui/widgets/TwoLineCheckBox.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <cmath>

namespace kestrova::ui {

TwoLineCheckBox::TwoLineCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
}

QStringList TwoLineCheckBox::captionLines() const
{
    // Trimming keeps leading and trailing blanks from being chosen as the break.
    const QString caption = text().trimmed();
    const qsizetype middle = caption.size() / 2;
    qsizetype best = -1;
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (caption[i] == u' ' && (best < 0 || std::abs(i - middle) < std::abs(best - middle)))
            best = i;
    if (best < 0)
        return {caption};
    return {caption.left(best), caption.mid(best + 1)};
}

int TwoLineCheckBox::textLeft() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this) + 2;
}

QSize TwoLineCheckBox::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    int width = 0;
    const QStringList lines = captionLines();
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    return {textLeft() + width + 2, int(lines.size()) * metrics.height() + 2};
}

QSize TwoLineCheckBox::minimumSizeHint() const
{
    // Layouts can never squeeze the box below the width of its longest line.
    return sizeHint();
}

bool TwoLineCheckBox::hitButton(const QPoint& pos) const
{
    // A click anywhere in the widget toggles it, not only on the indicator or the text.
    return rect().contains(pos);
}

void TwoLineCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicatorHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    // The indicator sits at the left edge, centred vertically.
    option.rect = QRect(0, (height() - indicatorHeight) / 2,
                        style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this), indicatorHeight);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);

    const QRect textArea = rect().adjusted(textLeft(), 0, 0, 0);
    const QFontMetrics metrics = fontMetrics();
    const QStringList lines = captionLines();
    // The lines are centred vertically as one block.
    int top = (height() - int(lines.size()) * metrics.height()) / 2;
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    for (const QString& line : lines) {
        painter.drawText(QRect(textArea.left(), top, textArea.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        top += metrics.height();
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Under SkinStyle this draws the focus ring around the caption, because initFrom carries
        // the focus state.
        focus.rect = textArea.adjusted(-2, 0, 0, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace kestrova::ui
