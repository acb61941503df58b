#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QPoint;
class QWidget;

namespace kestrova::store {
class Connection;
}

namespace kestrova::ui {

class ProjectGrid;

/// What the user does to the projects of the two lists: a double-click or Enter on a row opens
/// the project in the browser (web addresses only, as the link field), a right click offers
/// "Открыть в браузере", "Копировать ссылку", "Отметить как прочитанный" (or "…непрочитанный")
/// and "Отметить все как прочитанные". Opening a project marks it read. Errors are shown.
/// Window thread only; the window, the connection and the grids outlive it.
class ProjectActions : public QObject
{
    Q_OBJECT

public:
    static const QString kOpen;
    static const QString kCopyLink;
    static const QString kMarkRead;
    static const QString kMarkUnread;
    static const QString kMarkAllRead;

    ProjectActions(QWidget* window, store::Connection& connection, ProjectGrid* recent, ProjectGrid* archive);

    /// Opens the project at `row` of `grid` and marks it read; false when it could not be
    /// opened (a message said why, unless it has no web address).
    bool openProject(ProjectGrid* grid, int row);
    /// Puts the project's address on the clipboard.
    void copyLink(ProjectGrid* grid, int row);
    /// Marks the project read or unread.
    void setUnread(ProjectGrid* grid, int row, bool unread);
    /// Marks read every project the lists show; what a run stored since stays unread. It can be
    /// taken back (undoMarkAllRead) until the next time.
    void markAllRead();
    /// Marks unread again what the last markAllRead marked; nothing when there is none.
    void undoMarkAllRead();
    /// Whether there is a markAllRead to take back.
    bool canUndoMarkAllRead() const { return !m_markedRead.isEmpty(); }

    /// The row menu last shown (null before the first); for tests.
    QMenu* rowMenu() const;
    /// Opens rows of `grid` and offers its row menu (the two lists are attached at the start).
    void attach(ProjectGrid* grid);

signals:
    /// "Отметить все как прочитанные" marked `count` projects read; undoMarkAllRead takes it back.
    void markedAllRead(int count);
    /// The projects marked read by it are unread again: the lists are to be read anew.
    void markAllReadUndone();
    /// The row menu is about to make the row under the pointer current: that is no row the user
    /// rested on, so it is not marked read.
    void rowChosenByMenu();

    /// The row menu of `grid` is being filled: other commands on the selected rows may be added
    /// to `menu` (at its end). Also for a click beside the rows, whose menu has only the
    /// commands on the whole list.
    void rowMenuFilling(QMenu* menu, ProjectGrid* grid);

private:
    void showRowMenu(ProjectGrid* grid, const QPoint& position);

    QWidget* m_window;
    store::Connection& m_connection;
    ProjectGrid* m_recent;
    ProjectGrid* m_archive;
    QPointer<QMenu> m_menu;
    QList<qint64> m_markedRead; ///< what the last markAllRead marked read
};

} // namespace kestrova::ui
