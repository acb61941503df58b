#pragma once

#include "harvest/RunTypes.h"
#include "harvest/SharedState.h"
#include "store/Connection.h"
#include "ui/main/AutoUpdateControls.h"
#include "ui/main/StartupOptions.h"
#include "ui/main/Tray.h"
#include "ui/settings/SettingsDialog.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QLabel;
class QLineEdit;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;

namespace kestrova::harvest {
class UpdateRunner;
}

namespace kestrova::ui {

class CategoryListModel;
class FilterBar;
class MainRibbon;
class Notifier;
class ProjectActions;
class ProjectDetailsPanel;
class ProjectGrid;
class ProjectListModel;

/// The program's working window: the ribbon, the recent and archived projects on two pages with
/// the details panel beside them, the auto-update countdown in the status bar, and the tray. It
/// owns what the other windows share: the database connection, the lists, the countdown timer,
/// the update thread and the shared state (saved filter, time of the last update, version
/// notice).
///
/// Creating it runs the start-up sequence; destroying it saves the settings, stops a run in
/// progress and waits for it, then releases everything. Lives on the window thread.
class MainWindow : public QMainWindow, public AutoUpdateControls
{
    Q_OBJECT

public:
    static const QString kCaption;
    static const QString kStartupErrorCaption;
    static const QString kNoDatabaseText;
    static const QString kConnectionFailedText;
    static const QString kStatusOff;
    static const QString kStatusRunning;
    static const QString kStatusCountdownPrefix;
    /// The status while a run goes: the subscription in flight and their number.
    static const QString kStatusProgress;
    static const QString kBalloonUpdating;
    static const QString kSearchPlaceholder;
    /// How long a project must stay current in the shown, active window to count as seen.
    static constexpr int kReadAfterMs = 1000;

