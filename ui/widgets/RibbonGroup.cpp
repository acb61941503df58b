#include "ui/widgets/RibbonGroup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrova::ui {

namespace {
constexpr int kImageSize = 32;
constexpr int kLargeButtonMinWidth = 75;
} // namespace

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
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(caption);
    button->setIcon(icon);
    button->setIconSize(QSize(kImageSize, kImageSize));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // Never narrower than its caption: a crowded ribbon is cut at its right end instead.
    button->setMinimumWidth(qMax(kLargeButtonMinWidth, button->sizeHint().width()));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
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
