#include "ui/widgets/Ribbon.h"

#include "ui/widgets/RibbonGroup.h"

#include <QHBoxLayout>

namespace kestrova::ui {

namespace {
constexpr int kHeight = 101;
} // namespace

Ribbon::Ribbon(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("ribbon"));
    setFixedHeight(kHeight);
    // A narrow window cuts the ribbon off at the right rather than being held wide by it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    m_layout->setContentsMargins(3, 3, 3, 3);
    m_layout->setSpacing(3);
    m_layout->addStretch(1);
}

RibbonGroup* Ribbon::addGroup(const QString& caption)
{
    auto* group = new RibbonGroup(caption, this);
    m_layout->insertWidget(m_groups++, group);
    return group;
}

void Ribbon::addTrailingWidget(QWidget* widget)
{
    m_layout->addWidget(widget);
}

} // namespace kestrova::ui
