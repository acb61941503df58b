#pragma once

#include <QToolButton>

class QAction;
class QTimer;

namespace kestrova::ui {

/// "Отменить" in the status bar for a while after a command that can be taken back, and Ctrl+Z
/// on the window meanwhile (a text field's own Ctrl+Z goes first while it has the focus).
/// Clicking it, or Ctrl+Z, emits undoRequested; it hides when its time is up or undone() is
/// called.
class UndoButton : public QToolButton
{
    Q_OBJECT

public:
    static const QString kUndo;
    /// How long it stays.
    static constexpr int kShownMs = 10000;

    /// `window` carries its Ctrl+Z.
    explicit UndoButton(QWidget* window, QWidget* parent = nullptr);

    /// Offers to take back what `hint` says was done, for kShownMs.
    void offer(const QString& hint);
    /// The offer is over (taken, or the command can't be undone any more).
    void withdraw();

signals:
    void undoRequested();

private:
    QTimer* m_timer;
    QAction* m_shortcut;
};

} // namespace kestrova::ui
