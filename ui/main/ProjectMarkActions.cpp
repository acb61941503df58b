/*
 * Turns the user's favourite, answered and hidden marks, the show-hidden switch and CSV export
 * into actions shared by the three project grids and the rows' context menu. Each mark command
 * reads the keys of the selected rows of the grid in view and decides on or off by whether all of
 * them already carry the mark. It then queues the database write on the deferred writer, paints
 * the mark at once on every list, and asks the browser to reload. fillMenu retitles the same
 * actions for the rows under the menu each time it opens, so shortcuts and menu entries share one
 * state.
 */
#include "ui/main/ProjectMarkActions.h"

#include "store/Connection.h"
#include "store/DeferredWriter.h"
#include "ui/ErrorReport.h"
#include "ui/main/ProjectActions.h"
#include "ui/main/ProjectBrowser.h"
#include "ui/main/ProjectCsv.h"
#include "ui/main/ProjectGrid.h"
#include "ui/main/ProjectListModel.h"
#include "ui/widgets/GridView.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

const QString ProjectMarkActions::kFavourite = u"В избранное"_s;
const QString ProjectMarkActions::kUnfavourite = u"Убрать из избранного"_s;
const QString ProjectMarkActions::kAnswered = u"Отклик отправлен"_s;
const QString ProjectMarkActions::kHide = u"Скрыть"_s;
const QString ProjectMarkActions::kUnhide = u"Вернуть"_s;
const QString ProjectMarkActions::kShowHidden = u"Показать скрытые"_s;
const QString ProjectMarkActions::kExport = u"Экспорт…"_s;
const QString ProjectMarkActions::kExportCaption = u"Экспорт списка"_s;
const QString ProjectMarkActions::kCsvFiles = u"Таблицы CSV (*.csv)"_s;
const QString ProjectMarkActions::kExportFailed = u"Не удалось сохранить файл %1: %2"_s;

namespace {

const QString kDefaultFileName = u"projects.csv"_s;

} // namespace

ProjectMarkActions::ProjectMarkActions(ProjectBrowser* browser, store::DeferredWriter& writer,
                                       std::function<QDateTime()> clock)
    : QObject(browser)
    , m_browser(browser)
    , m_writer(writer)
    , m_clock(std::move(clock))
    , m_favourite(new QAction(kFavourite, this))
    , m_answered(new QAction(kAnswered, this))
    , m_hide(new QAction(kHide, this))
    , m_unhide(new QAction(kUnhide, this))
    , m_showHidden(new QAction(kShowHidden, this))
    , m_export(new QAction(kExport, this))
{
    m_favourite->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    m_answered->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_answered->setCheckable(true);
    m_hide->setShortcut(QKeySequence::Delete);
    m_unhide->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    m_showHidden->setCheckable(true);
    // With the widget context, a shortcut fires only while the grid it was added to has focus.
    for (QAction* action : {m_favourite, m_answered, m_hide, m_unhide, m_showHidden, m_export})
        action->setShortcutContext(Qt::WidgetShortcut);
    connect(m_favourite, &QAction::triggered, this, &ProjectMarkActions::toggleFavourite);
    connect(m_answered, &QAction::triggered, this, &ProjectMarkActions::toggleAnswered);
    connect(m_hide, &QAction::triggered, this, &ProjectMarkActions::toggleHidden);
    connect(m_unhide, &QAction::triggered, this, &ProjectMarkActions::unhide);
    // toggled, not triggered: a setChecked made in code also reaches setShowHidden, which uses
    // this to bring every path through one place.
    connect(m_showHidden, &QAction::toggled, this, &ProjectMarkActions::setShowHidden);
    connect(m_export, &QAction::triggered, this, &ProjectMarkActions::exportPage);
    // The keys work on the grids; the menu names them.
    for (ProjectGrid* grid : {browser->recentGrid(), browser->archiveGrid(), browser->favouriteGrid()})
        grid->view()->addActions({m_favourite, m_answered, m_hide, m_unhide});
    // The browser's row menu asks for these commands each time it is filled, and fillMenu appends
    // them.
    connect(browser->projectActions(), &ProjectActions::rowMenuFilling, this, &ProjectMarkActions::fillMenu);
}

std::vector<qint64> ProjectMarkActions::selectedIds() const
{
    const GridView* view = m_browser->currentGrid()->view();
    // Without a selection model there are no selected rows, and the current row stands in, as it
    // does when nothing is selected.
    QModelIndexList rows =
        view->selectionModel() ? view->selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty() && view->currentIndex().isValid())
        rows << view->currentIndex();
    std::vector<qint64> ids;
    for (const QModelIndex& index : rows)
        if (const QVariant id = index.data(ProjectListModel::IdRole); id.isValid())
            ids.push_back(id.toLongLong());
    return ids;
}

bool ProjectMarkActions::allSelected(int role) const
{
    const GridView* view = m_browser->currentGrid()->view();
    QModelIndexList rows = view->selectionModel()->selectedRows();
    if (rows.isEmpty() && view->currentIndex().isValid())
        rows << view->currentIndex();
    // An empty selection counts as not all marked, so a toggle then turns the mark on.
    // AnsweredRole holds the stored time, so a string counts as set when it is non-empty; the
    // other roles are bools.
    return !rows.isEmpty() && std::all_of(rows.cbegin(), rows.cend(), [role](const QModelIndex& index) {
        const QVariant value = index.data(role);
        return value.typeId() == QMetaType::QString ? !value.toString().isEmpty() : value.toBool();
    });
}

