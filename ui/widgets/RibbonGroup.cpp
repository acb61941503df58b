/*
 * Builds one ribbon group: commands go into a body widget laid out in a row, small buttons stacked
 * in columns of up to four, with a caption label below. Collapsing moves that same body widget
 * into a popup frame and shows a large button in its place. Clicking that button sizes, places and
 * shows the popup, and an event filter puts the focus back on the button when the popup hides. The
 * ribbon compares expandedWidth and collapsedWidth with its room and then calls setCollapsed.
 */
#include "ui/widgets/RibbonGroup.h"

#include "ui/widgets/RibbonButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrova::ui {

namespace {

constexpr int kSmallImage = 16;
// Small buttons per column before addSmallButton opens a new column.
constexpr int kSmallPerColumn = 4;

/// The panel a collapsed group drops down: a popup that Escape closes like a menu.
class DropDown : public QFrame
{
public:
    // Qt::Popup makes the frame a top-level window that closes on a click outside it, as menus do.
    explicit DropDown(QWidget* parent)
        : QFrame(parent, Qt::Popup)
    {
        setFrameShape(QFrame::StyledPanel);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Hiding raises the Hide event that RibbonGroup filters, so Escape leaves the focus on the
        // collapsed button.
        if (event->key() == Qt::Key_Escape) {
            hide();
            return;
        }
        QFrame::keyPressEvent(event);
    }
};

} // namespace

// The fields are set up in their declared order, which builds m_body before the layout created on
// it. Reordering the fields would hand that layout an uninitialised pointer.
RibbonGroup::RibbonGroup(const QString& caption, QWidget* parent)
    : QFrame(parent)
    , m_body(new QWidget(this))
    , m_content(new QHBoxLayout(m_body))
    , m_captionLabel(new QLabel(caption, this))
    , m_collapsedButton(new RibbonButton(this))
    , m_dropDown(new DropDown(this))
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
    m_captionLabel->setObjectName(QStringLiteral("caption"));
    m_captionLabel->setAlignment(Qt::AlignCenter);
    m_captionLabel->setForegroundRole(QPalette::PlaceholderText);
    m_body->setObjectName(QStringLiteral("groupCommands"));
    m_body->setAccessibleName(caption);

    m_collapsedButton->setObjectName(QStringLiteral("collapsedGroupButton"));
    m_collapsedButton->setText(caption);
    m_collapsedButton->setToolTip(caption);
    m_collapsedButton->setAccessibleName(caption);
    m_collapsedButton->setAccessibleDescription(QStringLiteral("Раскрывает команды группы"));
    // Hidden until setCollapsed(true); it stays in the layout the whole time.
    m_collapsedButton->hide();
    connect(m_collapsedButton, &QToolButton::clicked, this, &RibbonGroup::showDropDown);
    m_dropDown->setAccessibleName(caption);
    // Back on the button once the panel closes, so that the keyboard goes on from there.
    m_dropDown->installEventFilter(this);

    m_content->setContentsMargins(2, 2, 2, 0);
    m_content->setSpacing(2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 1);
    layout->setSpacing(0);
    layout->addWidget(m_body, 1);
    layout->addWidget(m_collapsedButton, 1);
    layout->addWidget(m_captionLabel);
}

QString RibbonGroup::caption() const
{
    return m_captionLabel->text();
}

QToolButton* RibbonGroup::addLargeButton(const QString& name, const QString& caption, const QIcon& icon)
{
    auto* button = new RibbonButton(m_body);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(caption);
    // A two-line caption is read as one phrase: "Mark all\nread" becomes "Mark all read".
    button->setAccessibleName(QString(caption).replace(u'\n', u' ').trimmed());
    button->setIcon(icon);
    // Only the first button that brings an icon gives the collapsed button its image; later ones
    // leave it as it is.
    if (m_collapsedButton->icon().isNull())
        m_collapsedButton->setIcon(icon);
    m_content->addWidget(button);
    // A large button ends the column of small buttons, so the next small button starts a fresh
    // column to its right.
    m_column = nullptr;
    return button;
}

