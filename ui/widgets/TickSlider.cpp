#include "ui/widgets/TickSlider.h"

#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace kestrova::ui {

namespace {
constexpr int kTickLength = 4;
} // namespace

TickSlider::TickSlider(int minimum, int maximum, int tickInterval, QWidget* parent)
    : QWidget(parent)
    , m_tickInterval(std::max(1, tickInterval))
{
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(minimum, maximum);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(m_tickInterval);
    m_slider->setTickInterval(m_tickInterval);
    // The ticks are drawn here, with their labels, so both line up whatever the style.
    m_slider->setTickPosition(QSlider::NoTicks);
    setFocusProxy(m_slider);
    connect(m_slider, &QSlider::valueChanged, this, &TickSlider::valueChanged);
    // Labels stand at the ticks only; the tooltip tells the exact value.
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int value) { m_slider->setToolTip(QString::number(value)); });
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
    // Slider, ticks and labels as one block, centred in the height.
    const int sliderHeight = m_slider->sizeHint().height();
    const int block = sliderHeight + kTickLength + 1 + labelMetrics().height();
    m_slider->setGeometry(0, std::max(0, (height() - block) / 2), width(), sliderHeight);
}

QFontMetrics TickSlider::labelMetrics() const
{
    return QFontMetrics(labelFont());
}

QFont TickSlider::labelFont() const
{
    QFont smaller = font();
    if (smaller.pixelSize() > 0)
        smaller.setPixelSize(std::max(8, smaller.pixelSize() - 1));
    else
        smaller.setPointSizeF(std::max(6.0, smaller.pointSizeF() - 1));
    return smaller;
}

int TickSlider::tickCentre(int value) const
{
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
    const QColor text =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    const QFontMetrics metrics = labelMetrics();
    const int tickTop = m_slider->geometry().bottom() + 1;
    const int labelTop = tickTop + kTickLength + 1;
    painter.setFont(labelFont());
    for (int value = m_slider->minimum(); value <= m_slider->maximum(); value += m_tickInterval) {
        const int centre = tickCentre(value);
        painter.setPen(text);
        painter.drawLine(centre, tickTop, centre, tickTop + kTickLength - 1);
        const QString label = QString::number(value);
        const int labelWidth = metrics.horizontalAdvance(label);
        const int left = std::clamp(centre - labelWidth / 2, 0, std::max(0, width() - labelWidth));
        painter.drawText(QRect(left, labelTop, labelWidth, metrics.height()), Qt::AlignCenter, label);
    }
}

} // namespace kestrova::ui
