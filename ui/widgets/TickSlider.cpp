/*
 * Wraps a horizontal QSlider in a widget that paints its own tick marks, a value label under each
 * tick it has room for, and the chosen value above the handle. The child slider holds the value,
 * the range and the keyboard focus; this widget forwards its valueChanged and repaints on every
 * change. resizeEvent centres a block made of one label line, the slider, the ticks and a second
 * label line, and paintEvent draws relative to the slider's geometry. tickCentre asks the style
 * where the handle would stand at a value, so each tick lines up with the handle. labelPlaces
 * drops labels that would crowd the one before.
 */
#include "ui/widgets/TickSlider.h"

#include <QPainter>

#include <limits>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace kestrova::ui {

namespace {
// In pixels; the layout in resizeEvent and the drawing in paintEvent must agree on it.
constexpr int kTickLength = 4;
} // namespace

TickSlider::TickSlider(int minimum, int maximum, int tickInterval, QWidget* parent)
    : QWidget(parent)
    , m_tickInterval(std::max(1, tickInterval))
{
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(minimum, maximum);
    m_slider->setSingleStep(1);
    // PageUp and PageDown move the handle by one tick.
    m_slider->setPageStep(m_tickInterval);
    m_slider->setTickInterval(m_tickInterval);
    // The ticks are drawn here, with their labels, so both line up whatever the style.
    m_slider->setTickPosition(QSlider::NoTicks);
    // Focusing this widget focuses the slider, which handles the keys.
    setFocusProxy(m_slider);
    connect(m_slider, &QSlider::valueChanged, this, &TickSlider::valueChanged);
    // Labels stand at the ticks only; the tooltip tells the exact value.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        m_slider->setToolTip(QString::number(value));
        update(); // the value above the handle
    });
    // valueChanged is not emitted for the initial value, so the tooltip is seeded here.
    m_slider->setToolTip(QString::number(m_slider->value()));
}

int TickSlider::value() const
{
    return m_slider->value();
}

void TickSlider::setValue(int value)
{
    // QSlider clamps the value to its range and emits valueChanged only when the value actually
    // changes.
    m_slider->setValue(value);
}

void TickSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Slider, ticks and labels as one block, centred in the height.
    const int sliderHeight = m_slider->sizeHint().height();
    // The chosen value's line above the slider, the ticks' labels below it.
    const int block = 2 * labelMetrics().height() + sliderHeight + kTickLength + 1;
    // For example, with a label height of 14, a slider height of 20 and a widget height of 80, the
    // block is 28 + 20 + 4 + 1 = 53. The slider then goes to y = (80 − 53) / 2 + 14 = 27, which
    // leaves one label line above it for the chosen value.
    m_slider->setGeometry(0, std::max(0, (height() - block) / 2) + labelMetrics().height(), width(), sliderHeight);
}

QFontMetrics TickSlider::labelMetrics() const
{
    return QFontMetrics(labelFont());
}

QFont TickSlider::labelFont() const
{
    // One size smaller than the widget's font, but no smaller than 8 px or 6 pt; for example, 11
    // pt becomes 10 pt.
    QFont smaller = font();
    if (smaller.pixelSize() > 0)
        smaller.setPixelSize(std::max(8, smaller.pixelSize() - 1));
    else
        smaller.setPointSizeF(std::max(6.0, smaller.pointSizeF() - 1));
    return smaller;
}

int TickSlider::tickCentre(int value) const
{
    // The option mirrors the slider but places the handle at `value`, so the style computes where
    // the handle would be without moving it.
    QStyleOptionSlider option;
    option.initFrom(m_slider);
    option.rect = m_slider->rect();
    option.orientation = Qt::Horizontal;
    option.minimum = m_slider->minimum();
    option.maximum = m_slider->maximum();
    option.sliderPosition = value;
    option.sliderValue = value;
    option.tickPosition = m_slider->tickPosition();
    option.tickInterval = m_slider->tickInterval();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    const QRect handle =
        m_slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, m_slider);
    // The handle's rectangle is in the slider's coordinates; adding the slider's x maps it to this
    // widget.
    return m_slider->x() + handle.center().x();
}

void TickSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor text =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    const QFontMetrics metrics = labelMetrics();
    // The ticks start one pixel below the slider, and the labels start one pixel below the ticks.
    const int tickTop = m_slider->geometry().bottom() + 1;
    const int labelTop = tickTop + kTickLength + 1;
    painter.setFont(labelFont());
    painter.setPen(text);
    for (int value = m_slider->minimum(); value <= m_slider->maximum(); value += m_tickInterval) {
        const int centre = tickCentre(value);
        painter.drawLine(centre, tickTop, centre, tickTop + kTickLength - 1);
    }
    const QList<QRect> labels = labelPlaces();
    int index = 0;
    // labelPlaces has one entry per tick, stepping over the same values, so `index` stays in step
    // with `value`.
    for (int value = m_slider->minimum(); value <= m_slider->maximum(); value += m_tickInterval, ++index) {
        if (!labels[index].isNull())
            painter.drawText(labels[index].translated(0, labelTop), Qt::AlignCenter, QString::number(value));
    }
    // The value chosen, above the handle.
    QFont bold = labelFont();
    bold.setBold(true);
    painter.setFont(bold);
    const QString chosen = QString::number(m_slider->value());
    const int chosenWidth = QFontMetrics(bold).horizontalAdvance(chosen);
    // The text is kept inside the widget; the max(0, …) keeps the clamp's upper bound from falling
    // below its lower one when the text is wider than the widget.
    const int left = std::clamp(tickCentre(m_slider->value()) - chosenWidth / 2, 0, std::max(0, width() - chosenWidth));
    painter.drawText(QRect(left, m_slider->y() - QFontMetrics(bold).height(), chosenWidth, QFontMetrics(bold).height()),
                     Qt::AlignCenter, chosen);
}

// One entry per tick from the minimum upward. Here x is in widget coordinates and y is relative to
// the label line.
QList<QRect> TickSlider::labelPlaces() const
{
    // A label that would come closer to the one before it than a blank is left out, so that at
    // large fonts the labels never touch.
    const QFontMetrics metrics = labelMetrics();
    const int gap = metrics.horizontalAdvance(u' ');
    QList<QRect> places;
    // Starting at half of the minimum places the first label unconditionally, and adding `gap`
    // cannot overflow.
    int lastRight = std::numeric_limits<int>::min() / 2;
    for (int value = m_slider->minimum(); value <= m_slider->maximum(); value += m_tickInterval) {
        const int labelWidth = metrics.horizontalAdvance(QString::number(value));
        const int left = std::clamp(tickCentre(value) - labelWidth / 2, 0, std::max(0, width() - labelWidth));
        // For example, with a gap of 4 and a previous label ending at 10, a label at left 12 is
        // dropped. lastRight stays 10, so the next label is compared with the last one drawn.
        if (left < lastRight + gap) {
            places << QRect();
            continue;
        }
        places << QRect(left, 0, labelWidth, metrics.height());
        lastRight = left + labelWidth;
    }
    return places;
}

} // namespace kestrova::ui
