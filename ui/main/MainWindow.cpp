#include "ui/main/MainWindow.h"

#include "base/Logging.h"
#include "base/ProgramFolder.h"
#include "harvest/UpdateThread.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "store/Compaction.h"
#include "store/ProjectDetails.h"
#include "store/ProjectSearch.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "store/Subscriptions.h"
#include "store/UnreadProjects.h"
#include "ui/ErrorReport.h"
#include "ui/main/CategoryListModel.h"
#include "ui/main/FilterBar.h"
#include "ui/main/MainRibbon.h"
#include "ui/main/Notifier.h"
#include "ui/main/ProjectActions.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/main/ProjectGrid.h"
#include "ui/main/ProjectListModel.h"
#include "ui/widgets/GridView.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/Skin.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

const QString MainWindow::kCaption = u"Kestrova"_s;
const QString MainWindow::kStartupErrorCaption = u"Ошибка запуска программы \"Kestrova\""_s;
const QString MainWindow::kNoDatabaseText =
    u"Не найден файл базы данных. Попробуйте переустановить программу."_s;
const QString MainWindow::kConnectionFailedText = u"Ошибка подключения к базе данных"_s;
const QString MainWindow::kStatusOff = u"Автообновление: отключено"_s;
const QString MainWindow::kStatusRunning = u"Автообновление: идет обновление"_s;
const QString MainWindow::kStatusCountdownPrefix = u"Автообновление: "_s;
const QString MainWindow::kStatusProgress = u"Обновление: %1 из %2"_s;
const QString MainWindow::kBalloonUpdating = u"Обновление проектов..."_s;
const QString MainWindow::kSearchPlaceholder = u"Поиск"_s;

