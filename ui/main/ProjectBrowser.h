#pragma once

#include "settings/Settings.h"
#include "store/DeferredWriter.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QTabWidget;
class QTimer;

namespace kestrova::store {
class Connection;
}

namespace kestrova::ui {

class CategoryListModel;
class ProjectActions;
class ProjectDetailsPanel;
class ProjectGrid;
class ProjectListModel;
class ProjectMarkActions;

/// The projects as the user browses them: the search field above the pages "Недавние", "Архив"
/// and "Избранное" (a list model and its grid each; the first two leave hidden projects out
/// unless asked to show them, the favourites page lists every favourite), the details panel that shows the
/// current project of the page in view (the window places it beside), the read marks (a project current for a
/// second in the active window is seen; the unread counts in the page captions), and the lists' refresh after
/// a run. Window thread only; the connection outlives it.
class ProjectBrowser : public QWidget
{
    Q_OBJECT

public:
    static const QString kSearchPlaceholder;
    /// What the search field says while the lists show the projects of some days.
    static const QString kDayPlaceholder;
    static const QString kDaysPlaceholder;
    /// How long a project must stay current in the shown, active window to count as seen.
    static constexpr int kReadAfterMs = 1000;
    /// A note is written this long after the last key typed into it (and whenever the project
    /// shown changes).
    static constexpr int kSaveNoteAfterMs = 1500;
    /// The pages, in their order.
    static constexpr int kRecentPageIndex = 0;
    static constexpr int kArchivePageIndex = 1;
    static constexpr int kFavouritesPageIndex = 2;
    static constexpr int kPageCount = 3;

    /// `clock` tells the lists which projects are recent.
    ProjectBrowser(store::Connection& connection, std::function<QDateTime()> clock,
                   QWidget* parent = nullptr);

    /// Sorts the lists as the settings say; before they open.
    void applyListOrders(const settings::ListOrders& orders);
    settings::ListOrders listOrders() const;
    /// Reads both lists, the first project of each current, and shows the one of the page in
    /// view. Throws store::StoreError.
    void openLists();
    /// Lets the lists and the categories go; before the connection closes.
    void closeLists();
    /// False, after saying so and offering to choose sections (chooseSectionsRequested), when
    /// the user subscribes to nothing; true without a connection (the run says what is wrong).
    bool checkSubscriptions();
    /// Empty lists say so while the user subscribes to nothing.
    void showSubscriptionState();
    /// A run has ended: the next refreshAfterRun() reads the lists anew.
    void markListsStale() { m_listsStale = true; }
    /// The lists anew when a run has ended since they were read, each staying on its project and
    /// a search going on finding what the run brought. Throws store::StoreError.
    void refreshAfterRun();
    /// The lists anew after the user changed marks (favourite, answered, hidden), each staying
    /// on its project or, when it left the list, on the row it had; later, when the marks wait
    /// for a run. Throws store::StoreError.
    void reloadAfterMarks();
    /// Whether the recent list and the archive show the projects the user hid (dimmed); they
    /// are read anew. Throws store::StoreError.
    void setShowHidden(bool shown);
    /// Makes project `id` current on the page that lists it (after a refresh when a run has
    /// ended since); a search that hides it is cleared. False when no page lists it.
    bool showProject(qint64 id);
    /// Makes the next unread project current: the next one down the page in view, else the first
    /// on the other page, else the first above; false when none is unread.
    bool showNextUnread();
    /// The place the user left: the page in view and each page's current project.
    settings::ListPlace place() const;
    /// Goes back to `place` (after openLists): a project no longer listed leaves its page as it is.
    void restorePlace(const settings::ListPlace& place);
    /// Narrows both lists to the projects that came from `first` to `last` (a bar of the window
    /// "Рынок"), the search cleared; a search typed, or Escape, shows them all again. Throws
    /// store::StoreError.
    void showProjectsOfDays(const QDate& first, const QDate& last);
    /// Writes what the user typed into the current project's description. Throws.
    void saveDescription();
    /// Starts counting the time the project in view has been seen (the window came to the front).
    void restartReadTimer();
    /// Projects unread in both lists.
    int unreadCount() const;

