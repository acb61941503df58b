#include "ui/main/ProjectBrowser.h"

#include "base/Logging.h"
#include "store/Connection.h"
#include "store/MarketFigures.h"
#include "store/ProjectDetails.h"
#include "store/ProjectSearch.h"
#include "store/StoreError.h"
#include "store/Subscriptions.h"
#include "ui/ErrorReport.h"
#include "ui/main/CategoryListModel.h"
#include "ui/main/FreedMemory.h"
#include "ui/main/ProjectActions.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/main/ProjectGrid.h"
#include "ui/main/ProjectListModel.h"
#include "ui/main/ProjectMarkActions.h"
#include "ui/main/Workspace.h"
#include "ui/widgets/GridView.h"
#include "ui/widgets/Skin.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <tuple>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

const QString ProjectBrowser::kSearchPlaceholder = u"Поиск"_s;
const QString ProjectBrowser::kDayPlaceholder = u"Проекты за %1 (Escape — все)"_s;
const QString ProjectBrowser::kDaysPlaceholder = u"Проекты с %1 по %2 (Escape — все)"_s;

namespace {

const QString kRecentPage = u"Недавние"_s;
const QString kArchivePage = u"Архив"_s;
const QString kFavouritesPage = u"Избранное"_s;
/// A page's caption while some of its projects are unread: "Недавние (5)".
const QString kPageWithUnread = u"%1 (%2)"_s;
/// The caption of the box that says nothing is subscribed: the program's name.
const QString kCaption = u"Kestrova"_s;
const QString kCloseButton = u"Закрыть"_s;

} // namespace

ProjectBrowser::ProjectBrowser(store::Connection& connection, std::function<QDateTime()> clock,
                               QWidget* parent)
    : QWidget(parent)
    , m_connection(connection)
    , m_clock(std::move(clock))
    , m_recentList(new ProjectListModel(store::ProjectSpan::Recent, this))
    , m_archiveList(new ProjectListModel(store::ProjectSpan::Archive, this))
    , m_favouriteList(new ProjectListModel(store::ProjectSpan::Favourites, this))
    , m_categories(new CategoryListModel(this))
    , m_readTimer(new QTimer(this))
    , m_searchTimer(new QTimer(this))
    , m_noteTimer(new QTimer(this))
{
    setObjectName(u"projectBrowser"_s);
    for (ProjectListModel* list : {m_recentList, m_archiveList, m_favouriteList})
        list->setWriter(&m_writer);
    buildPages();
    m_details = new ProjectDetailsPanel(m_categories);
    m_projectActions = new ProjectActions(this, m_connection, m_recentGrid, m_archiveGrid);
    m_projectActions->attach(m_favouriteGrid);
    m_markActions = new ProjectMarkActions(this, m_writer, m_clock);

    m_readTimer->setObjectName(u"readTimer"_s);
    m_readTimer->setSingleShot(true);
    m_readTimer->setInterval(kReadAfterMs);
    // Keys typed while a search of a large archive runs are taken together when it ends, and
    // searched for once rather than a search each: typing stays smooth at any size.
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(0);
    // A note is on disk a moment after it is typed: a crash or a power cut doesn't take it.
    m_noteTimer->setObjectName(u"noteTimer"_s);
    m_noteTimer->setSingleShot(true);
    m_noteTimer->setInterval(kSaveNoteAfterMs);
    connectParts();
}

