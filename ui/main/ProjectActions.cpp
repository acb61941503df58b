/*
 * Connects the project grids' row activation and context menus to opening a project, copying its
 * link and setting read marks. Single-row commands work through the grid's model and its roles.
 * markAllRead and undoMarkAllRead go to the database through m_connection and keep the ids they
 * marked for a single undo. Each command runs inside guarded(m_window, …). showRowMenu builds a
 * new menu on every request, and rowMenuFilling lets listeners append their own commands to it.
 */
#include "ui/main/ProjectActions.h"

#include "store/Connection.h"
#include "store/UnreadProjects.h"
#include "ui/ErrorReport.h"
#include "ui/main/ProjectGrid.h"
#include "ui/main/ProjectListModel.h"
#include "ui/widgets/GridView.h"
#include "ui/widgets/WebAddress.h"

#include <QMenu>

#include <algorithm>
#include <utility>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

const QString ProjectActions::kOpen = u"Открыть в браузере"_s;
const QString ProjectActions::kCopyLink = u"Копировать ссылку"_s;
const QString ProjectActions::kMarkRead = u"Отметить как прочитанный"_s;
const QString ProjectActions::kMarkUnread = u"Отметить как непрочитанный"_s;
const QString ProjectActions::kMarkAllRead = u"Отметить все как прочитанные"_s;

namespace {

QVariant rowData(ProjectGrid* grid, int row, int role)
{
    // Every role is read from the title column of the row.
    return grid->model()->index(row, ProjectListModel::TitleColumn).data(role);
}

} // namespace

ProjectActions::ProjectActions(QWidget* window, store::Connection& connection, ProjectGrid* recent,
                               ProjectGrid* archive)
    : QObject(window)
    , m_window(window)
    , m_connection(connection)
    , m_recent(recent)
    , m_archive(archive)
{
    attach(recent);
    attach(archive);
}

QMenu* ProjectActions::rowMenu() const
{
    return m_menu;
}

void ProjectActions::attach(ProjectGrid* grid)
{
    GridView* view = grid->view();
    // Enter and a double-click both activate a row.
    connect(view, &QAbstractItemView::activated, this,
            [this, grid](const QModelIndex& index) { openProject(grid, index.row()); });
    // With a custom policy, the view emits customContextMenuRequested instead of showing a menu of
    // its own.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& position) { showRowMenu(grid, position); });
}

bool ProjectActions::openProject(ProjectGrid* grid, int row)
{
    const QString link = rowData(grid, row, ProjectListModel::LinkRole).toString();
    // When the address can't be opened, the row keeps its unread mark.
    if (!openWebAddress(m_window, link))
        return false;
    setUnread(grid, row, false);
    return true;
}

void ProjectActions::copyLink(ProjectGrid* grid, int row)
{
    copyToClipboard(rowData(grid, row, ProjectListModel::LinkRole).toString());
}

void ProjectActions::setUnread(ProjectGrid* grid, int row, bool unread)
{
    guarded(m_window, [&] { grid->model()->setUnread(row, unread); });
}

void ProjectActions::markAllRead()
{
    guarded(m_window, [this] {
        if (!m_connection.isOpen())
            return;
        // The cutoff is the larger lastId of the two lists: 120 and 95 give 120. The ids returned
        // replace any earlier undo list.
        m_markedRead = store::markProjectsRead(
            m_connection.database(), std::max(m_recent->model()->lastId(), m_archive->model()->lastId()));
        // Both models are updated in place, without being read again.
        m_recent->model()->showAllRead();
        m_archive->model()->showAllRead();
        // When nothing was unread, no signal goes out, and there is nothing to undo.
        if (!m_markedRead.isEmpty())
            emit markedAllRead(int(m_markedRead.size()));
    });
}

void ProjectActions::undoMarkAllRead()
{
    guarded(m_window, [this] {
        if (m_markedRead.isEmpty() || !m_connection.isOpen())
            return;
        // Taking the ids out empties m_markedRead, so a second undo does nothing.
        store::markProjectsUnread(m_connection.database(), std::exchange(m_markedRead, {}));
        emit markAllReadUndone();
    });
}

void ProjectActions::showRowMenu(ProjectGrid* grid, const QPoint& position)
{
    GridView* view = grid->view();
    const QModelIndex index = view->indexAt(position);
    // m_menu is a QPointer, so it is null once a hidden menu has deleted itself, and deleting null
    // does nothing.
    delete m_menu; // one still open
    m_menu = new QMenu(view);
    m_menu->setObjectName(u"projectMenu"_s);
    // The menu deletes itself once hidden, which also nulls m_menu.
    connect(m_menu, &QMenu::aboutToHide, m_menu, &QObject::deleteLater);
    if (!index.isValid()) {
        // Beside the rows: the commands on the whole list only.
        emit rowMenuFilling(m_menu, grid);
        // If no listener added any command for the space beside the rows, no empty menu pops up.
        if (m_menu->isEmpty())
            return;
        m_menu->popup(view->viewport()->mapToGlobal(position));
        return;
    }
    // The menu is about the row under the pointer: it becomes the current one, as a click would
    // (one of several selected rows keeps them selected), but it is not taken as seen for that.
    if (view->selectionModel()->isRowSelected(index.row(), {}))
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    else
        view->setCurrentRow(index.row());
    // Sent after the row has become current, so the listener overrides what the current-row change
    // just recorded.
    emit rowChosenByMenu();
    const int row = index.row();
    const QString link = rowData(grid, row, ProjectListModel::LinkRole).toString();
    const bool unread = rowData(grid, row, ProjectListModel::UnreadRole).toBool();
    QAction* open = m_menu->addAction(kOpen, this, [this, grid, row] { openProject(grid, row); });
    // Open needs a valid web address, while copying needs only a link that isn't empty.
    open->setEnabled(webAddress(link).isValid());
    QFont bold = open->font();
    bold.setBold(true);
    open->setFont(bold); // what a double-click does
    m_menu->setDefaultAction(open);
    m_menu->addAction(kCopyLink, this, [this, grid, row] { copyLink(grid, row); })
        ->setEnabled(!link.isEmpty());
    m_menu->addSeparator();
    // The entry offers the opposite of the row's present state: an unread row offers "mark read".
    m_menu->addAction(unread ? kMarkRead : kMarkUnread, this,
                      [this, grid, row, unread] { setUnread(grid, row, !unread); });
    m_menu->addAction(kMarkAllRead, this, &ProjectActions::markAllRead)
        ->setEnabled(m_recent->model()->unreadCount() + m_archive->model()->unreadCount() > 0);
    // Listeners' commands come after the built-in ones.
    emit rowMenuFilling(m_menu, grid);
    m_menu->popup(view->viewport()->mapToGlobal(position));
}

} // namespace kestrova::ui