    QTabWidget* pages() const { return m_pages; }
    ProjectGrid* recentGrid() const { return m_recentGrid; }
    ProjectGrid* archiveGrid() const { return m_archiveGrid; }
    ProjectGrid* favouriteGrid() const { return m_favouriteGrid; }
    /// The grid of the page in view.
    ProjectGrid* currentGrid() const;
    ProjectListModel* recentList() const { return m_recentList; }
    ProjectListModel* archiveList() const { return m_archiveList; }
    ProjectListModel* favouriteList() const { return m_favouriteList; }
    CategoryListModel* categoryList() const { return m_categories; }
    /// The search above the lists: both lists show only the projects whose title or description
    /// holds every word typed.
    QLineEdit* searchEdit() const { return m_searchEdit; }
    ProjectDetailsPanel* details() const { return m_details; }
    ProjectActions* projectActions() const { return m_projectActions; }
    ProjectMarkActions* markActions() const { return m_markActions; }
    store::Connection& connection() const { return m_connection; }

public slots:
    /// Ctrl+F: into the search field, its text selected.
    void focusSearch();
    /// The project in view has been current for a while in the active window: it is seen,
    /// unless the user never rested on it (made current by a row menu or by the search).
    void markViewedProjectRead();

signals:
    /// The unread counts changed; `total` counts both lists.
    void unreadCountChanged(int total);
    /// An empty list's "Выбрать разделы…" was clicked.
    void chooseSectionsRequested();

private:
    void buildPages();
    void connectParts();
    /// Shows the current project of the page in view in the details panel.
    void followCurrentProject();
    /// Narrows both lists to the projects that the search text finds (all with an empty one);
    /// each list stays on its project while the search finds it.
    void searchProjects();
    /// Narrows both lists to `matches` (all with null), each staying on its project if shown.
    void showMatches(const std::shared_ptr<const std::vector<qint64>>& matches);
    /// The unread counts in the page captions.
    void showUnreadCounts();
    /// What the search text finds, for ProjectListModel::setMatches; null without a search.
    std::shared_ptr<const std::vector<qint64>> searchMatches() const;
    void openList(ProjectListModel* list, ProjectGrid* grid);
    void reopenList(ProjectListModel* list, ProjectGrid* grid,
                    const std::shared_ptr<const std::vector<qint64>>& matches, bool afterMarks = false);
    ProjectListModel* listOf(int page) const;
    ProjectGrid* gridOf(int page) const;
    void showCurrentProject(ProjectListModel* list, ProjectGrid* grid);
    /// The first unread row of `list` from `from` to before `to`; -1 when none.
    static int unreadRow(const ProjectListModel* list, int from, int to);

    store::Connection& m_connection;
    /// The read marks and notes, kept for a moment while a run holds the database.
    store::DeferredWriter m_writer;
    std::function<QDateTime()> m_clock;
    bool m_quietDataChange = false;
    /// A run has ended since the lists were last read.
    bool m_listsStale = false;
    /// The current project was chosen by the user (a click, a key), not by a row menu or the
    /// search: only such a project is marked read for being current.
    bool m_restedOn = true;

    ProjectListModel* m_recentList;
    ProjectListModel* m_archiveList;
    ProjectListModel* m_favouriteList;
    CategoryListModel* m_categories;
    QTimer* m_readTimer;
    QTimer* m_searchTimer; ///< searches once the keys typed so far are all taken
    QTimer* m_noteTimer;   ///< writes the note a short while after the last key
    QLineEdit* m_searchEdit = nullptr;
    QTabWidget* m_pages = nullptr;
    ProjectGrid* m_recentGrid = nullptr;
    ProjectGrid* m_archiveGrid = nullptr;
    ProjectGrid* m_favouriteGrid = nullptr;
    ProjectDetailsPanel* m_details = nullptr;
    ProjectActions* m_projectActions = nullptr;
    ProjectMarkActions* m_markActions = nullptr;
};

} // namespace kestrova::ui
