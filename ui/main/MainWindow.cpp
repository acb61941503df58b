#include "ui/main/MainWindow.h"

#include "harvest/UpdateRunner.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "store/Subscriptions.h"
#include "ui/AutoUpdate.h"
#include "ui/ErrorReport.h"
#include "ui/main/FilterBar.h"
#include "ui/main/MainRibbon.h"
#include "ui/main/NewProjectCommands.h"
#include "ui/main/Notifier.h"
#include "ui/main/ProjectActions.h"
#include "ui/main/ProjectBrowser.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/main/ProjectGrid.h"
#include "ui/main/ProjectListModel.h"
#include "ui/main/RunNews.h"
#include "ui/main/RunReport.h"
#include "ui/main/UndoButton.h"
#include "ui/main/UpdateStatus.h"
#include "ui/main/Workspace.h"
#include "ui/market/MarketWindow.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/SideSplitter.h"
#include "ui/widgets/Skin.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

const QString MainWindow::kCaption = u"Kestrova"_s;
const QString MainWindow::kBalloonUpdating = u"Обновление проектов..."_s;
const QString MainWindow::kStop = u"Остановить"_s;
const QString MainWindow::kWaitingFor = u"Обновление: ждём раздел «%1»"_s;
const QString MainWindow::kMarkedAllRead = u"Отмечено как прочитанные: %1"_s;
const QString MainWindow::kUnsubscribeQuestion = u"Отписаться от раздела «%1»?"_s;
const QString MainWindow::kUnsubscribeAnswer = u"Отписаться"_s;
const QString MainWindow::kKeepAnswer = u"Оставить"_s;

namespace {

/// A shortcut in a button's hint: "Обновить (F5)".
const QString kHintWithShortcut = u"%1 (%2)"_s;

constexpr int kClientWidth = 1044;
constexpr int kClientHeight = 642;
constexpr int kMinimumWidth = 600;
constexpr int kMinimumHeight = 400;
constexpr int kStatusBarHeight = 20;
constexpr int kSplitterWidth = 5;

} // namespace

MainWindow::MainWindow(std::unique_ptr<Workspace> workspace, WindowOptions options, QWidget* parent)
    : QMainWindow(parent)
    , m_options(std::move(options))
    , m_exitRequested(workspace->exitRequested)
    , m_endRequested(workspace->endRequested)
    , m_panelWidth(settings::keys::kDetailsPanelWidth.defaultValue)
    , m_workspace(std::move(workspace))
{
    if (!m_options.trayAvailable)
        m_options.trayAvailable = [] {
            return QSystemTrayIcon::isSystemTrayAvailable();
        };
    if (!m_options.clock)
        m_options.clock = [] {
            return QDateTime::currentDateTime();
        };
    m_autoUpdate = new AutoUpdate(m_options.clock, this);
    m_updateRunner = std::make_unique<harvest::UpdateRunner>(&m_workspace->state);

    setObjectName(u"mainWindow"_s);
    setWindowTitle(kCaption);
    setWindowIcon(programIcon());
    resize(kClientWidth, kClientHeight);
    // Half of a small laptop's screen: below it the lists would be slivers. The ribbon scrolls
    // where it has no room for its groups.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    buildLayout();
    buildStatusBar();
    m_tray = new Tray(this);
    m_notifier = new Notifier(m_tray, std::nullopt, this);
    m_news = new RunNews(m_runReport, m_notifier, m_workspace->iniFileName, m_options.clock, this);
    m_commands = new NewProjectCommands(m_workspace->iniFileName, m_options.commandTimeLimit, this);
    connect(m_commands, &NewProjectCommands::failed, this,
            [this](const QList<harvest::CommandOutcome>& failures, int total) {
                m_news->announceCommandFailures(failures, total, m_workspace->connection);
            });
    connectCommands();
    connectRunDuties();
    connectAutoUpdate();
    addShortcuts();
    showWorkspace();
}

MainWindow::~MainWindow()
{
    saveSettings();
    // A run in progress stops at its next feed or item; nothing it uses goes before it ends.
    m_updateRunner->stopAndWait();
    m_updateRunner.reset();
    m_tray->hide();
    m_browser->closeLists();
    m_workspace->connection.close();
}

