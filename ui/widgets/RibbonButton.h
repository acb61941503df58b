#pragma once

#include <QToolButton>

namespace kestrova::ui {

/// A large ribbon button: its image at the top and its caption below in up to two lines, so that
/// every button of a row has its image at one height, whatever its caption holds (a caption may
/// end with a line break, or be written in two lines). It is never narrower than its caption.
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
