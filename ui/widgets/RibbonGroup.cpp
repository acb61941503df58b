#include "ui/widgets/RibbonGroup.h"

#include "ui/widgets/RibbonButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrova::ui {

RibbonGroup::RibbonGroup(const QString& caption, QWidget* parent)
    : QFrame(parent)
    , m_content(new QHBoxLayout)
    , m_captionLabel(new QLabel(caption, this))
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
    m_captionLabel->setObjectName(QStringLiteral("caption"));
    static_cast<QLabel*>(m_captionLabel)->setAlignment(Qt::AlignCenter);
    m_captionLabel->setForegroundRole(QPalette::PlaceholderText);

    m_content->setContentsMargins(2, 2, 2, 0);
    m_content->setSpacing(2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 1);
    layout->setSpacing(0);
    layout->addLayout(m_content, 1);
    layout->addWidget(m_captionLabel);
}

QString RibbonGroup::caption() const
{
    return static_cast<QLabel*>(m_captionLabel)->text();
}

QToolButton* RibbonGroup::addLargeButton(const QString& name, const QString& caption, const QIcon& icon)
{
    auto* button = new RibbonButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(caption);
    button->setIcon(icon);
    m_content->addWidget(button);
    return button;
}

void RibbonGroup::addWidget(QWidget* widget)
{
    m_content->addWidget(widget);
}

void RibbonGroup::removeWidget(QWidget* widget)
{
    m_content->removeWidget(widget);
}

} // namespace kestrova::ui