QToolButton* RibbonGroup::addSmallButton(const QString& name, const QString& caption, const QIcon& icon)
{
    // A new column starts when none is open or the open one is full. For example, the fifth small
    // button in a row opens a second column.
    if (!m_column || m_column->count() >= kSmallPerColumn) {
        m_column = new QVBoxLayout;
        m_column->setSpacing(0);
        m_column->setAlignment(Qt::AlignTop);
        m_content->addLayout(m_column);
    }
    auto* button = new QToolButton(m_body);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(caption);
    button->setAccessibleName(caption);
    button->setIcon(icon);
    button->setIconSize(QSize(kSmallImage, kSmallImage));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (m_collapsedButton->icon().isNull())
        m_collapsedButton->setIcon(icon);
    m_column->addWidget(button);
    return button;
}

void RibbonGroup::addWidget(QWidget* widget)
{
    m_content->addWidget(widget);
    // Same reason as for a large button: whatever follows starts a new column.
    m_column = nullptr;
}

void RibbonGroup::removeWidget(QWidget* widget)
{
    m_content->removeWidget(widget);
}

void RibbonGroup::setCollapsed(bool collapsed)
{
    // A call with the present state does nothing, so the ribbon may call this on every fit without
    // moving widgets around.
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    // The cast relies on the QVBoxLayout the constructor installed.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (collapsed) {
        layout->removeWidget(m_body);
        // The body itself moves, not a copy, so each control keeps its state and connections.
        // Adding it to the popup's layout reparents it, and a widget that changes parent is
        // hidden, hence show().
        m_dropDown->layout()->addWidget(m_body);
        m_body->show();
        m_collapsedButton->show();
    } else {
        // The popup is hidden first so that it is never left open without its commands.
        m_dropDown->hide();
        m_dropDown->layout()->removeWidget(m_body);
        m_body->setParent(this);
        // Inserted at 0 so that the body sits above the collapsed button and the caption again.
        layout->insertWidget(0, m_body, 1);
        m_body->show();
        m_collapsedButton->hide();
    }
    // Tells the enclosing layout that this group's size hints changed.
    updateGeometry();
}

int RibbonGroup::frameExtra() const
{
    const QMargins margins = layout()->contentsMargins();
    // Left and right margins plus the frame on both sides. With this layout's 2 and 2 and a
    // 1-pixel frame, that is 6.
    return margins.left() + margins.right() + 2 * frameWidth();
}

int RibbonGroup::expandedWidth() const
{
    // A caption wider than its commands makes the group as wide as the caption.
    return std::max(m_body->minimumSizeHint().width(), m_captionLabel->sizeHint().width()) + frameExtra();
}

int RibbonGroup::collapsedWidth() const
{
    return std::max(m_collapsedButton->sizeHint().width(), m_captionLabel->sizeHint().width()) +
           frameExtra();
}

QToolButton* RibbonGroup::collapsedButton() const
{
    return m_collapsedButton;
}

void RibbonGroup::showDropDown()
{
    // Sized first, so that its width is known before it is clamped to the screen.
    m_dropDown->adjustSize();
    QPoint place = m_collapsedButton->mapToGlobal(QPoint(0, m_collapsedButton->height()));
    if (const QScreen* screen = m_collapsedButton->screen()) {
        const QRect room = screen->availableGeometry();
        // Keeps the panel on the screen. With the screen's right edge at 1919, a 300-pixel panel
        // and the button at x 1800, x becomes 1619. The std::max keeps the lower bound no higher
        // than the upper one when the panel is wider than the screen, as std::clamp requires.
        place.setX(std::clamp(place.x(), room.left(), std::max(room.left(), room.right() - m_dropDown->width())));
    }
    m_dropDown->move(place);
    m_dropDown->show();
    m_dropDown->activateWindow();
    // The keyboard goes on in the panel, at its first control.
    const auto controls = m_body->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        // Takes the first child found that shows inside the popup, is enabled and accepts Tab.
        // PopupFocusReason lets controls such as LinkEdit keep their selection.
        if (control->isVisibleTo(m_dropDown) && control->isEnabled() &&
            (control->focusPolicy() & Qt::TabFocus)) {
            control->setFocus(Qt::PopupFocusReason);
            break;
        }
    }
}

bool RibbonGroup::eventFilter(QObject* watched, QEvent* event)
{
    // The m_collapsed test skips the Hide that setCollapsed(false) causes, since the button is
    // about to be hidden then.
    if (watched == m_dropDown && event->type() == QEvent::Hide && m_collapsed)
        m_collapsedButton->setFocus(Qt::PopupFocusReason);
    return QFrame::eventFilter(watched, event);
}

} // namespace kestrova::ui