void ProjectBrowser::buildPages()
{
    m_pages = new QTabWidget;
    m_pages->setObjectName(u"pages"_s);
    m_pages->setStyleSheet(activeTabStyle());
    m_pages->setDocumentMode(true);
    m_recentGrid = new ProjectGrid(m_recentList);
    m_recentGrid->setObjectName(u"recentGrid"_s);
    m_archiveGrid = new ProjectGrid(m_archiveList);
    m_archiveGrid->setObjectName(u"archiveGrid"_s);
    m_favouriteGrid = new ProjectGrid(m_favouriteList);
    m_favouriteGrid->setObjectName(u"favouriteGrid"_s);
    m_pages->addTab(m_recentGrid, kRecentPage);
    m_pages->addTab(m_archiveGrid, kArchivePage);
    m_pages->addTab(m_favouriteGrid, kFavouritesPage);

    m_searchEdit = new QLineEdit;
    m_searchEdit->setObjectName(u"searchEdit"_s);
    m_searchEdit->setAccessibleName(u"Поиск"_s);
    m_searchEdit->setPlaceholderText(kSearchPlaceholder);
    m_searchEdit->setToolTip(kSearchPlaceholder);
    m_searchEdit->setClearButtonEnabled(true);
    // As narrow as the pages may get: the field never holds the window wide.
    m_searchEdit->setMinimumWidth(0);
    m_searchEdit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 2, 0); // the splitter's margins
    layout->setSpacing(3);
    layout->addWidget(m_searchEdit);
    layout->addWidget(m_pages);
}

