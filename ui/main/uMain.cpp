/*
 * Builds and runs the main window. The constructor lays out the ribbon, two project-list pages
 * beside a details panel, the status bar and the tray, and routes every control through guarded.
 * It then runs FormCreate, the numbered start-up steps: single instance, compaction, the settings
 * path, the database check, the connection, the schema and lists, the timer and the settings. A
 * one-second timer drives auto-update: each tick writes the countdown from the shared state's last
 * update time and calls RunUpdate once less than a second remains. The update thread's runFinished
 * rearms the timer and reports problems in the status bar and a balloon. On shutdown, settings are
 * saved first, and the update thread stops before the lists and the connection close.
 */
#include "ui/main/uMain.h"

#include "harvest/UpdateThread.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "store/Compaction.h"
#include "store/ProjectDetails.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "ui/ErrorReport.h"
#include "ui/main/CategoryListModel.h"
#include "ui/main/FilterBar.h"
#include "ui/main/GridView.h"
#include "ui/main/ImageBtn.h"
#include "ui/main/ProjectDetails.h"
#include "ui/main/ProjectGrid.h"
#include "ui/main/ProjectListModel.h"
#include "ui/main/Ribbon.h"
#include "ui/main/RibbonGroup.h"
#include "ui/main/Skin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrova::ui {

const QString TfMain::kCaption = QStringLiteral("Kestrova");
const QString TfMain::kStartupErrorCaption = QStringLiteral("Ошибка запуска программы \"Kestrova\"");
const QString TfMain::kNoDatabaseText =
    QStringLiteral("Не найден файл базы данных. Попробуйте переустановить программу.");
const QString TfMain::kConnectionFailedText = QStringLiteral("Ошибка подключения к базе данных");
const QString TfMain::kStatusOff = QStringLiteral("Автообновление: отключено");
// Besides being shown, this text marks a started run. The next tick that finds the panel still
// reading it reloads both lists before the countdown replaces it.
const QString TfMain::kStatusRunning = QStringLiteral("Автообновление: идет обновление");
const QString TfMain::kStatusCountdownPrefix = QStringLiteral("Автообновление: ");
const QString TfMain::kBalloonTitle = QStringLiteral("Kestrova");
const QString TfMain::kBalloonUpdating = QStringLiteral("Обновление проектов...");
const QString TfMain::kBalloonLoadedPrefix = QStringLiteral("Загружено ");
const QString TfMain::kBalloonLoadedSuffix = QStringLiteral(" новых проектов.");

