#include "ui/widgets/Ribbon.h"

#include "ui/widgets/RibbonGroup.h"
#include "ui/widgets/Skin.h"

#include <QEvent>
#include <QHBoxLayout>

#include <algorithm>
#include <numeric>

namespace kestrova::ui {

namespace {
/// The design's height, its group captions included.
constexpr int kHeight = 101;
constexpr int kMargin = 3;
} // namespace

Ribbon::Ribbon(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("ribbon"));
    setAccessibleName(QStringLiteral("Лента команд"));
    // A narrow window is not held wide by the ribbon: its groups collapse instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    m_layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    m_layout->setSpacing(kMargin);
    m_layout->addStretch(1);
}

RibbonGroup* Ribbon::addGroup(const QString& caption, int stretch, int collapseOrder)
{
    auto* group = new RibbonGroup(caption, this);
    m_layout->insertWidget(int(m_groups.size()), group, stretch);
    m_groups << group;
    m_collapseOrders << collapseOrder;
    return group;
}

void Ribbon::addTrailingWidget(QWidget* widget, QWidget* optional)
{
    m_trailing = widget;
    m_optional = optional;
    m_layout->addWidget(widget);
}

int Ribbon::fixedWidth() const
{
    const QMargins margins = m_layout->contentsMargins();
    int width = margins.left() + margins.right() + m_layout->spacing() * int(m_groups.size());
    if (m_trailing && !m_trailing->isHidden()) {
        int trailing = m_trailing->minimumSizeHint().width();
        // Counted whole while it is hidden for want of room.
        if (m_optional && m_optionalHidden)
            trailing += m_optional->sizeHint().width();
        width += trailing + m_layout->spacing();
    }
    return width;
}

int Ribbon::expandedWidth() const
{
    return std::accumulate(m_groups.begin(), m_groups.end(), fixedWidth(),
                           [](int sum, const RibbonGroup* group) { return sum + group->expandedWidth(); });
}

QSize Ribbon::sizeHint() const
{
    const int height = std::max(scaled(kHeight), m_layout->sizeHint().height());
    return {expandedWidth(), height};
}

QSize Ribbon::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void Ribbon::fitGroups()
{
    // Expanded where there is room; otherwise the groups collapse in their order until the rest
    // fits (or nothing more can collapse).
    QList<int> order;
    for (int i = 0; i < m_groups.size(); ++i)
        if (m_collapseOrders[i] >= 0)
            order << i;
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return m_collapseOrders[a] < m_collapseOrders[b]; });
    QList<bool> collapse(m_groups.size(), false);
    int needed = expandedWidth();
    for (const int i : order) {
        if (needed <= width())
            break;
        collapse[i] = true;
        needed -= m_groups[i]->expandedWidth() - m_groups[i]->collapsedWidth();
    }
    for (int i = 0; i < m_groups.size(); ++i)
        m_groups[i]->setCollapsed(collapse[i]);
    if (m_optional) {
        const bool hide = needed > width();
        if (hide != m_optionalHidden) {
            m_optionalHidden = hide;
            m_optional->setVisible(!hide);
        }
    }
}

void Ribbon::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitGroups();
}

bool Ribbon::event(QEvent* event)
{
    // A group's commands or the notice changed their size: the groups that fit may change.
    if (event->type() == QEvent::LayoutRequest)
        fitGroups();
    return QWidget::event(event);
}

} // namespace kestrova::ui