namespace {

const QString kRecentPage = u"Недавние"_s;
const QString kArchivePage = u"Архив"_s;
/// A page's caption while some of its projects are unread: "Недавние (5)".
const QString kPageWithUnread = u"%1 (%2)"_s;
/// A shortcut in a button's hint: "Обновить (F5)".
const QString kHintWithShortcut = u"%1 (%2)"_s;
const QString kCloseButton = u"Закрыть"_s;
/// What the end of a run reports when something could not be done.
const QString kFeedsFailed = u"Не получено лент: %1 из %2 — %3: %4"_s;
const QString kFeedFailed = u"%1: %2"_s;
const QString kRunEnded = u"Обновление прервано: %1"_s;
/// Feeds left alone because the exchange asked for a pause: not a new failure, so no balloon.
const QString kFeedsWaiting = u"Отложено лент: %1 — %2: сервер просил подождать до %3"_s;
const QString kFeedWaiting = u"%1: сервер просил подождать до %2"_s;
const QString kFailedFeedWaits = u"%1: %2; сервер просил подождать до %3"_s;

constexpr int kClientWidth = 1044;
constexpr int kClientHeight = 642;
constexpr int kMinimumWidth = 600;
constexpr int kMinimumHeight = 400;
constexpr int kStatusPanelWidth = 300;
constexpr int kStatusBarHeight = 20;
constexpr int kSplitterWidth = 5;
constexpr int kDefaultPeriod = 5;
constexpr int kTickMilliseconds = 1000;
constexpr int kRecentPageIndex = 0;
constexpr int kArchivePageIndex = 1;

/// "H:MM:SS" of a remaining time, fractions of a second dropped; nothing below zero.
QString countdown(qint64 remainingMs)
{
    const qint64 seconds = qMax<qint64>(0, remainingMs) / 1000;
    return u"%1:%2:%3"_s.arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

MainWindow::MainWindow(StartupOptions options, QWidget* parent)
    : QMainWindow(parent)
    , m_options(std::move(options))
    , m_panelWidth(settings::keys::kDetailsPanelWidth.defaultValue)
    , m_recentList(new ProjectListModel(store::ProjectSpan::Recent, this))
    , m_archiveList(new ProjectListModel(store::ProjectSpan::Archive, this))
    , m_categories(new CategoryListModel(this))
    , m_autoUpdateTimer(new QTimer(this))
    , m_readTimer(new QTimer(this))
    , m_searchTimer(new QTimer(this))
    , m_updateThread(std::make_unique<harvest::UpdateThread>(&m_state))
{
    if (!m_options.trayAvailable)
        m_options.trayAvailable = [] {
            return QSystemTrayIcon::isSystemTrayAvailable();
        };
    if (!m_options.clock)
        m_options.clock = [] {
            return QDateTime::currentDateTime();
        };
    if (m_options.currentDir.isEmpty())
        m_options.currentDir = QDir::currentPath();

    setObjectName(u"mainWindow"_s);
    setWindowTitle(kCaption);
    setWindowIcon(programIcon());
    resize(kClientWidth, kClientHeight);
    // Half of a small laptop's screen: below it the lists would be slivers. The ribbon scrolls
    // where it has no room for its groups.
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    m_ribbon = new MainRibbon(m_state);
    buildPages();
    auto* central = new QWidget;
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(3);
    centralLayout->addWidget(m_ribbon);
    centralLayout->addWidget(m_splitter, 1);
    setCentralWidget(central);
    buildStatusBar();

    m_tray = new Tray(this);
    m_tray->show();
    m_notifier = new Notifier(m_tray, std::nullopt, this);
    m_projectActions = new ProjectActions(this, m_connection, m_recentGrid, m_archiveGrid);

    m_autoUpdateTimer->setObjectName(u"autoUpdateTimer"_s);
    m_autoUpdateTimer->setInterval(kTickMilliseconds);
    m_readTimer->setObjectName(u"readTimer"_s);
    m_readTimer->setSingleShot(true);
    m_readTimer->setInterval(kReadAfterMs);
    // Keys typed while a search of a large archive runs are taken together when it ends, and
    // searched for once rather than a search each: typing stays smooth at any size.
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(0);
    connectCommands();
    addShortcuts();

    startUp();
}

MainWindow::~MainWindow()
{
    saveSettings();
    // A run in progress stops at its next feed or item; nothing it uses goes before it ends.
    m_updateThread->stopAndWait();
    m_updateThread.reset();
    m_tray->hide();
    m_recentList->close();
    m_archiveList->close();
    m_categories->close();
    m_connection.close();
}

void MainWindow::buildPages()
{
    m_pages = new QTabWidget;
    m_pages->setObjectName(u"pages"_s);
    m_pages->setStyleSheet(activeTabStyle());
    m_pages->setDocumentMode(true);
    m_recentGrid = new ProjectGrid(m_recentList);
    m_recentGrid->setObjectName(u"recentGrid"_s);
    m_archiveGrid = new ProjectGrid(m_archiveList);
    m_archiveGrid->setObjectName(u"archiveGrid"_s);
    m_pages->addTab(m_recentGrid, kRecentPage);
    m_pages->addTab(m_archiveGrid, kArchivePage);

    m_searchEdit = new QLineEdit;
    m_searchEdit->setObjectName(u"searchEdit"_s);
    m_searchEdit->setPlaceholderText(kSearchPlaceholder);
    m_searchEdit->setToolTip(kSearchPlaceholder);
    m_searchEdit->setClearButtonEnabled(true);
    // As narrow as the pages may get: the field never holds the window wide.
    m_searchEdit->setMinimumWidth(0);
    m_searchEdit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    m_details = new ProjectDetailsPanel(m_categories);
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(u"splitter"_s);
    m_splitter->setHandleWidth(kSplitterWidth);
    m_splitter->setChildrenCollapsible(false);
    auto* pages = new QWidget;
    auto* pagesLayout = new QVBoxLayout(pages);
    pagesLayout->setContentsMargins(0, 0, 2, 0); // the splitter's margins
    pagesLayout->setSpacing(3);
    pagesLayout->addWidget(m_searchEdit);
    pagesLayout->addWidget(m_pages);
    auto* panel = new QWidget;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(2, 0, 3, 0);
    panelLayout->addWidget(m_details);
    m_splitter->addWidget(pages);
    m_splitter->addWidget(panel);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
}

void MainWindow::buildStatusBar()
{
    m_statusLabel = new QLabel(kStatusOff);
    m_statusLabel->setObjectName(u"statusLabel"_s);
    m_statusLabel->setFixedWidth(scaled(kStatusPanelWidth));
    statusBar()->setObjectName(u"statusBar"_s);
    statusBar()->setFixedHeight(std::max(scaled(kStatusBarHeight), statusBar()->sizeHint().height()));
    statusBar()->addWidget(m_statusLabel);
    // What went wrong in the last run stays in view until a run goes through.
    m_runProblems = new QLabel;
    m_runProblems->setObjectName(u"runProblems"_s);
    m_runProblems->setTextFormat(Qt::PlainText);
    m_runProblems->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette warning = m_runProblems->palette();
    warning.setColor(QPalette::WindowText, skin::kWarningText);
    m_runProblems->setPalette(warning);
    m_runProblems->hide();
    statusBar()->addWidget(m_runProblems, 1);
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
    connect(m_ribbon->exitButton(), &QToolButton::clicked, this, handle(&MainWindow::exitProgram));
    connect(m_ribbon->newVersionButton(), &QToolButton::clicked, this, handle(&MainWindow::showNewVersion));
    connect(m_ribbon->markAllReadButton(), &QToolButton::clicked, m_projectActions,
            &ProjectActions::markAllRead);

    connect(m_tray, &Tray::openRequested, this, handle(&MainWindow::bringToFront));
    connect(m_tray, &Tray::settingsRequested, this, handle(&MainWindow::showSettings));
    connect(m_tray, &Tray::exitRequested, this, handle(&MainWindow::exitProgram));
    connect(m_tray, &Tray::balloonClicked, this, &MainWindow::onBalloonClicked);

    connect(m_autoUpdateTimer, &QTimer::timeout, this, &MainWindow::onAutoUpdateTick);
    for (ProjectGrid* grid : {m_recentGrid, m_archiveGrid})
        connect(grid, &ProjectGrid::currentRowChanged, this, [this] {
            if (!m_quietDataChange)
                guarded(this, [this] { followCurrentProject(); });
        });
    // The panel always shows the highlighted project of the page in view, so that a note typed
    // after a switch lands on the project it is typed against.
    connect(m_pages, &QTabWidget::currentChanged, this, handle(&MainWindow::followCurrentProject));
    connect(m_updateThread.get(), &harvest::UpdateThread::feedStarted, this, &MainWindow::showRunProgress);
    connect(m_searchEdit, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
    connect(m_searchTimer, &QTimer::timeout, this, handle(&MainWindow::searchProjects));
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, &MainWindow::focusSearch);
    auto* clearSearch = new QShortcut(QKeySequence::Cancel, m_searchEdit);
    clearSearch->setContext(Qt::WidgetShortcut);
    connect(clearSearch, &QShortcut::activated, m_searchEdit, &QLineEdit::clear);
    connect(m_updateThread.get(), &harvest::UpdateThread::runFinished, this, &MainWindow::onRunFinished);
    connect(m_updateThread.get(), &harvest::UpdateThread::versionNoticeStored, this,
            &MainWindow::updateNewVersionNotice);

    connect(m_notifier, &Notifier::openRequested, this,
            [this](qint64 project) { guarded(this, [this, project] { openProject(project); }); });
    connect(m_readTimer, &QTimer::timeout, this, &MainWindow::markViewedProjectRead);
    for (ProjectListModel* list : {m_recentList, m_archiveList})
        connect(list, &ProjectListModel::unreadCountChanged, this, &MainWindow::showUnreadCounts);
    for (ProjectGrid* grid : {m_recentGrid, m_archiveGrid})
        connect(grid, &ProjectGrid::chooseSectionsRequested, this,
                handle(&MainWindow::showSubscriptionSettings));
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
    addShortcut(m_ribbon->exitButton(), QKeySequence(Qt::CTRL | Qt::Key_Q),
                m_ribbon->exitButton()->toolTip());
}

QToolButton* MainWindow::updateButton() const
{
    return m_ribbon->updateButton();
}

QToolButton* MainWindow::autoUpdateButton() const
{
    return m_ribbon->autoUpdateButton();
}

FilterBar* MainWindow::filterBar() const
{
    return m_ribbon->filterBar();
}

QWidget* MainWindow::newVersionEntry() const
{
    return m_ribbon->newVersionEntry();
}

// ---- Start-up and shutdown -------------------------------------------------------------------

void MainWindow::startUp()
{
    // Only one instance runs; a later one ends when its message loop starts.
    if (m_options.instanceGuard && !m_options.instanceGuard())
        requestEnd();

    // Compaction of the file that the connection will open.
    store::compactDatabaseIfWorthIt(QDir(m_options.currentDir).filePath(kDatabaseFileName));

    m_iniFileName = m_options.iniFileName.isEmpty() ? QDir(m_options.programDir).filePath(kIniFileName)
                                                    : m_options.iniFileName;
    // The lists open in the order the user left them in.
    applyListOrders(settings::loadListOrders(settings::IniFile(m_iniFileName)));

    if (!QFileInfo::exists(QDir(m_options.programDir).filePath(kDatabaseFileName))) {
        // The program folder lacks its database.
        m_tray->hide();
        QMessageBox::warning(nullptr, kStartupErrorCaption, kNoDatabaseText);
        m_exitRequested = true;
        requestEnd();
    } else {
        openDatabase();
    }

    // Also after a failed start, so that the shutdown writes back what the file held.
    guarded(this, [this] { loadSettings(); });
}

void MainWindow::openDatabase()
{
    // The connection, from the current directory; it never creates a file.
    try {
        m_connection.close();
        m_connection.open(store::sql::kConnectionDescription, m_options.currentDir);
    } catch (const store::StoreError&) {
        QMessageBox::warning(nullptr, kStartupErrorCaption, kConnectionFailedText);
        m_exitRequested = true;
        requestEnd();
        return;
    }

    // A failure here is shown with its own text and the program goes on.
    guarded(this, [this] {
        m_schemaVersion = store::upgradeSchema(m_connection.database());
        openList(m_recentList, m_recentGrid);
        m_categories->close(); // follows the current recent project from here on
        openList(m_archiveList, m_archiveGrid);
        showSubscriptionState();
    });

    m_pages->setCurrentIndex(kRecentPageIndex);
    m_autoUpdateTimer->setInterval(kTickMilliseconds);
    setAutoUpdateTimerEnabled(autoUpdateToggleDown());
    m_state.setLastUpdateTime(m_options.clock());
    m_exitRequested = false;
}

void MainWindow::loadSettings()
{
    const settings::IniFile ini(m_iniFileName);
    m_state.setVersionNotice(settings::loadVersionNotice(ini));

    // No place saved yet (the first start): the window opens in the middle of the screen.
    constexpr int kNoPlace = std::numeric_limits<int>::min();
    const settings::WindowPlacement placement =
        settings::loadWindowPlacement(ini, QPoint(kNoPlace, kNoPlace));
    if (placement.maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        QRect frame(placement.left, placement.top, placement.width, placement.height);
        // A place on a screen that is gone (a second monitor) would leave the window unreachable.
        const bool placed = placement.left != kNoPlace && placement.top != kNoPlace;
        bool onScreen = false;
        for (const QScreen* screen : QGuiApplication::screens())
            onScreen = onScreen || (placed && screen->availableGeometry().intersects(frame));
        if (!onScreen && QGuiApplication::primaryScreen())
            frame.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        move(frame.topLeft());
        resize(frame.size());
    }
    m_panelWidth = placement.panelWidth;
    applyPanelWidth();

    m_state.setSavedFilter(settings::loadSavedFilter(ini));
    filterBar()->showSavedFilter();
    updateNewVersionNotice();
}

void MainWindow::saveSettings()
{
    guarded(nullptr, [this] { saveDescription(); });

    // The window's bounds as they are, or as they last were while it is hidden.
    settings::WindowPlacement placement;
    placement.maximized = windowState().testFlag(Qt::WindowMaximized);
    placement.left = x();
    placement.top = y();
    placement.width = width();
    placement.height = height();
    placement.panelWidth = detailsPanelWidth();
    guarded(nullptr, [&] {
        settings::IniFile ini(m_iniFileName);
        settings::saveMainWindow(ini, m_state.savedFilter(), m_state.versionNotice().lastCheck, placement,
                                 listOrders());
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
        restartReadTimer();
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
    restartReadTimer(); // back from the tray
    if (!m_everShown) {
        m_everShown = true;
        applyPanelWidth();
    }
}

void MainWindow::applyPanelWidth()
{
    const int total = m_splitter->width() - m_splitter->handleWidth();
    if (m_everShown && total > 0)
        m_splitter->setSizes({qMax(1, total - m_panelWidth), m_panelWidth});
}

int MainWindow::detailsPanelWidth() const
{
    return m_everShown ? m_splitter->sizes().value(1, m_panelWidth) : m_panelWidth;
}

// ---- Ribbon, dialogs and tray ----------------------------------------------------------------

void MainWindow::setDialogs(QDialog* settings, QDialog* about, QDialog* newVersion)
{
    m_settingsDialog = settings;
    m_aboutDialog = about;
    m_newVersionDialog = newVersion;
}

void MainWindow::setPeriodSource(std::function<int()> source)
{
    m_periodSource = std::move(source);
}

void MainWindow::setAutoUpdateOkAction(std::function<void()> action)
{
    m_autoUpdateOkAction = std::move(action);
}

void MainWindow::updateNewVersionNotice()
{
    newVersionEntry()->setVisible(m_state.versionNotice().number != settings::kRunningVersion);
}

void MainWindow::showModal(QDialog* dialog)
{
    if (dialog)
        dialog->exec();
}

void MainWindow::showSettings()
{
    showModal(m_settingsDialog);
    showSubscriptionState();
}

void MainWindow::showSubscriptionSettings()
{
    showSettingsPage(SettingsDialog::Page::Subscriptions);
}

void MainWindow::showSettingsPage(SettingsDialog::Page page)
{
    if (auto* settings = qobject_cast<SettingsDialog*>(m_settingsDialog.data()))
        settings->showPage(page);
    showSettings();
}

void MainWindow::showSubscriptionState()
{
    const bool none = m_connection.isOpen() && !store::hasSubscriptions(m_connection.database());
    m_recentGrid->setNoSubscriptions(none);
    m_archiveGrid->setNoSubscriptions(none);
}

bool MainWindow::checkSubscriptions()
{
    // Without a connection the run itself says what is wrong.
    if (!m_connection.isOpen() || store::hasSubscriptions(m_connection.database()))
        return true;
    showSubscriptionState();
    QMessageBox box(QMessageBox::Information, kCaption, ProjectGrid::kNoSubscriptions, QMessageBox::NoButton,
                    this);
    QPushButton* choose = box.addButton(ProjectGrid::kChooseSections, QMessageBox::AcceptRole);
    box.setEscapeButton(box.addButton(kCloseButton, QMessageBox::RejectRole));
    box.setDefaultButton(choose);
    box.exec();
    if (box.clickedButton() == choose)
        showSubscriptionSettings();
    return false;
}

void MainWindow::showAbout()
{
    showModal(m_aboutDialog);
}

void MainWindow::showNewVersion()
{
    showModal(m_newVersionDialog);
}

void MainWindow::exitProgram()
{
    m_exitRequested = true;
    close();
}

void MainWindow::showAtStart()
{
    // In the tray from the start, when there is a tray to come back from.
    if (m_options.startHidden && canHide())
        return;
    show();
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
    refreshStaleLists();
    for (const int page : {kRecentPageIndex, kArchivePageIndex}) {
        ProjectListModel* list = page == kRecentPageIndex ? m_recentList : m_archiveList;
        ProjectGrid* grid = page == kRecentPageIndex ? m_recentGrid : m_archiveGrid;
        const int row = id < 0 ? -1 : list->rowOfId(id);
        if (row < 0)
            continue;
        m_pages->setCurrentIndex(page);
        grid->view()->setCurrentRow(row);
        grid->view()->setFocus();
        return;
    }
}

// ---- Auto-update -----------------------------------------------------------------------------

bool MainWindow::autoUpdateToggleDown() const
{
    return autoUpdateButton()->isChecked();
}

void MainWindow::setAutoUpdateToggleDown(bool down)
{
    autoUpdateButton()->setChecked(down);
}

void MainWindow::setAutoUpdateTimerEnabled(bool enabled)
{
    if (!enabled)
        m_autoUpdateTimer->stop();
    else if (!m_autoUpdateTimer->isActive())
        m_autoUpdateTimer->start();
    m_tray->setNextUpdate(nextUpdate());
}

QDateTime MainWindow::nextUpdate() const
{
    return autoUpdateTimerEnabled() ? m_state.lastUpdateTime().addSecs(qint64(period()) * 60) : QDateTime();
}

bool MainWindow::autoUpdateTimerEnabled() const
{
    return m_autoUpdateTimer->isActive();
}

void MainWindow::showAutoUpdateOff()
{
    setStatusText(kStatusOff);
}

void MainWindow::setStatusText(const QString& text)
{
    m_statusShowsRun = false;
    m_statusLabel->setText(text);
}

QString MainWindow::statusText() const
{
    return m_statusLabel->text();
}

int MainWindow::period() const
{
    return m_periodSource ? m_periodSource() : kDefaultPeriod;
}

QString MainWindow::databasePath() const
{
    return m_connection.isOpen() ? m_connection.filePath()
                                 : QDir(m_options.currentDir).absoluteFilePath(kDatabaseFileName);
}

void MainWindow::startUpdateRun()
{
    setAutoUpdateTimerEnabled(false);
    updateButton()->setEnabled(false);
    m_updateThread->start(harvest::RunConfig{databasePath(), m_iniFileName});
    setStatusText(kStatusRunning);
    m_statusShowsRun = true;
}

void MainWindow::showRunProgress(const harvest::FeedReport& feed)
{
    const QString progress = kStatusProgress.arg(feed.index).arg(feed.total);
    // The status bar follows the run until something else is written there (auto-update switched
    // off or on meanwhile); the tray's hint always does.
    if (m_statusShowsRun)
        m_statusLabel->setText(progress);
    m_tray->showRunProgress(progress);
}

void MainWindow::updateNow()
{
    if (!checkSubscriptions())
        return;
    setAutoUpdateTimerEnabled(false);
    m_tray->showBalloon(Tray::Balloon::Updating, kBalloonUpdating);
    startUpdateRun();
}

void MainWindow::toggleAutoUpdate()
{
    if (m_autoUpdateOkAction) {
        m_autoUpdateOkAction();
    } else {
        settings::IniFile ini(m_iniFileName);
        settings::saveAutoUpdate(ini, {period(), autoUpdateToggleDown()});
    }
    setAutoUpdateTimerEnabled(autoUpdateToggleDown());
    if (autoUpdateTimerEnabled())
        m_state.setLastUpdateTime(m_options.clock());
    else
        showAutoUpdateOff();
}

void MainWindow::onRunFinished(const harvest::RunSummary& summary)
{
    m_listsStale = true;
    setAutoUpdateTimerEnabled(true);
    m_state.setLastUpdateTime(m_options.clock());
    updateButton()->setEnabled(true);
    m_tray->showRunProgress({});
    if (m_statusShowsRun)
        m_statusLabel->setText(kStatusRunning); // until the next tick, as at the run's start
    const QString problems = showRunProblems(summary);
    if (summary.newProjects > 0) {
        // The news goes out whatever the headlines; without them it says the count alone.
        QList<store::ProjectHeadline> named;
        if (m_connection.isOpen()) {
            try {
                named = store::readProjectHeadlines(m_connection.database(),
                                                    summary.newProjectIds.mid(0, Notifier::kNamedProjects));
            } catch (const store::StoreError& error) {
                qCWarning(log) << "new projects' titles not read:" << error.message();
            }
        }
        m_notifier->announceNewProjects(summary.newProjects, summary.newProjectIds.value(0, -1), named,
                                        problems);
    } else if (!problems.isEmpty()) {
        m_tray->showBalloon(Tray::Balloon::Problems, problems);
    }
}

QString MainWindow::showRunProblems(const harvest::RunSummary& summary)
{
    // The end of a wait the exchange asked for: the time alone when it is today.
    const QDate today = m_options.clock().date();
    const auto waitEnd = [today](const QDateTime& moment) {
        const QDateTime local = moment.toLocalTime();
        return local.toString(local.date() == today ? u"HH:mm"_s : u"dd.MM.yyyy HH:mm"_s);
    };
    QStringList problems;
    QStringList details;
    if (!summary.failedFeeds.isEmpty()) {
        const harvest::FeedReport& first = summary.failedFeeds.first();
        problems << kFeedsFailed.arg(summary.failedFeeds.size())
                        .arg(summary.subscriptions)
                        .arg(first.name, first.error);
        for (const harvest::FeedReport& failed : summary.failedFeeds)
            details << (failed.waitUntil.isValid()
                            ? kFailedFeedWaits.arg(failed.name, failed.error, waitEnd(failed.waitUntil))
                            : kFeedFailed.arg(failed.name, failed.error));
    }
    if (!summary.error.isEmpty()) {
        problems << kRunEnded.arg(summary.error);
        details << problems.last();
    }
    // Feeds that wait are in the status bar for as long as they wait, but in no balloon: they
    // were reported when the exchange asked for the pause.
    QStringList shown = problems;
    if (!summary.deferredFeeds.isEmpty()) {
        const harvest::FeedReport& first = summary.deferredFeeds.first();
        shown << kFeedsWaiting.arg(summary.deferredFeeds.size()).arg(first.name, waitEnd(first.waitUntil));
        for (const harvest::FeedReport& waiting : summary.deferredFeeds)
            details << kFeedWaiting.arg(waiting.name, waitEnd(waiting.waitUntil));
    }
    m_runProblems->setText(shown.join(u"; "_s));
    m_runProblems->setToolTip(details.join(u'\n'));
    m_runProblems->setVisible(!shown.isEmpty());
    return problems.join(u'\n');
}

void MainWindow::onAutoUpdateTick()
{
    // An error box opened by a tick runs its own loop: the ticks meanwhile wait for it.
    if (m_inTick)
        return;
    const QScopedValueRollback inTick(m_inTick, true);
    guarded(this, [this] {
        refreshStaleLists();
        const QDateTime due = m_state.lastUpdateTime().addSecs(qint64(period()) * 60);
        const qint64 remaining = m_options.clock().msecsTo(due);
        setStatusText(kStatusCountdownPrefix + countdown(remaining));
        m_tray->setNextUpdate(due);
        if (remaining < 1000)
            startUpdateRun();
    });
}

void MainWindow::refreshStaleLists()
{
    if (!m_listsStale)
        return;
    m_listsStale = false;
    // A search goes on finding what the run brought.
    const auto matches = searchMatches();
    reopenList(m_recentList, m_recentGrid, matches);
    reopenList(m_archiveList, m_archiveGrid, matches);
}

// ---- Lists and details -----------------------------------------------------------------------

void MainWindow::openList(ProjectListModel* list, ProjectGrid* grid)
{
    {
        const QScopedValueRollback quiet(m_quietDataChange, true);
        list->open(m_connection.database(), m_options.clock());
        grid->view()->setCurrentRow(0);
    }
    followCurrentProject();
}

void MainWindow::reopenList(ProjectListModel* list, ProjectGrid* grid,
                            const std::shared_ptr<const std::vector<qint64>>& matches)
{
    const store::ProjectRow* current = list->project(grid->view()->currentRow());
    const QString guid = current ? current->guid : QString();
    {
        const QScopedValueRollback quiet(m_quietDataChange, true);
        list->close();
        list->setMatches(matches);
        if (!m_connection.isOpen())
            throw store::StoreError(kConnectionFailedText);
        list->open(m_connection.database(), m_options.clock());
        const int row = list->rowOfGuid(guid);
        grid->view()->setCurrentRow(row < 0 ? 0 : row);
    }
    followCurrentProject();
}

std::shared_ptr<const std::vector<qint64>> MainWindow::searchMatches() const
{
    const QString expression = store::searchExpression(m_searchEdit->text());
    if (expression.isEmpty() || !m_connection.isOpen())
        return nullptr;
    return std::make_shared<const std::vector<qint64>>(
        store::findProjects(m_connection.database(), expression));
}

void MainWindow::searchProjects()
{
    const auto matches = searchMatches();
    bool currentChanged = false;
    for (const auto& [list, grid] : {std::pair{m_recentList, m_recentGrid}, {m_archiveList, m_archiveGrid}}) {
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
    // The details panel follows only when its project is gone from the page in view.
    if (currentChanged)
        followCurrentProject();
}

void MainWindow::focusSearch()
{
    m_searchEdit->setFocus(Qt::ShortcutFocusReason);
    m_searchEdit->selectAll();
}

void MainWindow::applyListOrders(const settings::ListOrders& orders)
{
    for (const auto& [grid, order] :
         {std::pair{m_recentGrid, orders.recent}, {m_archiveGrid, orders.archive}})
        grid->view()->sortByColumn(order.column, order.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

settings::ListOrders MainWindow::listOrders() const
{
    const auto order = [](const ProjectListModel* list) {
        return settings::ListOrder{list->sortColumn(), list->sortOrder() == Qt::DescendingOrder};
    };
    return {order(m_recentList), order(m_archiveList)};
}

void MainWindow::followCurrentProject()
{
    const int page = m_pages->currentIndex();
    if (page == kRecentPageIndex && m_recentList->isOpen())
        showProject(m_recentList, m_recentGrid);
    if (page == kArchivePageIndex && m_archiveList->isOpen())
        showProject(m_archiveList, m_archiveGrid);
    restartReadTimer();
}

void MainWindow::restartReadTimer()
{
    m_readTimer->start();
}

void MainWindow::markViewedProjectRead()
{
    // Seen means on screen: never while the window is hidden in the tray, minimised or behind
    // another one.
    if (!isVisible() || isMinimized() || !isActiveWindow())
        return;
    const bool recent = m_pages->currentIndex() == kRecentPageIndex;
    ProjectListModel* list = recent ? m_recentList : m_archiveList;
    ProjectGrid* grid = recent ? m_recentGrid : m_archiveGrid;
    if (!list->isOpen())
        return;
    try {
        list->setUnread(grid->view()->currentRow(), false);
    } catch (const store::StoreError& error) {
        // It stays new until it is seen again; no message box for what the user didn't ask for.
        qCWarning(log) << "project not marked read:" << error.message();
    }
}

void MainWindow::showUnreadCounts()
{
    const auto caption = [](const QString& page, int unread) {
        return unread > 0 ? kPageWithUnread.arg(page).arg(unread) : page;
    };
    m_pages->setTabText(kRecentPageIndex, caption(kRecentPage, m_recentList->unreadCount()));
    m_pages->setTabText(kArchivePageIndex, caption(kArchivePage, m_archiveList->unreadCount()));
    m_tray->setUnreadCount(m_recentList->unreadCount() + m_archiveList->unreadCount());
}

void MainWindow::showProject(ProjectListModel* list, ProjectGrid* grid)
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
    const store::ProjectDetails details = store::readProjectDetails(m_connection.database(), row.id);
    m_details->showProject(row.id, row.title, row.budget, details.link, details.description,
                           details.descriptionEdited);
    m_categories->open(details.categories);
}

void MainWindow::saveDescription()
{
    if (!m_details->descriptionEdited() || m_details->projectId() < 0 || !m_connection.isOpen())
        return;
    store::saveUserDescription(m_connection.database(), m_details->projectId(), m_details->description());
    m_details->setDescriptionSaved();
}

} // namespace kestrova::ui