void MainWindow::buildLayout()
{
    m_ribbon = new MainRibbon(m_workspace->state);
    m_browser = new ProjectBrowser(m_workspace->connection, m_options.clock);
    m_splitter = new SideSplitter;
    m_splitter->setObjectName(u"splitter"_s);
    m_splitter->setHandleWidth(kSplitterWidth);
    auto* panel = new QWidget;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(2, 0, 3, 0);
    panelLayout->addWidget(m_browser->details());
    m_splitter->addWidget(m_browser);
    m_splitter->addWidget(panel);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);

    auto* central = new QWidget;
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(3);
    centralLayout->addWidget(m_ribbon);
    centralLayout->addWidget(m_splitter, 1);
    setCentralWidget(central);
}

void MainWindow::buildStatusBar()
{
    m_status = new UpdateStatus;
    statusBar()->setObjectName(u"statusBar"_s);
    statusBar()->setFixedHeight(std::max(scaled(kStatusBarHeight), statusBar()->sizeHint().height()));
    statusBar()->addWidget(m_status);
    // What went wrong in the last run stays in view until a run goes through.
    m_runReport = new RunReport;
    statusBar()->addWidget(m_runReport, 1);
    m_undoButton = new UndoButton(this);
    statusBar()->addPermanentWidget(m_undoButton);
    m_stopButton = new QToolButton;
    m_stopButton->setObjectName(u"stopButton"_s);
    m_stopButton->setText(kStop);
    m_stopButton->setAutoRaise(true);
    m_stopButton->setToolTip(kHintWithShortcut.arg(kStop, QKeySequence(Qt::Key_Escape).toString()));
    m_stopButton->hide();
    statusBar()->addPermanentWidget(m_stopButton);
}

void MainWindow::connectCommands()
{
    // Every handler shows what it throws and goes no further.
    const auto handle = [this](auto handler) {
        return [this, handler] {
            guarded(this, [this, handler] { (this->*handler)(); });
        };
    };
    connect(m_ribbon->updateButton(), &QToolButton::clicked, this, handle(&MainWindow::updateNow));
    connect(m_ribbon->autoUpdateButton(), &QToolButton::clicked, this, handle(&MainWindow::toggleAutoUpdate));
    connect(m_ribbon->settingsButton(), &QToolButton::clicked, this, handle(&MainWindow::showSettings));
    connect(m_ribbon->aboutButton(), &QToolButton::clicked, this, handle(&MainWindow::showAbout));
    connect(m_ribbon->marketButton(), &QToolButton::clicked, this, handle(&MainWindow::showMarket));
    connect(m_ribbon->exitButton(), &QToolButton::clicked, this, handle(&MainWindow::exitProgram));
    connect(m_ribbon->newVersionButton(), &QToolButton::clicked, this, handle(&MainWindow::showNewVersion));
    connect(m_ribbon->markAllReadButton(), &QToolButton::clicked, m_browser->projectActions(),
            &ProjectActions::markAllRead);

    connect(m_tray, &Tray::openRequested, this, handle(&MainWindow::bringToFront));
    connect(m_tray, &Tray::settingsRequested, this, handle(&MainWindow::showSettings));
    connect(m_tray, &Tray::exitRequested, this, handle(&MainWindow::exitProgram));
    connect(m_tray, &Tray::balloonClicked, this, &MainWindow::onBalloonClicked);
    connect(m_notifier, &Notifier::openRequested, this,
            [this](qint64 project) { guarded(this, [this, project] { openProject(project); }); });

    connect(m_browser, &ProjectBrowser::unreadCountChanged, m_tray, &Tray::setUnreadCount);
    connect(m_browser, &ProjectBrowser::chooseSectionsRequested, this,
            handle(&MainWindow::showSubscriptionSettings));
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, m_browser,
            &ProjectBrowser::focusSearch);

    connect(m_updateRunner.get(), &harvest::UpdateRunner::feedStarted, this, &MainWindow::showRunProgress);
    connect(m_updateRunner.get(), &harvest::UpdateRunner::runFinished, this, &MainWindow::onRunFinished);
    connect(m_updateRunner.get(), &harvest::UpdateRunner::versionNoticeStored, this,
            &MainWindow::updateNewVersionNotice);
}

