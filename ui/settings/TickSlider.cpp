/*
 * Wraps a horizontal QSlider in a widget that paints a number under each tick. The slider sits at
 * the top and is as wide as the widget. paintEvent draws the labels in the space below it, each
 * centred where the style would put the handle for that value, as tickCentre finds. value,
 * setValue and valueChanged pass straight through to the inner slider, which also takes the focus.
 */
#include "ui/settings/TickSlider.h"

#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace kestrova::ui {

TickSlider::TickSlider(int minimum, int maximum, int tickInterval, QWidget* parent)
    : QWidget(parent)
    , m_tickInterval(std::max(1, tickInterval))
{
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(minimum, maximum);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(m_tickInterval);
    m_slider->setTickInterval(m_tickInterval);
    m_slider->setTickPosition(QSlider::TicksBelow);
    setFocusProxy(m_slider);
    connect(m_slider, &QSlider::valueChanged, this, &TickSlider::valueChanged);
    // Only every tick is labelled; the tooltip tells the exact value.
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int value) { m_slider->setToolTip(QString::number(value)); });
    // The lambda fires only on changes, so the starting value's tooltip is set here.
    m_slider->setToolTip(QString::number(m_slider->value()));
}

int TickSlider::value() const
{
    return m_slider->value();
}

void TickSlider::setValue(int value)
{
    m_slider->setValue(value);
}

void TickSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The slider gets only its own hint height; the rest of the widget's height stays free for the
    // labels.
    m_slider->setGeometry(0, 0, width(), m_slider->sizeHint().height());
}

int TickSlider::tickCentre(int value) const
{
    // Builds the style option for a handle standing at value, so the style reports where that
    // handle would be; adding the slider's x gives this widget's coordinates.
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
    return m_slider->x() + handle.center().x();
}

void TickSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont labelFont = font();
    // pixelSize is -1 when the font is set in points, and then 10 is used; an 11 px font gives 10
    // px labels, and none go below 8.
    labelFont.setPixelSize(std::max(8, font().pixelSize() > 0 ? font().pixelSize() - 1 : 10));
    painter.setFont(labelFont);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QFontMetrics metrics(labelFont);
    const int top = m_slider->geometry().bottom() + 1;
    // With 5..60 and interval 5 this draws 12 labels, 5 to 60; a maximum off the tick grid gets no
    // label.
    for (int value = m_slider->minimum(); value <= m_slider->maximum(); value += m_tickInterval) {
        const QString text = QString::number(value);
        const int textWidth = metrics.horizontalAdvance(text);
        // Centred on the tick but kept inside the widget, so the first and last labels are not cut
        // at the edges.
        const int left = std::clamp(tickCentre(value) - textWidth / 2, 0, std::max(0, width() - textWidth));
        painter.drawText(QRect(left, top, textWidth, metrics.height()), Qt::AlignCenter, text);
    }
}

} // namespace kestrova::ui
