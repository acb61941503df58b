#pragma once

#include "harvest/RunTypes.h"
#include "harvest/SharedState.h"
#include "store/Connection.h"
#include "ui/main/AutoUpdateControls.h"
#include "ui/main/StartupOptions.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolButton;

namespace kestrova::harvest {
class UpdateThread;
}

namespace kestrova::ui {

class CategoryListModel;
class FilterBar;
class ProjectDetails;
class ProjectGrid;
class ProjectListModel;
class Ribbon;
class RibbonGroup;

/// The main window fMain: the ribbon, the recent and archive lists with the details panel, the
/// auto-update countdown in the status bar, and the tray icon. It owns what the other windows
/// share: the connection ADOConnection1, the lists, the timer, the update thread thUpdate and
/// the shared state (saved filter, LastUpdateTime, version notice).
///
/// Creating it runs the start-up sequence; destroying it saves the settings, stops a run in
/// progress and waits for it, then releases everything. Lives on the window thread.
class TfMain : public QMainWindow, public AutoUpdateControls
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
    static const QString kBalloonTitle;
    static const QString kBalloonUpdating;
    static const QString kBalloonLoadedPrefix;
    static const QString kBalloonLoadedSuffix;

    explicit TfMain(StartupOptions options, QWidget* parent = nullptr);
    ~TfMain() override;

    // ---- For the program block -----------------------------------------------------------

    /// True when start-up asked the program to end (another instance runs, or no database):
    /// the message loop ends at its first turn.
    bool endRequested() const { return m_endRequested; }
    bool exitRequested() const { return m_exitRequested; }
    QString iniFileName() const { return m_iniFileName; }
    /// The schema version found at start-up (empty when the database was not opened).
    QString dbVersion() const { return m_dbVersion; }
    store::Connection& connection() { return m_connection; }
    harvest::SharedState& sharedState() { return m_state; }
    harvest::UpdateThread* updateThread() const { return m_thUpdate.get(); }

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
    /// Shows the new-version entry exactly while the stored notice names another version.
    void updateNewVersionNotice();

    // ---- AutoUpdateControls ----------------------------------------------------------------

    bool autoUpdateToggleDown() const override;
    void setAutoUpdateToggleDown(bool down) override;
    void setAutoUpdateTimerEnabled(bool enabled) override;
    void setStatusText(const QString& text) override;

    QString statusText() const;
    bool autoUpdateTimerEnabled() const;
    /// The tray balloon's current text.
    QString balloonText() const { return m_balloonText; }
    int period() const;

    // ---- Handlers ----------------------------------------------------------------------------

    void RunUpdate();
    void btnUpdateClick();
    void btnAutoUpdateClick();
    void btnSettingsClick();
    void btnAboutClick();
    void btnNewVersionClick();
    void btnExitClick();
    void TimerAutoUpdateTimer();
    void TrayIconBalloonClick();
    void miTrayOpenClick();
    void dsProjectsDataChange();

    // ---- Parts, for the program block and tests ----------------------------------------------

    QTabWidget* pageControl() const { return AdvPageControl1; }
    ProjectGrid* recentGrid() const { return cxGrid1; }
    ProjectGrid* archiveGrid() const { return cxGrid3; }
    ProjectListModel* recentList() const { return qProjects; }
    ProjectListModel* archiveList() const { return qProjects_arc; }
    CategoryListModel* categoryList() const { return qProjectCat; }
    ProjectDetails* details() const { return PanelProjectInfo; }
    QToolButton* updateButton() const { return btnUpdate; }
    QToolButton* autoUpdateButton() const { return btnAutoUpdate; }
    QWidget* newVersionEntry() const { return m_newVersionEntry; }
    FilterBar* filterBar() const { return m_filterBar; }
    QSystemTrayIcon* trayIcon() const { return TrayIcon; }
    QMenu* trayMenu() const { return TrayMenu; }
    /// The status bar's report of what went wrong in the last run; hidden when nothing did.
    QLabel* runProblemsLabel() const { return m_runProblems; }
    /// The width of the details panel as the settings save it.
    int panelProjectInfoWidth() const;

signals:
    /// A balloon was shown from the tray icon with `text`.
    void balloonShown(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildRibbon();
    void buildTray();
    void FormCreate();
    void FormDestroy();
    void openDatabase();
    void loadSettings();
    void applyPanelWidth();
    void requestEnd();
    bool canHide() const;
    void showBalloon(const QString& text);
    void thUpdateRunFinished(const harvest::RunSummary& summary);
    /// Puts what went wrong in the run (feeds that could not be had, an error that ended it)
    /// into the status bar, or clears it; returns the text for the balloon (empty when none).
    QString showRunProblems(const harvest::RunSummary& summary);
    void reopenList(ProjectListModel* list, ProjectGrid* grid);
    void openList(ProjectListModel* list, ProjectGrid* grid);
    void bindDetails(ProjectListModel* list, ProjectGrid* grid);
    void saveDescription();
    QString databasePath() const;
    void showModal(QDialog* dialog);

    StartupOptions m_options;
    QString m_iniFileName;
    QString m_dbVersion;
    bool m_exitRequested = false;
    bool m_endRequested = false;
    bool m_everShown = false;
    bool m_inTick = false;
    bool m_quietDataChange = false;
    int m_panelWidth;
    QString m_balloonText;

    // Non-visual parts, released in reverse order: the run's thread goes before what it uses.
    harvest::SharedState m_state;
    store::Connection m_connection; // ADOConnection1
    ProjectListModel* qProjects;
    ProjectListModel* qProjects_arc;
    CategoryListModel* qProjectCat;
    QTimer* TimerAutoUpdate;
    std::unique_ptr<harvest::UpdateThread> m_thUpdate;

    Ribbon* dxRibbon1 = nullptr;
    QToolButton* btnUpdate = nullptr;
    QToolButton* btnAutoUpdate = nullptr;
    QToolButton* btnSettings = nullptr;
    QToolButton* btnAbout = nullptr;
    QToolButton* btnExit = nullptr;
    RibbonGroup* m_filterGroup = nullptr;
    FilterBar* m_filterBar = nullptr;
    QWidget* m_newVersionEntry = nullptr;
    QLabel* dxBarStatic1 = nullptr;
    QToolButton* btnNewVersion = nullptr;
    QTabWidget* AdvPageControl1 = nullptr;
    ProjectGrid* cxGrid1 = nullptr;
    ProjectGrid* cxGrid3 = nullptr;
    QSplitter* Splitter1 = nullptr;
    ProjectDetails* PanelProjectInfo = nullptr;
    QLabel* m_statusPanel = nullptr;
    QLabel* m_runProblems = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;
    QMenu* TrayMenu = nullptr;

    QPointer<QDialog> m_settingsDialog;
    QPointer<QDialog> m_aboutDialog;
    QPointer<QDialog> m_newVersionDialog;
    std::function<int()> m_periodSource;
    std::function<void()> m_autoUpdateOkAction;
};

} // namespace kestrova::ui