void MainWindow::connectRunDuties()
{
    connect(m_updateRunner.get(), &harvest::UpdateRunner::newsSoFar, this, &MainWindow::onNewsSoFar);
    connect(m_stopButton, &QToolButton::clicked, this, &MainWindow::stopRun);
    connect(m_runReport, &RunReport::unsubscribeRequested, this,
            [this](const harvest::FeedReport& feed) { guarded(this, [this, &feed] { unsubscribe(feed); }); });
    // "Отметить все как прочитанные" can be taken back for a while: "Отменить" or Ctrl+Z.
    ProjectActions* actions = m_browser->projectActions();
    connect(actions, &ProjectActions::markedAllRead, m_undoButton,
            [this](int count) { m_undoButton->offer(kMarkedAllRead.arg(count)); });
    connect(m_undoButton, &UndoButton::undoRequested, actions, &ProjectActions::undoMarkAllRead);
    connect(actions, &ProjectActions::markAllReadUndone, m_undoButton, &UndoButton::withdraw);
}

void MainWindow::connectAutoUpdate()
{
    // The toggle, the status bar and the tray show the auto-update as it is.
    connect(m_autoUpdate, &AutoUpdate::switched, autoUpdateButton(), &QToolButton::setChecked);
    connect(m_autoUpdate, &AutoUpdate::switched, this, [this](bool on) {
        if (!on)
            m_status->showOff();
    });
    connect(m_autoUpdate, &AutoUpdate::nextUpdateChanged, m_tray, &Tray::setNextUpdate);
    connect(m_autoUpdate, &AutoUpdate::countdownChanged, this, &MainWindow::showCountdown);
    connect(m_autoUpdate, &AutoUpdate::runDue, this, &MainWindow::onRunDue);
    m_autoUpdate->watchNetwork();
}

void MainWindow::addShortcuts()
{
    // As window actions, so they work wherever the focus is, and through the buttons, so they do
    // nothing while a button is disabled (no second run).
    const auto addShortcut = [this](QToolButton* button, const QKeySequence& keys, const QString& hint) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        addAction(action);
        button->setToolTip(kHintWithShortcut.arg(hint, keys.toString(QKeySequence::NativeText)));
    };
    addShortcut(updateButton(), QKeySequence(Qt::Key_F5), updateButton()->toolTip());
    addShortcut(m_ribbon->marketButton(), QKeySequence(Qt::CTRL | Qt::Key_M),
                m_ribbon->marketButton()->toolTip());
    addShortcut(m_ribbon->exitButton(), QKeySequence(Qt::CTRL | Qt::Key_Q),
                m_ribbon->exitButton()->toolTip());
}

void MainWindow::showWorkspace()
{
    // A program folder without its database leaves the tray empty: the program is ending.
    if (m_workspace->databaseFound)
        m_tray->show();
    m_browser->applyListOrders(m_workspace->listOrders);
    if (m_workspace->ready) {
        // A failure here is shown with its own text and the program goes on.
        guarded(this, [this] {
            m_browser->openLists();
            m_browser->showSubscriptionState();
        });
    }
    m_autoUpdate->setCounting(false);
    guarded(this, [this] {
        settings::IniFile ini(m_workspace->iniFileName);
        if (m_browser->recentList()->isOpen())
            m_browser->restorePlace(settings::loadListPlace(ini));
        m_news->restore();
    });
    if (m_workspace->placement)
        applyPlacement();
    filterBar()->showSavedFilter();
    updateNewVersionNotice();
}

