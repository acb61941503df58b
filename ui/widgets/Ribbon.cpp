#include "ui/widgets/Ribbon.h"

#include "ui/widgets/RibbonGroup.h"
#include "ui/widgets/Skin.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace kestrova::ui {

namespace {
/// The design's height, its group captions included.
constexpr int kHeight = 101;
} // namespace

Ribbon::Ribbon(QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
    , m_layout(new QHBoxLayout(m_content))
{
    setObjectName(QStringLiteral("ribbon"));
    // A narrow window is not held wide by the ribbon: the ribbon scrolls instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    m_layout->setContentsMargins(3, 3, 3, 3);
    m_layout->setSpacing(3);
    m_layout->addStretch(1);

    m_scroll->setObjectName(QStringLiteral("ribbonScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setBackgroundRole(QPalette::Button);
    m_content->setBackgroundRole(QPalette::Button);
    m_scroll->setWidget(m_content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    m_content->setMinimumHeight(contentHeight());
}

RibbonGroup* Ribbon::addGroup(const QString& caption, int stretch)
{
    auto* group = new RibbonGroup(caption, m_content);
    m_layout->insertWidget(m_groups++, group, stretch);
    return group;
}

void Ribbon::addTrailingWidget(QWidget* widget)
{
    m_layout->addWidget(widget);
}

int Ribbon::contentMinimumWidth() const
{
    return m_layout->minimumSize().width();
}

QSize Ribbon::sizeHint() const
{
    // Room for the scroll bar below the groups, only while it is shown.
    const int bar = std::max(m_scroll->horizontalScrollBar()->sizeHint().height(),
                             style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll));
    return {m_layout->sizeHint().width(), contentHeight() + (m_scrolls ? bar : 0)};
}

QSize Ribbon::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

int Ribbon::contentHeight() const
{
    return std::max(scaled(kHeight), m_layout->minimumSize().height());
}

void Ribbon::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Between its natural width and its minimum the ribbon narrows its groups (their buttons
    // elide their captions); below the minimum that would gain nothing, so it keeps them whole at
    // their natural width and scrolls.
    const bool scrolls = width() < contentMinimumWidth();
    m_content->setMinimumWidth(scrolls ? m_layout->sizeHint().width() : 0);
    if (scrolls != m_scrolls) {
        m_scrolls = scrolls;
        updateGeometry(); // taller by the scroll bar, or no longer
    }
}

} // namespace kestrova::ui
