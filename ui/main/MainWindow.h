#pragma once

#include "harvest/RunTypes.h"
#include "ui/main/MainRibbon.h"
#include "ui/main/RunReport.h"
#include "ui/main/Tray.h"
#include "ui/main/UpdateStatus.h"
#include "ui/main/WindowOptions.h"
#include "ui/main/Workspace.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QDialog;
class QLabel;
class QToolButton;

namespace kestrova::harvest {
class UpdateRunner;
}

namespace kestrova::ui {

class AutoUpdate;
class MarketWindow;
class Notifier;
class ProjectBrowser;
class NewProjectCommands;
class RunNews;
class UndoButton;
class SideSplitter;

/// The program's working window: the ribbon above, the project browser with the details panel
/// beside it, the auto-update countdown and the last run's report in the status bar, and the
/// tray. It carries out the commands (update, auto-update, settings, About, exit) and owns what
/// the other windows share: the workspace that start-up opened (connection, settings file, shared
/// state), the auto-update and the update thread.
///
/// Destroying it saves the settings, stops a run in progress and waits for it, then releases
/// everything. Lives on the window thread.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static const QString kCaption;
    static const QString kBalloonUpdating;
    static const QString kStop;
    static const QString kWaitingFor;
    static const QString kMarkedAllRead;
    static const QString kUnsubscribeQuestion;
    static const QString kUnsubscribeAnswer;
    static const QString kKeepAnswer;

