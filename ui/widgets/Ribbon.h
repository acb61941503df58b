#pragma once

#include <QWidget>

class QHBoxLayout;
class QScrollArea;

namespace kestrova::ui {

class RibbonGroup;

/// The ribbon: one page of captioned groups from the left, without tab headers or an
/// application button, and room at the right end (the new-version notice). Its groups never get
/// less than their minimum: in a window narrower than that, the ribbon scrolls sideways, so that
/// nothing overlaps and nothing vanishes.
class Ribbon : public QWidget
{
    Q_OBJECT

public:
    explicit Ribbon(QWidget* parent = nullptr);

    /// A group; one with `stretch` takes the room the ribbon has beyond its groups' minimum
    /// first (up to its own maximum).
    RibbonGroup* addGroup(const QString& caption, int stretch = 0);
    /// Puts `widget` at the right end.
    void addTrailingWidget(QWidget* widget);

    /// The width below which the ribbon scrolls.
    int contentMinimumWidth() const;
    QScrollArea* scrollArea() const { return m_scroll; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int contentHeight() const;

    QScrollArea* m_scroll;
    QWidget* m_content;
    QHBoxLayout* m_layout;
    int m_groups = 0;
    bool m_scrolls = false; ///< narrower than its groups' minimum
};

} // namespace kestrova::ui