    explicit MainWindow(StartupOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- For the program block -----------------------------------------------------------

    /// True when start-up asked the program to end (another instance runs, or no database):
    /// the message loop ends at its first turn.
    bool endRequested() const { return m_endRequested; }
    bool exitRequested() const { return m_exitRequested; }
    QString iniFileName() const { return m_iniFileName; }
    /// The schema version found at start-up (empty when the database was not opened).
    QString schemaVersion() const { return m_schemaVersion; }
    store::Connection& connection() { return m_connection; }
    harvest::SharedState& sharedState() { return m_state; }
    harvest::UpdateRunner* updateThread() const { return m_updateThread.get(); }

    /// The dialogs that "Настройки", "О программе" and "Подробнее..." show modally; null shows
    /// nothing. They stay the caller's.
    void setDialogs(QDialog* settings, QDialog* about, QDialog* newVersion);
    /// Where the countdown takes its period in minutes, on every tick (the settings dialog's
    /// slider). Until set: 5 minutes.
    void setPeriodSource(std::function<int()> source);
    /// The settings dialog's OK as the auto-update toggle performs it: copy the toggle's state
    /// into the dialog's check box, then OK. Until set, the toggle writes "Period" and "Active".
    void setAutoUpdateOkAction(std::function<void()> action);
    /// What the window's end writes: a description being edited, then the filter, the last
    /// version check and the window's place. Errors are shown. Also when the session ends.
    void saveSettings();
    /// Shows the window at start, unless it is to start hidden in the tray and there is a tray.
    void showAtStart();
    /// Shows the window and brings it to the front (the tray's "Открыть", a second start).
    void bringToFront();
    /// Brings the window up at project `id` (a notification's "Открыть"): the lists are
    /// refreshed first when a run has ended since, then the page that holds it shows it.
    void openProject(qint64 id);
    /// Ends the program as "Выход" does.
    void exitProgram();

    // ---- AutoUpdateControls ----------------------------------------------------------------

    bool autoUpdateToggleDown() const override;
    void setAutoUpdateToggleDown(bool down) override;
    void setAutoUpdateTimerEnabled(bool enabled) override;
    void showAutoUpdateOff() override;

    QString statusText() const;
    bool autoUpdateTimerEnabled() const;
    int period() const;

    // ---- Parts, for the program block and tests ----------------------------------------------

    QTabWidget* pages() const { return m_pages; }
    ProjectGrid* recentGrid() const { return m_recentGrid; }
    ProjectGrid* archiveGrid() const { return m_archiveGrid; }
    ProjectListModel* recentList() const { return m_recentList; }
    ProjectListModel* archiveList() const { return m_archiveList; }
    CategoryListModel* categoryList() const { return m_categories; }
    /// The search above the lists: both lists show only the projects whose title or description
    /// holds every word typed.
    QLineEdit* searchEdit() const { return m_searchEdit; }
    ProjectDetailsPanel* details() const { return m_details; }
    MainRibbon* ribbon() const { return m_ribbon; }
    QToolButton* updateButton() const;
    QToolButton* autoUpdateButton() const;
    FilterBar* filterBar() const;
    QWidget* newVersionEntry() const;
    Tray* tray() const { return m_tray; }
    Notifier* notifier() const { return m_notifier; }
    ProjectActions* projectActions() const { return m_projectActions; }
    /// The status bar's report of what went wrong in the last run; hidden when nothing did.
    QLabel* runProblemsLabel() const { return m_runProblems; }
    /// The width of the details panel as the settings save it.
    int detailsPanelWidth() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void updateNow();
    void toggleAutoUpdate();
    void showSettings();
    /// The settings dialog on its subscriptions page (the lists are empty, nothing to update).
    void showSubscriptionSettings();
    void showAbout();
    void showNewVersion();
    /// Once a second while auto-update counts down: refreshes the lists after a run, writes the
    /// countdown and starts a run when it is due.
    void onAutoUpdateTick();
    void onBalloonClicked(kestrova::ui::Tray::Balloon kind);
    void onRunFinished(const kestrova::harvest::RunSummary& summary);
    /// "Обновление: 3 из 12" in the status bar and the tray's hint while a run goes.
    void showRunProgress(const kestrova::harvest::FeedReport& feed);
    /// Shows the current project of the page in view in the details panel.
    void followCurrentProject();
    /// Narrows both lists to the projects that the search text finds (all with an empty one);
    /// each list stays on its project while the search finds it.
    void searchProjects();
    /// Ctrl+F: into the search field, its text selected.
    void focusSearch();
    /// The project in view has been current for a while in the active window: it is seen.
    void markViewedProjectRead();
    /// The unread counts in the page captions and on the tray icon.
    void showUnreadCounts();

private:
    void buildPages();
    void buildStatusBar();
    void connectCommands();
    void addShortcuts();
    void showSettingsPage(SettingsDialog::Page page);
    /// False, after saying so and offering the settings, when the user subscribes to nothing.
    bool checkSubscriptions();
    /// Empty lists say so while the user subscribes to nothing.
    void showSubscriptionState();
    /// The lists anew when a run has ended since they were opened.
    void refreshStaleLists();
    /// Starts counting the time the project in view has been seen.
    void restartReadTimer();
    /// When the countdown next starts a run; invalid while it doesn't run.
    QDateTime nextUpdate() const;
    void startUp();
    void openDatabase();
    void loadSettings();
    void applyPanelWidth();
    void requestEnd();
    bool canHide() const;
    void startUpdateRun();
    /// Puts what went wrong in the run (feeds that could not be had, an error that ended it)
    /// into the status bar, or clears it; returns the text for the balloon (empty when none).
    QString showRunProblems(const harvest::RunSummary& summary);
    void setStatusText(const QString& text);
    void updateNewVersionNotice();
    /// What the search text finds, for ProjectListModel::setMatches; null without a search.
    std::shared_ptr<const std::vector<qint64>> searchMatches() const;
    void applyListOrders(const settings::ListOrders& orders);
    settings::ListOrders listOrders() const;
    void reopenList(ProjectListModel* list, ProjectGrid* grid,
                    const std::shared_ptr<const std::vector<qint64>>& matches);
    void openList(ProjectListModel* list, ProjectGrid* grid);
    void showProject(ProjectListModel* list, ProjectGrid* grid);
    void saveDescription();
    QString databasePath() const;
    void showModal(QDialog* dialog);

    StartupOptions m_options;
    QString m_iniFileName;
    QString m_schemaVersion;
    bool m_exitRequested = false;
    bool m_endRequested = false;
    bool m_everShown = false;
    bool m_inTick = false;
    bool m_quietDataChange = false;
    /// A run has ended since the lists were last opened: the next tick opens them anew.
    bool m_listsStale = false;
    /// The status bar shows the run (its start, its progress) rather than the countdown or "off".
    bool m_statusShowsRun = false;
    int m_panelWidth;

    // Non-visual parts, released in reverse order: the run's thread goes before what it uses.
    harvest::SharedState m_state;
    store::Connection m_connection;
    ProjectListModel* m_recentList;
    ProjectListModel* m_archiveList;
    CategoryListModel* m_categories;
    QTimer* m_autoUpdateTimer;
    QTimer* m_readTimer;
    QTimer* m_searchTimer; ///< searches once the keys typed so far are all taken
    std::unique_ptr<harvest::UpdateRunner> m_updateThread;

    MainRibbon* m_ribbon = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QTabWidget* m_pages = nullptr;
    ProjectGrid* m_recentGrid = nullptr;
    ProjectGrid* m_archiveGrid = nullptr;
    QSplitter* m_splitter = nullptr;
    ProjectDetailsPanel* m_details = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_runProblems = nullptr;
    Tray* m_tray = nullptr;
    Notifier* m_notifier = nullptr;
    ProjectActions* m_projectActions = nullptr;

    QPointer<QDialog> m_settingsDialog;
    QPointer<QDialog> m_aboutDialog;
    QPointer<QDialog> m_newVersionDialog;
    std::function<int()> m_periodSource;
    std::function<void()> m_autoUpdateOkAction;
};

} // namespace kestrova::ui
