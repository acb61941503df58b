#pragma once

#include <QWidget>

class QHBoxLayout;

namespace kestrova::ui {

class RibbonGroup;

/// The ribbon: one page of captioned groups from the left, without tab headers or an
/// application button, and room at the right end (the new-version notice). It never scrolls:
/// where its groups have no room, they collapse one after another (in the order their
/// `collapseOrder` gives) to a button that drops their commands down, as desktop ribbons do.
class Ribbon : public QWidget
{
    Q_OBJECT

public:
    explicit Ribbon(QWidget* parent = nullptr);

    /// A group; one with `stretch` takes the room the ribbon has beyond its groups' minimum
    /// first (up to its own maximum). Groups with a lower `collapseOrder` collapse first; a
    /// negative one never does.
    RibbonGroup* addGroup(const QString& caption, int stretch = 0, int collapseOrder = -1);
    /// Puts `widget` at the right end; its part `optional` (may be null) hides where even the
    /// collapsed groups leave no room for it.
    void addTrailingWidget(QWidget* widget, QWidget* optional = nullptr);
    QList<RibbonGroup*> groups() const { return m_groups; }

    /// The width every group needs expanded, the trailing widget included.
    int expandedWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitGroups();
    int fixedWidth() const;

    QHBoxLayout* m_layout;
    QList<RibbonGroup*> m_groups;
    QList<int> m_collapseOrders;
    QWidget* m_trailing = nullptr;
    QWidget* m_optional = nullptr;
    bool m_optionalHidden = false;
};

} // namespace kestrova::ui
