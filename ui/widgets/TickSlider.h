#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

class QSlider;

namespace kestrova::ui {

/// A horizontal slider with its tick marks labelled with their values, the labels under the
/// ticks. The value always lies within the range: a value set outside it becomes the nearest
/// bound.
class TickSlider : public QWidget
{
    Q_OBJECT

public:
    TickSlider(int minimum, int maximum, int tickInterval, QWidget* parent = nullptr);

    int value() const;
    void setValue(int value);

    /// The slider itself, for focus and keyboard use.
    QSlider* slider() const { return m_slider; }

    /// Where each tick's label is drawn (from the first tick on, relative to the labels' line); a
    /// null rectangle for a label left out for want of room.
    QList<QRect> labelPlaces() const;

signals:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The horizontal centre of the handle when it stands at `value`, in this widget's coordinates.
    int tickCentre(int value) const;
    QFont labelFont() const;
    QFontMetrics labelMetrics() const;

    QSlider* m_slider = nullptr;
    int m_tickInterval = 1;
};

} // namespace kestrova::ui