void MainWindow::applyPlacement()
{
    const settings::WindowPlacement& placement = *m_workspace->placement;
    if (placement.maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        QRect frame(placement.left, placement.top, placement.width, placement.height);
        // A place on a screen that is gone (a second monitor) would leave the window unreachable.
        const bool placed = placement.left != Workspace::kNoPlace && placement.top != Workspace::kNoPlace;
        bool onScreen = false;
        for (const QScreen* screen : QGuiApplication::screens())
            onScreen = onScreen || (placed && screen->availableGeometry().intersects(frame));
        const QScreen* screen = QGuiApplication::screenAt(frame.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        // A size larger than the screen (another monitor, a scale change, an edited file) fits it.
        if (screen)
            frame.setSize(frame.size().boundedTo(screen->availableGeometry().size()));
        if (!onScreen && screen)
            frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
        resize(frame.size());
    }
    m_panelWidth = placement.panelWidth;
    applyPanelWidth();
}

// ---- Shutdown, closing and the window's place -------------------------------------------------

void MainWindow::saveSettings()
{
    guarded(nullptr, [this] { m_browser->saveDescription(); });

    // The window's bounds as they are, or as they last were while it is hidden.
    settings::WindowPlacement placement;
    placement.maximized = windowState().testFlag(Qt::WindowMaximized);
    placement.left = x();
    placement.top = y();
    placement.width = width();
    placement.height = height();
    placement.panelWidth = detailsPanelWidth();
    guarded(nullptr, [&] {
        settings::IniFile ini(m_workspace->iniFileName);
        settings::saveMainWindow(ini, m_workspace->state.savedFilter(),
                                 m_workspace->state.versionNotice().lastCheck, placement,
                                 m_browser->listOrders());
        if (m_browser->recentList()->isOpen()) // no lists, no place in them
            settings::saveListPlace(ini, m_browser->place());
    });
}

void MainWindow::requestEnd()
{
    m_endRequested = true;
    // Takes effect in the running message loop; before it runs, the program block ends it.
    QCoreApplication::quit();
}

bool MainWindow::canHide() const
{
    return m_tray->isVisible() && m_options.trayAvailable();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_exitRequested) {
        if (canHide()) {
            event->ignore();
            hide();
            return;
        }
        // Without a tray a hidden window could never come back: closing ends the program.
        if (!filterBar()->settleBeforeExit()) {
            event->ignore();
            return;
        }
        m_exitRequested = true;
    }
    event->accept();
    requestEnd();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Back in the window: the project in view counts as seen from now.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_browser->restartReadTimer();
    // Maximised at start (or back): the saved panel width until the user drags the handle.
    if (event->type() == QEvent::WindowStateChange && m_everShown && !m_splitter->draggedByUser())
        QTimer::singleShot(0, this, &MainWindow::applyPanelWidth);
    if (event->type() == QEvent::WindowStateChange && windowState().testFlag(Qt::WindowMinimized) &&
        canHide()) {
        // Minimising hides the window (and its taskbar entry); the tray brings it back. The
        // minimised state is cleared only once it is shown again: changing the state of a
        // hidden window would map it behind the toolkit's back.
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    m_browser->restartReadTimer(); // back from the tray
    if (!m_everShown) {
        m_everShown = true;
        applyPanelWidth();
    }
}

void MainWindow::applyPanelWidth()
{
    // Its share of the window's width from then on (SideSplitter).
    if (m_everShown)
        m_splitter->setSideWidth(m_panelWidth);
}

int MainWindow::detailsPanelWidth() const
{
    return m_everShown ? m_splitter->sideWidth() : m_panelWidth;
}

// ---- Ribbon, dialogs and tray ----------------------------------------------------------------

void MainWindow::setDialogs(QDialog* settings, QDialog* about, QDialog* newVersion)
{
    m_settingsDialog = settings;
    m_aboutDialog = about;
    m_newVersionDialog = newVersion;
}

void MainWindow::updateNewVersionNotice()
{
    newVersionEntry()->setVisible(m_workspace->state.versionNotice().number != settings::kRunningVersion);
}

void MainWindow::showModal(QDialog* dialog)
{
    if (dialog)
        dialog->exec();
}

void MainWindow::showSubscriptionSettings()
{
    emit subscriptionSettingsRequested();
    showSettings();
}

void MainWindow::showAbout()
{
    showModal(m_aboutDialog);
}

void MainWindow::showNewVersion()
{
    showModal(m_newVersionDialog);
}

void MainWindow::showMarket()
{
    if (!m_market) {
        m_market = new MarketWindow(m_workspace->databasePath, m_options.clock, this);
        connect(m_market, &MarketWindow::projectsRequested, this,
                [this](const QDate& first, const QDate& last) {
                    guarded(this, [&] {
                        bringToFront();
                        m_browser->showProjectsOfDays(first, last);
                    });
                });
    }
    m_market->open();
}

void MainWindow::exitProgram()
{
    if (!filterBar()->settleBeforeExit())
        return;
    m_exitRequested = true;
    close();
}

void MainWindow::bringToFront()
{
    show();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void MainWindow::onBalloonClicked(Tray::Balloon kind)
{
    // The news of a run brings the window up (new projects: the notifier opens the first of
    // them); the notice that a run started does not.
    if (kind == Tray::Balloon::Problems)
        bringToFront();
}

void MainWindow::openProject(qint64 id)
{
    bringToFront();
    m_browser->showProject(id);
}

} // namespace kestrova::ui
