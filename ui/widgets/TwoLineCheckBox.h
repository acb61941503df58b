#pragma once

#include <QCheckBox>

namespace kestrova::ui {

/// A check box whose caption is drawn in two lines, broken at the blank nearest its middle, so
/// that a long caption takes half the width. Its text() is the caption as given.
class TwoLineCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit TwoLineCheckBox(const QString& text, QWidget* parent = nullptr);

    /// The caption's two lines as drawn.
    QStringList captionLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    int textLeft() const;
};

} // namespace kestrova::ui