namespace {

const QString kDatabaseFileName = QStringLiteral("db.mdb");
const QString kIniFileName = QStringLiteral("Kestrova.ini");
// Only a balloon whose text starts with this word, the new-projects one, opens the window when
// clicked. The updating balloon and balloons with problems only do not.
const QString kBalloonClickable = QStringLiteral("Загружено");

const QString kGroupUpdate = QStringLiteral("Обновление");
const QString kGroupFilter = QStringLiteral("Фильтр");
const QString kGroupTools = QStringLiteral("Инструменты");
const QString kUpdateCaption = QStringLiteral("Обновить");
const QString kAutoUpdateCaption = QStringLiteral("Автообновление");
const QString kSettingsCaption = QStringLiteral("Настройки");
// Its caption and hint end with a line break.
const QString kAboutCaption = QStringLiteral("О программе\n");
const QString kExitCaption = QStringLiteral("Выход");
const QString kNewVersionNotice = QStringLiteral("Доступна новая версия программы");
const QString kNewVersionButton = QStringLiteral("Подробнее...");
const QString kNewVersionHint = QStringLiteral("Подробнее");
const QString kRecentPage = QStringLiteral("Недавние");
const QString kArchivePage = QStringLiteral("Архив");
const QString kTrayOpen = QStringLiteral("Открыть");
/// What the end of a run reports when something could not be done.
const QString kFeedsFailed = QStringLiteral("Не получено лент: %1 из %2 — %3: %4");
const QString kFeedFailed = QStringLiteral("%1: %2");
const QString kRunEnded = QStringLiteral("Обновление прервано: %1");

/// A warm yellow that stays readable on the dark status bar.
const QColor kWarningText(255, 204, 102);

constexpr int kClientWidth = 1044;
constexpr int kClientHeight = 642;
constexpr int kStatusPanelWidth = 300;
constexpr int kStatusBarHeight = 20;
constexpr int kSplitterWidth = 5;
// Minutes between automatic runs when no period source is set; TimerAutoUpdateTimer multiplies the
// period by 60 seconds.
constexpr int kDefaultPeriod = 5;
constexpr int kBalloonMilliseconds = 10000;
constexpr int kTickMilliseconds = 1000;
// Match the order in which the constructor adds the tabs; dsProjectsDataChange picks the list by
// these indices.
constexpr int kRecentPageIndex = 0;
constexpr int kArchivePageIndex = 1;

/// The active tab: bold, on a gradient from orange to the button face.
const QString kPageStyle = QStringLiteral(
    "QTabBar::tab { min-width: 75px; padding: 4px 8px; }"
    "QTabBar::tab:selected { font-weight: bold; color: white;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(204,102,0), stop:1 palette(button)); }");

/// "H:MM:SS" of a remaining time, fractions of a second dropped; nothing below zero.
QString countdown(qint64 remainingMs)
{
    // −500 ms clamps to 0 and reads "0:00:00"; 59 999 ms reads "0:00:59".
    const qint64 seconds = qMax<qint64>(0, remainingMs) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TfMain::TfMain(StartupOptions options, QWidget* parent)
    : QMainWindow(parent)
    , m_options(std::move(options))
    , m_panelWidth(settings::keys::kDetailsPanelWidth.defaultValue)
    , m_balloonText(kBalloonUpdating)
    , qProjects(new ProjectListModel(ProjectListModel::Span::Recent, this))
    , qProjects_arc(new ProjectListModel(ProjectListModel::Span::Archive, this))
    , qProjectCat(new CategoryListModel(this))
    , TimerAutoUpdate(new QTimer(this))
    , m_thUpdate(std::make_unique<harvest::UpdateThread>(&m_state))
{
    // Unset hooks get their defaults here, so the rest of the class calls trayAvailable and clock
    // without checking them.
    if (!m_options.trayAvailable)
        m_options.trayAvailable = [] {
            return QSystemTrayIcon::isSystemTrayAvailable();
        };
    if (!m_options.clock)
        m_options.clock = [] {
            return QDateTime::currentDateTime();
        };
    // An empty current directory falls back to the process's own, where the database is compacted
    // and opened.
    if (m_options.currentDir.isEmpty())
        m_options.currentDir = QDir::currentPath();

    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(kCaption);
    setWindowIcon(programIcon());
    setFont(tahoma(11));
    // The default size; loadSettings moves and resizes the window afterwards from the settings
    // file.
    resize(kClientWidth, kClientHeight);

    buildRibbon();

    AdvPageControl1 = new QTabWidget;
    AdvPageControl1->setObjectName(QStringLiteral("AdvPageControl1"));
    AdvPageControl1->setStyleSheet(kPageStyle);
    AdvPageControl1->setDocumentMode(true);
    cxGrid1 = new ProjectGrid(qProjects);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid3 = new ProjectGrid(qProjects_arc);
    cxGrid3->setObjectName(QStringLiteral("cxGrid3"));
    AdvPageControl1->addTab(cxGrid1, kRecentPage);
    AdvPageControl1->addTab(cxGrid3, kArchivePage);

    // The panel lists the categories model, which bindDetails reopens for each current project.
    PanelProjectInfo = new ProjectDetails(qProjectCat);
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(kSplitterWidth);
    Splitter1->setChildrenCollapsible(false);
    auto* pages = new QWidget;
    auto* pagesLayout = new QVBoxLayout(pages);
    pagesLayout->setContentsMargins(0, 0, 2, 0); // the splitter's margins
    pagesLayout->addWidget(AdvPageControl1);
    auto* panel = new QWidget;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(2, 0, 3, 0);
    panelLayout->addWidget(PanelProjectInfo);
    Splitter1->addWidget(pages);
    Splitter1->addWidget(panel);
    // Extra width goes to the pages. The panel keeps its width, which applyPanelWidth sets from
    // the settings once the window is shown.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);

    auto* central = new QWidget;
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(3);
    centralLayout->addWidget(dxRibbon1);
    centralLayout->addWidget(Splitter1, 1);
    setCentralWidget(central);

    m_statusPanel = new QLabel(kStatusOff);
    m_statusPanel->setObjectName(QStringLiteral("dxStatusBar1Panel1"));
    m_statusPanel->setFixedWidth(kStatusPanelWidth);
    statusBar()->setObjectName(QStringLiteral("dxStatusBar1"));
    statusBar()->setFixedHeight(kStatusBarHeight);
    statusBar()->addWidget(m_statusPanel);
    // What went wrong in the last run stays in view until a run goes through.
    m_runProblems = new QLabel;
    m_runProblems->setObjectName(QStringLiteral("runProblems"));
    // Plain text, so feed names and error messages are shown as they are and never read as markup.
    m_runProblems->setTextFormat(Qt::PlainText);
    // An ignored horizontal policy lets a long report be cut, rather than widening the status bar
    // or the window.
    m_runProblems->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette warning = m_runProblems->palette();
    warning.setColor(QPalette::WindowText, kWarningText);
    m_runProblems->setPalette(warning);
    m_runProblems->hide();
    statusBar()->addWidget(m_runProblems, 1);

    buildTray();

    TimerAutoUpdate->setObjectName(QStringLiteral("TimerAutoUpdate"));
    TimerAutoUpdate->setInterval(kTickMilliseconds);
    connect(TimerAutoUpdate, &QTimer::timeout, this, &TfMain::TimerAutoUpdateTimer);

    // Row changes made by openList and reopenList are muted through m_quietDataChange. Those
    // methods bind the panel once themselves when they are done.
    for (ProjectGrid* grid : {cxGrid1, cxGrid3})
        connect(grid, &ProjectGrid::currentRowChanged, this, [this] {
            if (!m_quietDataChange)
                guarded(this, [this] { dsProjectsDataChange(); });
        });
    // The panel always shows the highlighted project of the page in view, so that a note typed
    // after a switch lands on the project it is typed against.
    connect(AdvPageControl1, &QTabWidget::currentChanged, this,
            [this] { guarded(this, [this] { dsProjectsDataChange(); }); });
    // thUpdateRunFinished rearms the timer and reports the run; a newly stored version notice
    // updates the ribbon's notice.
    connect(m_thUpdate.get(), &harvest::UpdateThread::runFinished, this, &TfMain::thUpdateRunFinished);
    connect(m_thUpdate.get(), &harvest::UpdateThread::versionNoticeStored, this,
            [this] { updateNewVersionNotice(); });

    // Runs last, once every widget it touches exists; it may already ask the program to end.
    FormCreate();
}

TfMain::~TfMain()
{
    // Settings are saved before anything closes, while the connection can still take an edited
    // description.
    FormDestroy();
    // A run in progress stops at its next feed or item; nothing it uses goes before it ends.
    m_thUpdate->stopAndWait();
    m_thUpdate.reset();
    if (TrayIcon)
        TrayIcon->hide();
    // The models close before the connection they read through.
    qProjects->close();
    qProjects_arc->close();
    qProjectCat->close();
    m_connection.close();
}

void TfMain::buildRibbon()
{
    dxRibbon1 = new Ribbon;
    RibbonGroup* update = dxRibbon1->addGroup(kGroupUpdate);
    btnUpdate = update->addLargeButton(QStringLiteral("btnUpdate"), kUpdateCaption, imageBtn(4));
    btnUpdate->setFixedWidth(75);
    btnAutoUpdate = update->addLargeButton(QStringLiteral("btnAutoUpdate"), kAutoUpdateCaption, imageBtn(7));
    // The toggle's checked state is the auto-update switch; FormCreate, btnAutoUpdateClick and
    // autoUpdateToggleDown all read it.
    btnAutoUpdate->setCheckable(true);
    connect(btnUpdate, &QToolButton::clicked, this, [this] { guarded(this, [this] { btnUpdateClick(); }); });
    connect(btnAutoUpdate, &QToolButton::clicked, this,
            [this] { guarded(this, [this] { btnAutoUpdateClick(); }); });

    m_filterGroup = dxRibbon1->addGroup(kGroupFilter);
    // The filter bar works on the same shared state that the update thread was given.
    m_filterBar = new FilterBar(m_state);
    m_filterBar->setObjectName(QStringLiteral("filterBar"));
    m_filterGroup->addWidget(m_filterBar);

    RibbonGroup* tools = dxRibbon1->addGroup(kGroupTools);
    btnSettings = tools->addLargeButton(QStringLiteral("btnSettings"), kSettingsCaption, imageBtn(5));
    btnAbout = tools->addLargeButton(QStringLiteral("btnAbout"), kAboutCaption, imageBtn(3));
    btnExit = tools->addLargeButton(QStringLiteral("btnExit"), kExitCaption, imageBtn(1));
    connect(btnSettings, &QToolButton::clicked, this,
            [this] { guarded(this, [this] { btnSettingsClick(); }); });
    connect(btnAbout, &QToolButton::clicked, this, [this] { guarded(this, [this] { btnAboutClick(); }); });
    connect(btnExit, &QToolButton::clicked, this, [this] { guarded(this, [this] { btnExitClick(); }); });

    // The new-version notice at the right end, shown while a newer release is known.
    m_newVersionEntry = new QWidget;
    m_newVersionEntry->setObjectName(QStringLiteral("newVersionEntry"));
    auto* notice = new QWidget(m_newVersionEntry);
    auto* image = new QLabel(notice);
    image->setPixmap(imageBtn(8).pixmap(32, 32));
    dxBarStatic1 = new QLabel(kNewVersionNotice, notice);
    dxBarStatic1->setObjectName(QStringLiteral("dxBarStatic1"));
    dxBarStatic1->setToolTip(kNewVersionNotice);
    dxBarStatic1->setFont(tahoma(11, true));
    // Two lines, so the notice leaves the groups their room.
    dxBarStatic1->setWordWrap(true);
    // Half the width the notice needs on one line, plus a margin, so it wraps onto about two
    // lines.
    dxBarStatic1->setFixedWidth(QFontMetrics(dxBarStatic1->font()).horizontalAdvance(kNewVersionNotice) / 2 +
                                24);
    auto* noticeLayout = new QHBoxLayout(notice);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLayout->addWidget(image);
    noticeLayout->addWidget(dxBarStatic1);
    btnNewVersion = new QToolButton(m_newVersionEntry);
    btnNewVersion->setObjectName(QStringLiteral("btnNewVersion"));
    btnNewVersion->setText(kNewVersionButton);
    btnNewVersion->setToolTip(kNewVersionHint);
    connect(btnNewVersion, &QToolButton::clicked, this,
            [this] { guarded(this, [this] { btnNewVersionClick(); }); });
    auto* entryLayout = new QVBoxLayout(m_newVersionEntry);
    entryLayout->setContentsMargins(6, 6, 6, 6);
    entryLayout->addWidget(notice);
    entryLayout->addWidget(btnNewVersion, 0, Qt::AlignHCenter);
    entryLayout->addStretch(1);
    // Hidden until updateNewVersionNotice finds a stored version other than the running one.
    m_newVersionEntry->hide();
    dxRibbon1->addTrailingWidget(m_newVersionEntry);
}

void TfMain::buildTray()
{
    TrayMenu = new QMenu(this);
    TrayMenu->setObjectName(QStringLiteral("TrayMenu"));
    QAction* open = TrayMenu->addAction(imageBtn(0), kTrayOpen);
    open->setObjectName(QStringLiteral("miTrayOpen"));
    QFont bold = open->font();
    bold.setBold(true);
    open->setFont(bold);
    TrayMenu->setDefaultAction(open);
    TrayMenu->addSeparator();
    QAction* settingsItem = TrayMenu->addAction(imageBtn(5), kSettingsCaption);
    settingsItem->setObjectName(QStringLiteral("miTraySettings"));
    TrayMenu->addSeparator();
    QAction* exitItem = TrayMenu->addAction(imageBtn(1), kExitCaption);
    exitItem->setObjectName(QStringLiteral("miTrayExit"));
    connect(open, &QAction::triggered, this, [this] { guarded(this, [this] { miTrayOpenClick(); }); });
    connect(settingsItem, &QAction::triggered, this,
            [this] { guarded(this, [this] { btnSettingsClick(); }); });
    connect(exitItem, &QAction::triggered, this, [this] { guarded(this, [this] { btnExitClick(); }); });

    TrayIcon = new QSystemTrayIcon(programIcon(), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setToolTip(kBalloonTitle);
    TrayIcon->setContextMenu(TrayMenu);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Desktops differ: some trays report a single click only.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            guarded(this, [this] { miTrayOpenClick(); });
    });
    connect(TrayIcon, &QSystemTrayIcon::messageClicked, this,
            [this] { guarded(this, [this] { TrayIconBalloonClick(); }); });
    // Shown at once. FormCreate hides it again when the program folder has no database, which also
    // keeps canHide false.
    TrayIcon->show();
}

// ---- Start-up and shutdown -------------------------------------------------------------------

void TfMain::FormCreate()
{
    // 1. Only one instance runs; a later one ends when its message loop starts.
    if (m_options.instanceGuard && !m_options.instanceGuard())
        requestEnd();

    // 2. Compaction of the file that the connection will open.
    store::compactDatabase(QDir(m_options.currentDir).filePath(kDatabaseFileName));

    // 3.
    m_iniFileName = m_options.iniFileName.isEmpty() ? QDir(m_options.programDir).filePath(kIniFileName)
                                                    : m_options.iniFileName;

    // Existence is checked in the program folder, while compaction and the connection use the
    // current directory; the two can differ.
    if (!QFileInfo::exists(QDir(m_options.programDir).filePath(kDatabaseFileName))) {
        // 4. The program folder lacks its database.
        TrayIcon->hide();
        QMessageBox::warning(nullptr, kStartupErrorCaption, kNoDatabaseText);
        m_exitRequested = true;
        requestEnd();
    } else {
        openDatabase();
    }

    // 11. Also after a failed start, so that the shutdown writes back what the file held.
    guarded(this, [this] { loadSettings(); });
}

void TfMain::openDatabase()
{
    // 5. The connection, from the current directory; it never creates a file.
    try {
        m_connection.close();
        m_connection.open(store::sql::kConnectionDescription, m_options.currentDir);
    } catch (const store::StoreError&) {
        // Only a StoreError is caught here; it ends start-up just as a missing database does.
        QMessageBox::warning(nullptr, kStartupErrorCaption, kConnectionFailedText);
        m_exitRequested = true;
        requestEnd();
        return;
    }

    // 6, 7. A failure here is shown with its own text and the program goes on.
    guarded(this, [this] {
        // Inside guarded, a failed schema upgrade or list read shows its error but does not stop
        // start-up. A list that did not open stays closed, and dsProjectsDataChange skips it.
        m_dbVersion = store::upgradeSchema(m_connection.database());
        openList(qProjects, cxGrid1);
        qProjectCat->close(); // follows the current recent project from here on
        openList(qProjects_arc, cxGrid3);
    });

    // 8 - 10.
    AdvPageControl1->setCurrentIndex(kRecentPageIndex);
    TimerAutoUpdate->setInterval(kTickMilliseconds);
    setAutoUpdateTimerEnabled(btnAutoUpdate->isChecked());
    // The countdown starts now, so the first automatic run comes one full period after start-up,
    // for example 5 minutes with the default period.
    m_state.setLastUpdateTime(m_options.clock());
    m_exitRequested = false;
}

void TfMain::loadSettings()
{
    const settings::IniFile ini(m_iniFileName);
    m_state.setVersionNotice(settings::loadVersionNotice(ini));

    const settings::WindowPlacement placement = settings::loadWindowPlacement(ini, pos());
    if (placement.maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        QRect frame(placement.left, placement.top, placement.width, placement.height);
        // A place on a screen that is gone (a second monitor) would leave the window unreachable.
        bool onScreen = false;
        for (const QScreen* screen : QGuiApplication::screens())
            onScreen = onScreen || screen->availableGeometry().intersects(frame);
        if (!onScreen && QGuiApplication::primaryScreen())
            frame.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        move(frame.topLeft());
        resize(frame.size());
    }
    // Kept in m_panelWidth as well, because applyPanelWidth does nothing until the window has been
    // shown.
    m_panelWidth = placement.panelWidth;
    applyPanelWidth();

    m_state.setSavedFilter(settings::loadSavedFilter(ini));
    m_filterBar->showSavedFilter();
    updateNewVersionNotice();
}

void TfMain::FormDestroy()
{
    saveSettings();
}

void TfMain::saveSettings()
{
    // The description and the settings file are guarded separately, so a failed description save
    // still lets the placement and filter be written.
    guarded(nullptr, [this] { saveDescription(); });

    // The window's bounds as they are, or as they last were while it is hidden.
    settings::WindowPlacement placement;
    placement.maximized = windowState().testFlag(Qt::WindowMaximized);
    placement.left = x();
    placement.top = y();
    placement.width = width();
    placement.height = height();
    // Before the first show this is the width read from the settings, not the splitter's.
    placement.panelWidth = panelProjectInfoWidth();
    guarded(nullptr, [&] {
        settings::IniFile ini(m_iniFileName);
        settings::saveMainWindow(ini, m_state.savedFilter(), m_state.versionNotice().lastCheck, placement);
    });
}

void TfMain::requestEnd()
{
    m_endRequested = true;
    // Takes effect in the running message loop; before it runs, the program block ends it.
    QCoreApplication::quit();
}

bool TfMain::canHide() const
{
    // Both must hold: the icon is visible (it is hidden when the database is missing) and the
    // desktop has a tray.
    return TrayIcon->isVisible() && m_options.trayAvailable();
}

void TfMain::closeEvent(QCloseEvent* event)
{
    // A close that is not an exit hides the window into the tray when it can. btnExitClick, the
    // tray's Exit item and start-up failures set m_exitRequested first, so their close goes
    // through.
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
    // Every accepted close ends the program.
    requestEnd();
}

void TfMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The hide is queued, so it runs after this event has been handled rather than inside it.
    if (event->type() == QEvent::WindowStateChange && windowState().testFlag(Qt::WindowMinimized) &&
        canHide()) {
        // Minimising hides the window (and its taskbar entry); the tray brings it back. The
        // minimised state is cleared only once it is shown again: changing the state of a
        // hidden window would map it behind the toolkit's back.
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
    }
}

void TfMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The splitter has its real width only once the window is shown. The stored width is applied
    // at the first show only; later shows keep what the user dragged.
    if (!m_everShown) {
        m_everShown = true;
        applyPanelWidth();
    }
}

void TfMain::applyPanelWidth()
{
    const int total = Splitter1->width() - Splitter1->handleWidth();
    // A splitter 1000 px wide with a 5 px handle and a 300 px panel gives the pages 695 px. The
    // pages never get less than 1 px.
    if (m_everShown && total > 0)
        Splitter1->setSizes({qMax(1, total - m_panelWidth), m_panelWidth});
}

int TfMain::panelProjectInfoWidth() const
{
    // value(1, ...) falls back to the stored width when the splitter reports no second size.
    return m_everShown ? Splitter1->sizes().value(1, m_panelWidth) : m_panelWidth;
}

// ---- Ribbon, dialogs and tray ----------------------------------------------------------------

void TfMain::setDialogs(QDialog* settings, QDialog* about, QDialog* newVersion)
{
    // A dialog that is not set (null) makes its button do nothing, since showModal skips it.
    m_settingsDialog = settings;
    m_aboutDialog = about;
    m_newVersionDialog = newVersion;
}

void TfMain::setPeriodSource(std::function<int()> source)
{
    // Without a source the period is kDefaultPeriod minutes.
    m_periodSource = std::move(source);
}