void ProjectBrowser::connectParts()
{
    for (ProjectGrid* grid : {m_recentGrid, m_archiveGrid, m_favouriteGrid}) {
        connect(grid, &ProjectGrid::currentRowChanged, this, [this] {
            if (m_quietDataChange)
                return;
            m_restedOn = true; // a click or a key; the row menu takes it back at once
            guarded(this, [this] { followCurrentProject(); });
        });
        connect(grid, &ProjectGrid::chooseSectionsRequested, this, &ProjectBrowser::chooseSectionsRequested);
    }
    // The panel always shows the highlighted project of the page in view, so that a note typed
    // after a switch lands on the project it is typed against.
    connect(m_pages, &QTabWidget::currentChanged, this,
            [this] { guarded(this, [this] { followCurrentProject(); }); });
    connect(m_searchEdit, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
    connect(m_searchTimer, &QTimer::timeout, this, [this] { guarded(this, [this] { searchProjects(); }); });
    auto* clearSearch = new QShortcut(QKeySequence::Cancel, m_searchEdit);
    clearSearch->setContext(Qt::WidgetShortcut);
    connect(clearSearch, &QShortcut::activated, m_searchEdit, &QLineEdit::clear);
    // An empty field changes nothing when cleared: the lists of some days widen all the same.
    connect(clearSearch, &QShortcut::activated, m_searchTimer, qOverload<>(&QTimer::start));
    connect(m_readTimer, &QTimer::timeout, this, &ProjectBrowser::markViewedProjectRead);
    connect(m_projectActions, &ProjectActions::rowChosenByMenu, this, [this] { m_restedOn = false; });
    connect(m_projectActions, &ProjectActions::markAllReadUndone, this, [this] {
        markListsStale();
        guarded(this, [this] { refreshAfterRun(); });
    });
    // The next unread project, as feed readers go to it: N, or Space, on the lists.
    for (ProjectGrid* grid : {m_recentGrid, m_archiveGrid, m_favouriteGrid}) {
        for (const QKeySequence& keys : {QKeySequence(Qt::Key_N), QKeySequence(Qt::Key_Space)}) {
            auto* next = new QShortcut(keys, grid->view());
            next->setContext(Qt::WidgetShortcut);
            connect(next, &QShortcut::activated, this,
                    [this] { guarded(this, [this] { showNextUnread(); }); });
        }
    }
    connect(m_details, &ProjectDetailsPanel::descriptionTyped, m_noteTimer, qOverload<>(&QTimer::start));
    connect(m_noteTimer, &QTimer::timeout, this, [this] { guarded(this, [this] { saveDescription(); }); });
    const std::array lists{m_recentList, m_archiveList, m_favouriteList};
    for (ProjectListModel* list : lists) {
        connect(list, &ProjectListModel::unreadCountChanged, this, &ProjectBrowser::showUnreadCounts);
        // A favourite is on two pages: a read mark set on one shows on the other at once.
        for (ProjectListModel* other : lists)
            if (other != list)
                connect(list, &ProjectListModel::unreadSet, other, &ProjectListModel::showUnread);
    }
}

void ProjectBrowser::applyListOrders(const settings::ListOrders& orders)
{
    for (const auto& [grid, order] : {std::pair{m_recentGrid, orders.recent},
                                      {m_archiveGrid, orders.archive},
                                      {m_favouriteGrid, orders.favourite}})
        grid->view()->sortByColumn(order.column, order.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

settings::ListOrders ProjectBrowser::listOrders() const
{
    const auto order = [](const ProjectListModel* list) {
        return settings::ListOrder{list->sortColumn(), list->sortOrder() == Qt::DescendingOrder};
    };
    return {order(m_recentList), order(m_archiveList), order(m_favouriteList)};
}

void ProjectBrowser::openLists()
{
    m_writer.setDatabase(m_connection.database());
    openList(m_recentList, m_recentGrid);
    m_categories->close(); // follows the current recent project from here on
    openList(m_archiveList, m_archiveGrid);
    openList(m_favouriteList, m_favouriteGrid);
    returnFreedMemory();
}

void ProjectBrowser::closeLists()
{
    m_recentList->close();
    m_archiveList->close();
    m_favouriteList->close();
    m_categories->close();
    m_writer.setDatabase({}); // what is kept is written first
}

void ProjectBrowser::showSubscriptionState()
{
    const bool none = m_connection.isOpen() && !store::hasSubscriptions(m_connection.database());
    m_recentGrid->setNoSubscriptions(none);
    m_archiveGrid->setNoSubscriptions(none);
}

bool ProjectBrowser::checkSubscriptions()
{
    if (!m_connection.isOpen() || store::hasSubscriptions(m_connection.database()))
        return true;
    showSubscriptionState();
    QMessageBox box(QMessageBox::Information, kCaption, ProjectGrid::kNoSubscriptions, QMessageBox::NoButton,
                    window());
    QPushButton* choose = box.addButton(ProjectGrid::kChooseSections, QMessageBox::AcceptRole);
    box.setEscapeButton(box.addButton(kCloseButton, QMessageBox::RejectRole));
    box.setDefaultButton(choose);
    box.exec();
    if (box.clickedButton() == choose)
        emit chooseSectionsRequested();
    return false;
}

void ProjectBrowser::refreshAfterRun()
{
    if (!m_listsStale)
        return;
    m_listsStale = false;
    m_writer.retry(); // the lists read the marks that waited for the run
    // A search goes on finding what the run brought.
    const auto matches = searchMatches();
    for (int page = 0; page < kPageCount; ++page)
        reopenList(listOf(page), gridOf(page), matches);
    returnFreedMemory();
}

bool ProjectBrowser::showProject(qint64 id)
{
    refreshAfterRun();
    // A search that hides the project is cleared: the user asked to see it.
    if (id >= 0 && m_recentList->rowOfId(id) < 0 && m_archiveList->rowOfId(id) < 0 &&
        m_favouriteList->rowOfId(id) < 0 && !m_searchEdit->text().isEmpty()) {
        m_searchTimer->stop();
        {
            const QSignalBlocker quiet(m_searchEdit);
            m_searchEdit->clear();
        }
        searchProjects();
    }
    for (const int page : {kRecentPageIndex, kArchivePageIndex, kFavouritesPageIndex}) {
        ProjectListModel* list = listOf(page);
        ProjectGrid* grid = gridOf(page);
        const int row = id < 0 ? -1 : list->rowOfId(id);
        if (row < 0)
            continue;
        m_pages->setCurrentIndex(page);
        grid->view()->setCurrentRow(row);
        grid->view()->setFocus();
        m_restedOn = true;
        return true;
    }
    return false;
}

settings::ListPlace ProjectBrowser::place() const
{
    const auto currentId = [](const ProjectListModel* list, const ProjectGrid* grid) -> qint64 {
        const store::ProjectRow* row = list->project(grid->view()->currentRow());
        return row ? row->id : 0;
    };
    return {m_pages->currentIndex(), currentId(m_recentList, m_recentGrid),
            currentId(m_archiveList, m_archiveGrid), currentId(m_favouriteList, m_favouriteGrid)};
}

void ProjectBrowser::restorePlace(const settings::ListPlace& place)
{
    for (const auto& [list, grid, id] :
         {std::tuple{m_recentList, m_recentGrid, place.recentProject},
          std::tuple{m_archiveList, m_archiveGrid, place.archiveProject},
          std::tuple{m_favouriteList, m_favouriteGrid, place.favouriteProject}}) {
        const int row = id > 0 ? list->rowOfId(id) : -1;
        if (row >= 0) {
            const QScopedValueRollback quiet(m_quietDataChange, true);
            grid->view()->setCurrentRow(row);
        }
    }
    if (place.page >= 0 && place.page < kPageCount)
        m_pages->setCurrentIndex(place.page);
    followCurrentProject();
}

void ProjectBrowser::openList(ProjectListModel* list, ProjectGrid* grid)
{
    {
        const QScopedValueRollback quiet(m_quietDataChange, true);
        list->open(m_connection.database(), m_clock());
        grid->view()->setCurrentRow(0);
    }
    followCurrentProject();
}

void ProjectBrowser::reopenList(ProjectListModel* list, ProjectGrid* grid,
                                const std::shared_ptr<const std::vector<qint64>>& matches, bool afterMarks)
{
    const int before = grid->view()->currentRow();
    const store::ProjectRow* current = list->project(before);
    const QString guid = current ? current->guid : QString();
    std::vector<qint64> selected;
    if (afterMarks)
        for (const QModelIndex& index : grid->view()->selectionModel()->selectedRows())
            selected.push_back(index.data(ProjectListModel::IdRole).toLongLong());
    {
        const QScopedValueRollback quiet(m_quietDataChange, true);
        list->close();
        list->setMatches(matches);
        if (!m_connection.isOpen())
            throw store::StoreError(Workspace::kConnectionFailedText);
        list->open(m_connection.database(), m_clock());
        const int row = list->rowOfGuid(guid);
        // A project the user hid leaves its place to the next one.
        const int instead = afterMarks ? qBound(0, before, list->rowCount() - 1) : 0;
        grid->view()->setCurrentRow(row < 0 ? instead : row);
        // The rows marked stay selected, for the next command on them.
        for (const qint64 id : selected)
            if (const int kept = list->rowOfId(id); kept >= 0)
                grid->view()->selectionModel()->select(list->index(kept, 0), QItemSelectionModel::Select |
                                                                                 QItemSelectionModel::Rows);
    }
    followCurrentProject();
}

std::shared_ptr<const std::vector<qint64>> ProjectBrowser::searchMatches() const
{
    const QString expression = store::searchExpression(m_searchEdit->text());
    if (expression.isEmpty() || !m_connection.isOpen())
        return nullptr;
    return std::make_shared<const std::vector<qint64>>(
        store::findProjects(m_connection.database(), expression));
}

void ProjectBrowser::searchProjects()
{
    m_searchEdit->setPlaceholderText(kSearchPlaceholder);
    showMatches(searchMatches());
}

void ProjectBrowser::showProjectsOfDays(const QDate& first, const QDate& last)
{
    if (!m_connection.isOpen())
        return;
    const auto days = std::make_shared<const std::vector<qint64>>(
        store::readProjectIdsOfDays(m_connection.database(), first, last));
    {
        const QSignalBlocker quiet(m_searchEdit);
        m_searchEdit->clear();
    }
    const QString format = u"dd.MM.yyyy"_s;
    m_searchEdit->setPlaceholderText(
        first == last ? kDayPlaceholder.arg(first.toString(format))
                      : kDaysPlaceholder.arg(first.toString(format), last.toString(format)));
    m_searchEdit->setFocus(Qt::OtherFocusReason);
    showMatches(days);
}

void ProjectBrowser::showMatches(const std::shared_ptr<const std::vector<qint64>>& matches)
{
    bool currentChanged = false;
    for (int page = 0; page < kPageCount; ++page) {
        ProjectListModel* list = listOf(page);
        ProjectGrid* grid = gridOf(page);
        const store::ProjectRow* before = list->project(grid->view()->currentRow());
        const qint64 id = before ? before->id : -1;
        const QScopedValueRollback quiet(m_quietDataChange, true);
        list->setMatches(matches);
        const int row = list->rowOfId(id);
        grid->view()->setCurrentRow(row < 0 ? 0 : row);
        const store::ProjectRow* after = list->project(grid->view()->currentRow());
        if (grid == m_pages->currentWidget() && (after ? after->id : -1) != id)
            currentChanged = true;
    }
    // The details panel follows only when its project is gone from the page in view. The row the
    // search put in its place is the search's choice, not one the user rested on.
    if (currentChanged) {
        m_restedOn = false;
        followCurrentProject();
    }
}

void ProjectBrowser::focusSearch()
{
    m_searchEdit->setFocus(Qt::ShortcutFocusReason);
    m_searchEdit->selectAll();
}

void ProjectBrowser::followCurrentProject()
{
    const int page = m_pages->currentIndex();
    if (listOf(page)->isOpen())
        showCurrentProject(listOf(page), gridOf(page));
    restartReadTimer();
}

void ProjectBrowser::restartReadTimer()
{
    m_readTimer->start();
}

void ProjectBrowser::markViewedProjectRead()
{
    // Seen means on screen: never while the window is hidden in the tray, minimised or behind
    // another one.
    const QWidget* shown = window();
    if (!shown->isVisible() || shown->isMinimized() || !shown->isActiveWindow())
        return;
    // Nor a row made current by its menu (still open, or closed since) or by the search.
    if (!m_restedOn || QApplication::activePopupWidget())
        return;
    ProjectListModel* list = listOf(m_pages->currentIndex());
    ProjectGrid* grid = gridOf(m_pages->currentIndex());
    if (!list->isOpen())
        return;
    try {
        list->setUnread(grid->view()->currentRow(), false);
    } catch (const store::StoreError& error) {
        // It stays new until it is seen again; no message box for what the user didn't ask for.
        qCWarning(log) << "project not marked read:" << error.message();
    }
}

int ProjectBrowser::unreadCount() const
{
    return m_recentList->unreadCount() + m_archiveList->unreadCount();
}

void ProjectBrowser::showUnreadCounts()
{
    const auto caption = [](const QString& page, int unread) {
        return unread > 0 ? kPageWithUnread.arg(page).arg(unread) : page;
    };
    m_pages->setTabText(kRecentPageIndex, caption(kRecentPage, m_recentList->unreadCount()));
    m_pages->setTabText(kArchivePageIndex, caption(kArchivePage, m_archiveList->unreadCount()));
    m_pages->setTabText(kFavouritesPageIndex, caption(kFavouritesPage, m_favouriteList->unreadCount()));
    emit unreadCountChanged(unreadCount());
}

void ProjectBrowser::showCurrentProject(ProjectListModel* list, ProjectGrid* grid)
{
    // Leaving a project writes what the user typed into its description.
    saveDescription();

    const store::ProjectRow* current = list->project(grid->view()->currentRow());
    if (!current) {
        m_details->showNoProject();
        m_categories->close();
        return;
    }
    const store::ProjectRow row = *current;
    m_writer.retry(); // a note kept while a run held the database is read back as written
    const store::ProjectDetails details = store::readProjectDetails(m_connection.database(), row.id);
    m_details->showProject(row.id, row.title, row.budget, details.link, details.description,
                           details.descriptionEdited);
    m_details->showAnswered(row.answeredAt);
    m_categories->open(details.categories);
}

void ProjectBrowser::saveDescription()
{
    m_noteTimer->stop();
    if (!m_details->descriptionEdited() || m_details->projectId() < 0 || !m_connection.isOpen())
        return;
    const qint64 id = m_details->projectId();
    const QString description = m_details->description();
    const auto save = [id, description](const QSqlDatabase& db) {
        store::saveUserDescription(db, id, description);
    };
    if (m_recentList->isOpen())
        m_writer.write(save); // waits for no run
    else
        save(m_connection.database());
    m_details->setDescriptionSaved();
}

} // namespace kestrova::ui