    /// Shows `workspace` as start-up left it: a failed start-up leaves the lists closed.
    MainWindow(std::unique_ptr<Workspace> workspace, WindowOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- For the program block -----------------------------------------------------------

    /// True when the program is to end (start-up asked for it, or the window was closed for good).
    bool endRequested() const { return m_endRequested; }
    bool exitRequested() const { return m_exitRequested; }
    QString iniFileName() const { return m_workspace->iniFileName; }
    /// The schema version found at start-up (empty when the database was not opened).
    QString schemaVersion() const { return m_workspace->schemaVersion; }
    store::Connection& connection() const { return m_workspace->connection; }
    harvest::SharedState& sharedState() const { return m_workspace->state; }
    harvest::UpdateRunner* updateRunner() const { return m_updateRunner.get(); }
    AutoUpdate* autoUpdate() const { return m_autoUpdate; }

    /// The dialogs that "Настройки", "О программе" and "Подробнее..." show modally; null shows
    /// nothing. They stay the caller's.
    void setDialogs(QDialog* settings, QDialog* about, QDialog* newVersion);
    /// What the window's end writes: a description being edited, then the filter, the last
    /// version check and the window's place. Errors are shown. Also when the session ends.
    void saveSettings();
    /// Shows the window at start, unless it is to start hidden in the tray and there is a tray;
    /// then a run starts when one is due (see startDueRun).
    void showAtStart();
    /// At start-up: the countdown runs from the end of the last run (kept in the settings file),
    /// and a run starts now when auto-update is on and a period has passed since it.
    void startDueRun();
    /// Shows the window and brings it to the front (the tray's "Открыть", a second start).
    void bringToFront();
    /// Brings the window up at project `id` (a notification's "Открыть"): the lists are
    /// refreshed first when a run has ended since, then the page that holds it shows it.
    void openProject(qint64 id);
    /// Ends the program as "Выход" does.
    void exitProgram();
    /// "Остановить": the run in progress stops at its next feed or item (Escape too).
    void stopRun();
    /// Unsubscribes from the section of `feed` after asking (the run report's offer).
    void unsubscribe(const kestrova::harvest::FeedReport& feed);

    QString statusText() const { return m_status->text(); }

    // ---- Parts, for the program block and tests ----------------------------------------------

    ProjectBrowser* browser() const { return m_browser; }
    MainRibbon* ribbon() const { return m_ribbon; }
    QToolButton* updateButton() const { return m_ribbon->updateButton(); }
    QToolButton* autoUpdateButton() const { return m_ribbon->autoUpdateButton(); }
    FilterBar* filterBar() const { return m_ribbon->filterBar(); }
    QWidget* newVersionEntry() const { return m_ribbon->newVersionEntry(); }
    Tray* tray() const { return m_tray; }
    Notifier* notifier() const { return m_notifier; }
    /// The window "Рынок" once it has been opened, else null.
    MarketWindow* marketWindow() const { return m_market; }
    /// The status bar's report of what went wrong in the last run; hidden when nothing did.
    RunReport* runProblemsLabel() const { return m_runReport; }
    /// "Остановить" in the status bar, shown while a run goes.
    QToolButton* stopButton() const { return m_stopButton; }
    /// "Отменить" in the status bar, shown for a while after "Отметить все как прочитанные".
    UndoButton* undoButton() const { return m_undoButton; }
    /// The width of the details panel as the settings save it.
    int detailsPanelWidth() const;

signals:
    /// The settings are about to show on their subscriptions page: the settings dialog turns to
    /// it (the program block connects them).
    void subscriptionSettingsRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void updateNow();
    void toggleAutoUpdate();
    void showSettings();
    /// The settings dialog on its subscriptions page (the lists are empty, nothing to update).
    void showSubscriptionSettings();
    void showAbout();
    void showNewVersion();
    /// The window "Рынок", counted anew; a click on its bars narrows the lists here.
    void showMarket();
    void onBalloonClicked(kestrova::ui::Tray::Balloon kind);
    void onRunFinished(const kestrova::harvest::RunSummary& summary);
    /// "Обновление: 3 из 12" in the status bar and the tray's hint while a run goes.
    void showRunProgress(const kestrova::harvest::FeedReport& feed);
    /// Once a second while auto-update counts down: refreshes the lists after a run and writes
    /// the countdown.
    void showCountdown(qint64 remainingMs, const QDateTime& due);
    /// The countdown ran out: a run starts, unless this tick's refresh failed.
    void onRunDue();
    /// Every feed is in but the slow ones: the news so far, and the sections waited for.
    void onNewsSoFar(const kestrova::harvest::RunSummary& soFar, const QStringList& waitingFor);

private:
    void buildLayout();
    void buildStatusBar();
    void connectCommands();
    void connectAutoUpdate();
    void addShortcuts();
    /// The lists and the settings as start-up left them.
    void showWorkspace();
    void applyPlacement();
    void applyPanelWidth();
    void requestEnd();
    bool canHide() const;
    void startUpdateRun();
    /// The subscriptions' keys, to see whether the settings changed them.
    QList<std::pair<int, int>> subscriptionKeys() const;
    void connectRunDuties();

    void updateNewVersionNotice();
    void showModal(QDialog* dialog);

    WindowOptions m_options;
    bool m_exitRequested = false;
    bool m_endRequested = false;
    bool m_everShown = false;
    /// The refresh of this tick failed (its error is shown): no run starts on it.
    bool m_tickFailed = false;
    int m_panelWidth;

    // Released in reverse order: the run's thread goes before the workspace it uses.
    std::unique_ptr<Workspace> m_workspace;
    AutoUpdate* m_autoUpdate;
    std::unique_ptr<harvest::UpdateRunner> m_updateRunner;

    MainRibbon* m_ribbon = nullptr;
    ProjectBrowser* m_browser = nullptr;
    SideSplitter* m_splitter = nullptr;
    UpdateStatus* m_status = nullptr;
    RunReport* m_runReport = nullptr;
    RunNews* m_news = nullptr;
    NewProjectCommands* m_commands = nullptr;
    QToolButton* m_stopButton = nullptr;
    UndoButton* m_undoButton = nullptr;
    Tray* m_tray = nullptr;
    Notifier* m_notifier = nullptr;
    MarketWindow* m_market = nullptr;

    QPointer<QDialog> m_settingsDialog;
    QPointer<QDialog> m_aboutDialog;
    QPointer<QDialog> m_newVersionDialog;
};

} // namespace kestrova::ui