void TfMain::setAutoUpdateOkAction(std::function<void()> action)
{
    // When set, it replaces the write of the period and toggle to the settings file in
    // btnAutoUpdateClick.
    m_autoUpdateOkAction = std::move(action);
}

void TfMain::updateNewVersionNotice()
{
    // Any stored version number other than the running one shows the notice. This also runs
    // whenever the update thread stores a new notice.
    m_newVersionEntry->setVisible(m_state.versionNotice().number != settings::kRunningVersion);
}

void TfMain::showModal(QDialog* dialog)
{
    if (dialog)
        dialog->exec();
}

void TfMain::btnSettingsClick()
{
    showModal(m_settingsDialog);
}

void TfMain::btnAboutClick()
{
    showModal(m_aboutDialog);
}

void TfMain::btnNewVersionClick()
{
    showModal(m_newVersionDialog);
}

void TfMain::btnExitClick()
{
    // Set before close() so that closeEvent ends the program instead of hiding into the tray.
    m_exitRequested = true;
    close();
}

void TfMain::miTrayOpenClick()
{
    show();
    // The minimised state is cleared only now that the window is shown again (see changeEvent).
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TfMain::TrayIconBalloonClick()
{
    // m_balloonText starts as the updating text, so a click before any balloon has been shown
    // opens nothing.
    if (m_balloonText.startsWith(kBalloonClickable))
        miTrayOpenClick();
}

void TfMain::showBalloon(const QString& text)
{
    // Stored before showing, so a later click is matched against the most recent balloon.
    m_balloonText = text;
    TrayIcon->showMessage(kBalloonTitle, text, QSystemTrayIcon::Information, kBalloonMilliseconds);
    emit balloonShown(text);
}

// ---- Auto-update -----------------------------------------------------------------------------

bool TfMain::autoUpdateToggleDown() const
{
    return btnAutoUpdate->isChecked();
}

void TfMain::setAutoUpdateToggleDown(bool down)
{
    btnAutoUpdate->setChecked(down);
}

void TfMain::setAutoUpdateTimerEnabled(bool enabled)
{
    // A running timer is left alone rather than restarted, which would push its next tick back.
    if (!enabled)
        TimerAutoUpdate->stop();
    else if (!TimerAutoUpdate->isActive())
        TimerAutoUpdate->start();
}

bool TfMain::autoUpdateTimerEnabled() const
{
    return TimerAutoUpdate->isActive();
}

void TfMain::setStatusText(const QString& text)
{
    m_statusPanel->setText(text);
}

QString TfMain::statusText() const
{
    return m_statusPanel->text();
}

int TfMain::period() const
{
    return m_periodSource ? m_periodSource() : kDefaultPeriod;
}

QString TfMain::databasePath() const
{
    // The open connection's own file when there is one; otherwise db.mdb in the current directory,
    // where start-up compacts it.
    return m_connection.isOpen() ? m_connection.filePath()
                                 : QDir(m_options.currentDir).absoluteFilePath(kDatabaseFileName);
}

void TfMain::RunUpdate()
{
    // The timer stops and the button is disabled for the length of the run; thUpdateRunFinished
    // turns both back on.
    setAutoUpdateTimerEnabled(false);
    btnUpdate->setEnabled(false);
    m_thUpdate->start(harvest::RunConfig{databasePath(), m_iniFileName});
    // Marks the run for the next tick (see kStatusRunning).
    setStatusText(kStatusRunning);
}

void TfMain::btnUpdateClick()
{
    setAutoUpdateTimerEnabled(false);
    showBalloon(kBalloonUpdating);
    RunUpdate();
}

void TfMain::btnAutoUpdateClick()
{
    if (m_autoUpdateOkAction) {
        m_autoUpdateOkAction();
    } else {
        settings::IniFile ini(m_iniFileName);
        settings::saveAutoUpdate(ini, {period(), autoUpdateToggleDown()});
    }
    // When auto-update turns on, the countdown starts again from now. When it turns off, the panel
    // says so at once, because no tick will come to overwrite it.
    setAutoUpdateTimerEnabled(autoUpdateToggleDown());
    if (autoUpdateTimerEnabled())
        m_state.setLastUpdateTime(m_options.clock());
    else
        setStatusText(kStatusOff);
}

void TfMain::thUpdateRunFinished(const harvest::RunSummary& summary)
{
    setAutoUpdateTimerEnabled(true);
    // The next automatic run is due one full period after this run ended.
    m_state.setLastUpdateTime(m_options.clock());
    btnUpdate->setEnabled(true);
    const QString problems = showRunProblems(summary);
    QStringList balloon;
    // For example, 3 new projects and one failed feed give two lines: "Загружено 3 новых
    // проектов." and the failure line. With neither, no balloon is shown.
    if (summary.newProjects > 0)
        balloon << kBalloonLoadedPrefix + QString::number(summary.newProjects) + kBalloonLoadedSuffix;
    if (!problems.isEmpty())
        balloon << problems;
    if (!balloon.isEmpty())
        showBalloon(balloon.join(u'\n'));
}

QString TfMain::showRunProblems(const harvest::RunSummary& summary)
{
    QStringList problems;
    QStringList details;
    if (!summary.failedFeeds.isEmpty()) {
        const harvest::FeedReport& first = summary.failedFeeds.first();
        // With 2 of 12 feeds failed, the first named A with error E, this reads "Не получено лент:
        // 2 из 12 — A: E". The tooltip lists every failed feed on its own line.
        problems << kFeedsFailed.arg(summary.failedFeeds.size())
                        .arg(summary.subscriptions)
                        .arg(first.name, first.error);
        for (const harvest::FeedReport& failed : summary.failedFeeds)
            details << kFeedFailed.arg(failed.name, failed.error);
    }
    if (!summary.error.isEmpty()) {
        problems << kRunEnded.arg(summary.error);
        // The run's error also becomes the last line of the tooltip.
        details << problems.last();
    }
    const QString text = problems.join(u'\n');
    // The status bar shows the problems on one line joined by "; ". The returned text, used in the
    // balloon, keeps one problem per line.
    m_runProblems->setText(problems.join(QStringLiteral("; ")));
    m_runProblems->setToolTip(details.join(u'\n'));
    // A run with nothing wrong hides the label, which clears the previous run's report.
    m_runProblems->setVisible(!text.isEmpty());
    return text;
}

void TfMain::TimerAutoUpdateTimer()
{
    // An error box opened by a tick runs its own loop: the ticks meanwhile wait for it.
    if (m_inTick)
        return;
    // Reset to false when this tick returns.
    const QScopedValueRollback inTick(m_inTick, true);
    guarded(this, [this] {
        // Holds on the first tick after RunUpdate, because the countdown below replaces the text;
        // the lists are reloaded once to show what the run stored.
        if (statusText() == kStatusRunning) {
            reopenList(qProjects, cxGrid1);
            reopenList(qProjects_arc, cxGrid3);
        }
        // For example, a last update at 12:00:00 and a 5-minute period give a due time of
        // 12:05:00. At 12:04:59.2 the remaining time is 800 ms, the panel shows "0:00:00", and the
        // run starts.
        const QDateTime due = m_state.lastUpdateTime().addSecs(qint64(period()) * 60);
        const qint64 remaining = m_options.clock().msecsTo(due);
        setStatusText(kStatusCountdownPrefix + countdown(remaining));
        // Less than a second rather than at zero, because the panel already reads 0:00:00 for
        // anything below 1000 ms.
        if (remaining < 1000)
            RunUpdate();
    });
}

// ---- Lists and details -----------------------------------------------------------------------

void TfMain::openList(ProjectListModel* list, ProjectGrid* grid)
{
    {
        // Muted so that opening the list does not bind the panel midway; it is bound once the row
        // is set.
        const QScopedValueRollback quiet(m_quietDataChange, true);
        list->open(m_connection.database(), m_options.clock());
        grid->view()->setCurrentRow(0);
    }
    dsProjectsDataChange();
}

void TfMain::reopenList(ProjectListModel* list, ProjectGrid* grid)
{
    // The current project is remembered by guid, because row numbers shift when new projects
    // arrive.
    const ProjectRow* current = list->project(grid->view()->currentRow());
    const QString guid = current ? current->guid : QString();
    {
        const QScopedValueRollback quiet(m_quietDataChange, true);
        list->close();
        // A closed connection throws, and the caller's guarded shows the error; the list stays
        // closed.
        if (!m_connection.isOpen())
            throw store::StoreError(kConnectionFailedText);
        list->open(m_connection.database(), m_options.clock());
        const int row = list->rowOfGuid(guid);
        // When the guid is not found, the first row becomes current.
        grid->view()->setCurrentRow(row < 0 ? 0 : row);
    }
    dsProjectsDataChange();
}

void TfMain::dsProjectsDataChange()
{
    // It follows the active page, whichever list reported.
    const int page = AdvPageControl1->currentIndex();
    // A list that failed to open leaves the panel as it is.
    if (page == kRecentPageIndex && qProjects->isOpen())
        bindDetails(qProjects, cxGrid1);
    if (page == kArchivePageIndex && qProjects_arc->isOpen())
        bindDetails(qProjects_arc, cxGrid3);
}

void TfMain::bindDetails(ProjectListModel* list, ProjectGrid* grid)
{
    // Leaving a project writes what the user typed into its description.
    saveDescription();

    const ProjectRow* current = list->project(grid->view()->currentRow());
    if (!current) {
        // With no current row, the panel is cleared and the category list closed.
        PanelProjectInfo->showNoProject();
        qProjectCat->close();
        return;
    }
    const ProjectRow row = *current;
    const store::ProjectDetails details = store::readProjectDetails(m_connection.database(), row.id);
    PanelProjectInfo->showProject(row.id, row.title, row.budget, details.link, details.description);
    qProjectCat->open(details.categories);
}

void TfMain::saveDescription()
{
    // Nothing is written unless the text was edited, a non-negative project id is shown and the
    // connection is open.
    if (!PanelProjectInfo->descriptionEdited() || PanelProjectInfo->projectId() < 0 || !m_connection.isOpen())
        return;
    store::saveUserDescription(m_connection.database(), PanelProjectInfo->projectId(),
                               PanelProjectInfo->description());
    // Marked as saved, so the same text is not written again when the panel moves on.
    PanelProjectInfo->setDescriptionSaved();
}

} // namespace kestrova::ui