void ProjectMarkActions::toggleFavourite()
{
    // With two selected rows, only one of them a favourite, allSelected is false and both become
    // favourites. Only when both are favourites does the command clear the mark on both.
    setMark(store::ProjectMark::Favourite, !allSelected(ProjectListModel::FavouriteRole));
}

void ProjectMarkActions::toggleAnswered()
{
    setMark(store::ProjectMark::Answered, !allSelected(ProjectListModel::AnsweredRole));
}

void ProjectMarkActions::toggleHidden()
{
    setMark(store::ProjectMark::Hidden, !allSelected(ProjectListModel::HiddenRole));
}

void ProjectMarkActions::unhide()
{
    // Unlike toggleHidden, this always clears the mark, so Shift+Delete never hides.
    setMark(store::ProjectMark::Hidden, false);
}

void ProjectMarkActions::setMark(store::ProjectMark mark, bool on)
{
    guarded(m_browser->window(), [&] {
        const std::vector<qint64> ids = selectedIds();
        // Marks are neither written nor shown while the recent list is closed.
        if (ids.empty() || !m_browser->recentList()->isOpen())
            return;
        // One clock reading serves both the stored mark and the answered time shown, so the two
        // agree.
        const QDateTime when = m_clock();
        // The values are captured by copy, because the writer may run the closure after this call
        // has returned.
        m_writer.write([ids, mark, on, when](const QSqlDatabase& db) {
            store::setProjectMark(db, ids, mark, on, when);
        });
        // An empty string stands for not answered, as AnsweredRole reads it. It is computed for
        // every mark but used only for Answered.
        const QString answeredAt = on ? when.toString(u"yyyy-MM-dd HH:mm:ss"_s) : QString();
        for (ProjectListModel* list :
             {m_browser->recentList(), m_browser->archiveList(), m_browser->favouriteList()}) {
            // All three lists get the marks, because a project can be on more than one page; a
            // favourite is also in the recent list or the archive.
            list->showMarks(ids, [mark, on, &answeredAt](store::ProjectRow& row) {
                if (mark == store::ProjectMark::Favourite)
                    row.favourite = on;
                else if (mark == store::ProjectMark::Hidden)
                    row.hidden = on;
                else
                    row.answeredAt = answeredAt;
            });
        }
        // showMarks leaves the rows where they are until the next opening; this comes after the
        // write was queued and the marks were painted.
        m_browser->reloadAfterMarks();
    });
}

void ProjectMarkActions::setShowHidden(bool shown)
{
    // A call from outside first flips the check box. toggled then re-enters with the states equal
    // and switches the browser, so it is switched only once.
    if (m_showHidden->isChecked() != shown) {
        m_showHidden->setChecked(shown); // comes back here through toggled
        return;
    }
    guarded(m_browser->window(), [&] { m_browser->setShowHidden(shown); });
}

bool ProjectMarkActions::showsHidden() const
{
    return m_showHidden->isChecked();
}

void ProjectMarkActions::fillMenu(QMenu* menu, ProjectGrid* grid)
{
    menu->addSeparator();
    // The mark commands are added only when the grid has a current row. Their texts describe the
    // whole selection: on rows that are all favourites, the favourite command reads as removing
    // them.
    if (grid->view()->currentIndex().isValid()) {
        m_favourite->setText(allSelected(ProjectListModel::FavouriteRole) ? kUnfavourite : kFavourite);
        // The answered command is checkable: the tick means every selected row is answered, and
        // triggering it then clears the mark.
        m_answered->setChecked(allSelected(ProjectListModel::AnsweredRole));
        const bool hidden = allSelected(ProjectListModel::HiddenRole);
        m_hide->setText(hidden ? kUnhide : kHide);
        menu->addActions({m_favourite, m_answered, m_hide});
        menu->addSeparator();
    }
    // The favourites page lists hidden projects anyway.
    m_showHidden->setEnabled(grid != m_browser->favouriteGrid());
    menu->addAction(m_showHidden);
    // Export is offered only when the page shows at least one row.
    m_export->setEnabled(grid->model()->rowCount() > 0);
    menu->addAction(m_export);
}

void ProjectMarkActions::exportPage()
{
    QWidget* window = m_browser->window();
    QFileDialog dialog(window, kExportCaption,
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/' +
                           kDefaultFileName,
                       kCsvFiles);
    dialog.setObjectName(u"exportDialog"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The default suffix adds .csv when the typed name has none.
    dialog.setDefaultSuffix(u"csv"_s);
    // A cancelled dialog, or one accepted without a file, exports nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    guarded(window, [&] { exportPageTo(path); });
}

void ProjectMarkActions::exportPageTo(const QString& path)
{
    const ProjectListModel* list = m_browser->currentGrid()->model();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(kExportFailed.arg(path, file.errorString()).toStdString());
    // commit is skipped when writing fails, and the uncommitted temporary file is then discarded.
    // Both failures throw the same message with the file's error string.
    if (!ProjectCsv::write(file, m_browser->connection().database(), *list) || !file.commit())
        throw std::runtime_error(kExportFailed.arg(path, file.errorString()).toStdString());
}

} // namespace kestrova::ui
