/*
 * Shows the status-bar undo offer for a limited time. offer sets the tooltip, shows the button,
 * enables a window-level Ctrl+Z action and starts a single-shot timer. withdraw, called by that
 * timer or by the caller, reverses all three.
 */
#include "ui/main/UndoButton.h"

#include <QAction>
#include <QTimer>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

const QString UndoButton::kUndo = u"Отменить"_s;

UndoButton::UndoButton(QWidget* window, QWidget* parent)
    : QToolButton(parent)
    , m_timer(new QTimer(this))
    , m_shortcut(new QAction(kUndo, window))
{
    setObjectName(u"undoButton"_s);
    setText(kUndo);
    setAutoRaise(true);
    hide();
    m_timer->setSingleShot(true);
    m_timer->setInterval(kShownMs);
    m_shortcut->setShortcut(QKeySequence::Undo);
    m_shortcut->setEnabled(false);
    // The action belongs to the window, so Ctrl+Z reaches it wherever the focus is in that window.
    // It stays disabled between offers.
    window->addAction(m_shortcut);
    connect(m_timer, &QTimer::timeout, this, &UndoButton::withdraw);
    connect(this, &QToolButton::clicked, this, &UndoButton::undoRequested);
    connect(m_shortcut, &QAction::triggered, this, &UndoButton::undoRequested);
}

void UndoButton::offer(const QString& hint)
{
    setToolTip(hint);
    show();
    m_shortcut->setEnabled(true);
    // Restarting the timer gives a second offer its own full kShownMs.
    m_timer->start();
}

void UndoButton::withdraw()
{
    m_timer->stop();
    hide();
    m_shortcut->setEnabled(false);
}

} // namespace kestrova::ui
