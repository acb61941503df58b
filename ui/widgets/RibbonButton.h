#pragma once

#include <QToolButton>

namespace kestrova::ui {

/// A large ribbon button: its image at the top and its caption below in up to two lines, so that
/// every button of a row has its image at one height, whatever its caption holds (a caption may
/// end with a line break, or be written in two lines). A crowded ribbon may narrow it to little
/// more than its image: a line wider than the button is then elided, and the whole caption is in
/// the hint.
class RibbonButton : public QToolButton
{
    Q_OBJECT

public:
    explicit RibbonButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// The caption's lines as drawn: a trailing line break draws no line of its own.
    QStringList captionLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kestrova::ui
