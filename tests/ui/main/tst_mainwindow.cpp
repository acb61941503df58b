#include "harvest/UpdateThread.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFeeds.h"
#include "tests/ui/LayoutCheck.h"
#include "ui/Translations.h"
#include "ui/main/CategoryListModel.h"
#include "ui/main/MainRibbon.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/main/ProjectGrid.h"
#include "ui/main/ProjectListModel.h"
#include "ui/widgets/GridView.h"
#include "ui/widgets/LinkEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <sys/stat.h>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

const QString kDateFormat = store::sql::kDateTimeFormat;

struct Box
{
    QString caption;
    QString text;
    QMessageBox::Icon icon;
};

/// Answers every message box that opens (with OK) and remembers what it said.
class MessageBoxes : public QObject
{
public:
    MessageBoxes()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box && box->isVisible()) {
                    seen.append({box->windowTitle(), box->text(), box->icon()});
                    box->done(QMessageBox::Ok);
                }
            }
        });
        m_timer.start(10);
    }
    QList<Box> seen;

private:
    QTimer m_timer;
};

/// Records the addresses the desktop was asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

/// Types `text` as fast as a user can: the keys arrive together, then the event loop takes what
/// they started (a search).
void typeText(QWidget* widget, const QString& text)
{
    // QTest::keyClicks can't send Cyrillic: one key event per character.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
    QCoreApplication::processEvents();
}

/// One tick of the auto-update countdown, as the window's timer gives it.
void tick(kestrova::ui::MainWindow* window)
{
    QMetaObject::invokeMethod(window, "onAutoUpdateTick", Qt::DirectConnection);
}

void clickRow(ui::ProjectGrid* grid, int row)
{
    ui::GridView* view = grid->view();
    const QRect rect = view->visualRect(view->model()->index(row, ui::ProjectListModel::TitleColumn));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

QString currentGuid(ui::MainWindow* window, ui::ProjectGrid* grid)
{
    Q_UNUSED(window);
    const store::ProjectRow* row = grid->model()->project(grid->view()->currentRow());
    return row ? row->guid : QString();
}

/// The guids a list shows, in its order.
QStringList shownGuids(const ui::ProjectListModel* list)
{
    QStringList guids;
    for (int row = 0; row < list->rowCount(); ++row)
        guids << list->project(row)->guid;
    return guids;
}

void clickHeader(ui::ProjectGrid* grid, int column)
{
    QHeaderView* header = grid->view()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_program;
    QString m_current;
    QDateTime m_now;
    bool m_tray = true;
    bool m_firstInstance = true;
    std::unique_ptr<store::Connection> m_db;
    std::unique_ptr<ui::MainWindow> m_window;

    QString iniPath() const { return m_program->filePath(u"Kestrova.ini"_s); }
    QSqlDatabase db() const { return m_db->database(); }

    qint64 addProject(const QString& guid, const QDateTime& created, int budget = 0, const QString& cy = {},
                      const QString& title = {}, const QString& description = {})
    {
        QSqlQuery insert = store::prepare(db(), store::sql::kInsertProject);
        insert.bindValue(u":title"_s, title.isNull() ? QString(u"Проект "_s + guid) : title);
        insert.bindValue(u":link"_s, QString(u"https://freelance.example/projects/"_s + guid));
        insert.bindValue(u":description"_s,
                         description.isNull() ? QString(u"Описание "_s + guid) : description);
        insert.bindValue(u":guid"_s, guid);
        insert.bindValue(u":DateCreate"_s, created.toString(kDateFormat));
        insert.bindValue(u":Budget"_s, budget);
        insert.bindValue(u":Cy"_s, cy);
        store::exec(insert);
        return insert.lastInsertId().toLongLong();
    }

    void linkCategory(qint64 project, const QString& name)
    {
        QSqlQuery link = store::prepare(
            db(),
            u"INSERT INTO project_cat (project, category) SELECT :project, id FROM category WHERE name = :name"_s);
        link.bindValue(u":project"_s, project);
        link.bindValue(u":name"_s, name);
        store::exec(link);
    }

    /// A subscription whose feed no server answers: "Обновить" has something to read.
    void subscribeUnreachable()
    {
        QSqlQuery subscribe = store::prepare(db(), store::sql::kInsertSubscription);
        subscribe.bindValue(u":cat"_s, 2);
        subscribe.bindValue(u":subcat"_s, 0);
        subscribe.bindValue(u":name"_s, u"Дизайн • Весь раздел"_s);
        store::exec(subscribe);
    }

    QString storedDescription(const QString& guid)
    {
        QSqlQuery query = store::prepare(db(), u"SELECT description FROM projects WHERE guid = :guid"_s);
        query.bindValue(u":guid"_s, guid);
        store::exec(query);
        return query.next() ? query.value(0).toString() : QString();
    }

    ui::MainWindow* start()
    {
        ui::StartupOptions options;
        options.programDir = m_program->path();
        options.currentDir = m_current;
        options.trayAvailable = [this] {
            return m_tray;
        };
        options.clock = [this] {
            return m_now;
        };
        options.instanceGuard = [this] {
            return m_firstInstance;
        };
        m_window = std::make_unique<ui::MainWindow>(options);
        return m_window.get();
    }

    ui::MainWindow* startShown()
    {
        start()->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        return m_window.get();
    }

    QByteArray iniBytes() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    /// Lets a run started by the window end and its duties reach the window.
    bool waitForRunEnd()
    {
        QSignalSpy finished(m_window->updateThread(), &harvest::UpdateThread::runFinished);
        return m_window->updateButton()->isEnabled() || finished.wait(10000);
    }

private slots:
    void init()
    {
        m_program = std::make_unique<QTemporaryDir>();
        QVERIFY(m_program->isValid());
        m_current = m_program->path();
        m_now = QDateTime::currentDateTime();
        m_tray = true;
        m_firstInstance = true;
        test::makeDatabase(m_program->path());
        m_db = std::make_unique<store::Connection>();
        m_db->openFile(m_program->filePath(u"db.mdb"_s));
        // Runs started here ask no version server (already asked today) and reach no exchange.
        settings::IniFile ini(iniPath());
        settings::write(ini, settings::keys::kLastVersionCheck, QDate::currentDate());
        settings::write(ini, settings::keys::kExchangeHost, u"127.0.0.1:9"_s);
        settings::write(ini, settings::keys::kVersionHost, u"127.0.0.1:9"_s);
    }

    void cleanup()
    {
        m_window.reset();
        m_db.reset();
        m_program.reset();
    }

    // ---- Start-up and shutdown -----------------------------------------------------------

    void startupFailures_data()
    {
        QTest::addColumn<bool>("databaseInProgramFolder");
        QTest::addColumn<bool>("databaseInCurrentDirectory");
        QTest::addColumn<bool>("firstInstance");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("trayVisible");
        QTest::addColumn<bool>("exitRequested");
        QTest::newRow("no database in the program folder")
            << false << true << true << ui::MainWindow::kNoDatabaseText << false << true;
        QTest::newRow("no database in the current directory")
            << true << false << true << ui::MainWindow::kConnectionFailedText << true << true;
        QTest::newRow("another instance runs") << true << true << false << QString() << true << false;
    }

    void startupFailures()
    {
        QFETCH(bool, databaseInProgramFolder);
        QFETCH(bool, databaseInCurrentDirectory);
        QFETCH(bool, firstInstance);
        QFETCH(QString, message);
        QFETCH(bool, trayVisible);
        QFETCH(bool, exitRequested);

        m_db.reset();
        QTemporaryDir current;
        m_current = current.path();
        if (databaseInCurrentDirectory)
            test::makeDatabase(m_current);
        if (!databaseInProgramFolder)
            QVERIFY(QFile::remove(m_program->filePath(u"db.mdb"_s)));
        m_firstInstance = firstInstance;
        {
            settings::IniFile ini(iniPath());
            settings::write(ini, settings::keys::kKeywords, u"php;дизайн"_s);
            settings::write(ini, settings::keys::kWindowLeft, 10);
            settings::write(ini, settings::keys::kWindowTop, 20);
            settings::write(ini, settings::keys::kWindowWidth, 700);
            settings::write(ini, settings::keys::kWindowHeight, 500);
            settings::write(ini, settings::keys::kDetailsPanelWidth, 300);
        }

        MessageBoxes boxes;
        ui::MainWindow* window = start();

        QCOMPARE(boxes.seen.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(boxes.seen[0].caption, u"Ошибка запуска программы \"Kestrova\""_s);
            QCOMPARE(boxes.seen[0].text, message);
            QCOMPARE(boxes.seen[0].icon, QMessageBox::Warning);
        }
        QVERIFY(window->endRequested());
        QCOMPARE(window->exitRequested(), exitRequested);
        QCOMPARE(window->tray()->icon()->isVisible(), trayVisible);
        QCOMPARE(window->sharedState().savedFilter().keywords, u"php;дизайн"_s);

        // The end writes back what start-up read, and no database file appears.
        m_window.reset();
        const settings::IniFile ini(iniPath());
        QCOMPARE(settings::read(ini, settings::keys::kKeywords), u"php;дизайн"_s);
        QCOMPARE(settings::read(ini, settings::keys::kWindowLeft), 10);
        QCOMPARE(settings::read(ini, settings::keys::kWindowTop), 20);
        QCOMPARE(settings::read(ini, settings::keys::kWindowWidth), 700);
        QCOMPARE(settings::read(ini, settings::keys::kWindowHeight), 500);
        QCOMPARE(settings::read(ini, settings::keys::kDetailsPanelWidth), 300);
        QCOMPARE(QFile::exists(m_program->filePath(u"db.mdb"_s)), databaseInProgramFolder);
        QCOMPARE(QFile::exists(QDir(m_current).filePath(u"db.mdb"_s)), databaseInCurrentDirectory);
    }

    void startUpCompactsOnlyWhatGivesBackSpace_data()
    {
        QTest::addColumn<int>("kept"); // projects kept of 200 stored
        QTest::addColumn<bool>("compacted");
        QTest::newRow("nothing to reclaim") << 200 << false;
        QTest::newRow("most of it free") << 20 << true;
    }

    void startUpCompactsOnlyWhatGivesBackSpace()
    {
        QFETCH(int, kept);
        QFETCH(bool, compacted);
        for (int i = 0; i < 200; ++i)
            addProject(u"p%1"_s.arg(i), m_now.addDays(-3));
        QSqlQuery remove = store::prepare(db(), u"DELETE FROM projects WHERE id > :kept"_s);
        remove.bindValue(u":kept"_s, kept);
        store::exec(remove);
        m_db.reset(); // no connection of another instance stands in the way
        const QString path = m_program->filePath(u"db.mdb"_s);
        const auto inode = [&path] {
            struct stat info = {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
        };
        const ino_t before = inode();

        ui::MainWindow* window = start();
        QCOMPARE(inode() != before, compacted);
        QCOMPARE(window->archiveList()->rowCount(), kept);
    }

    void failedUpgradeIsShownAndTheSettingsSurvive()
    {
        store::exec(db(), u"DROP TABLE projects"_s);
        {
            settings::IniFile ini(iniPath());
            settings::write(ini, settings::keys::kBudgetBegin, 150);
            settings::write(ini, settings::keys::kCurrency, u"Руб"_s);
        }
        MessageBoxes boxes;
        ui::MainWindow* window = start();

        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QVERIFY2(boxes.seen[0].text.contains(u"projects"_s), qPrintable(boxes.seen[0].text));
        QVERIFY(!window->endRequested());
        QVERIFY(!window->recentList()->isOpen());

        m_window.reset();
        const settings::IniFile ini(iniPath());
        QCOMPARE(settings::read(ini, settings::keys::kBudgetBegin), 150);
        QCOMPARE(settings::read(ini, settings::keys::kCurrency), u"Руб"_s);
    }

    void settingsPlaceTheWindow_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("placed"); // Left and Top saved
        QTest::newRow("bounds") << false << true;
        QTest::newRow("maximized") << true << true;
        QTest::newRow("first start: in the middle") << false << false;
    }

    void settingsPlaceTheWindow()
    {
        QFETCH(bool, maximized);
        QFETCH(bool, placed);
        {
            settings::IniFile ini(iniPath());
            settings::write(ini, settings::keys::kWindowMaximized, maximized);
            if (placed) {
                settings::write(ini, settings::keys::kWindowLeft, 50);
                settings::write(ini, settings::keys::kWindowTop, 60);
            }
            settings::write(ini, settings::keys::kWindowWidth, 640);
            settings::write(ini, settings::keys::kWindowHeight, 480);
            settings::write(ini, settings::keys::kDetailsPanelWidth, 250);
        }
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        QCOMPARE(window->isMaximized(), maximized);
        if (!maximized) {
            const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
            QCOMPARE(window->pos(), placed ? QPoint(50, 60) : middle - QPoint(320, 240) + QPoint(1, 1));
            QCOMPARE(window->size(), QSize(640, 480));
        }
        QCOMPARE(window->detailsPanelWidth(), 250);
    }

    void closingAndMinimising_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("minimise");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("ends");
        QTest::newRow("close hides into the tray") << true << false << false << false;
        QTest::newRow("minimise hides into the tray") << true << true << false << false;
        QTest::newRow("close without a tray ends") << false << false << false << true;
        QTest::newRow("minimise without a tray minimises") << false << true << true << false;
    }

    void closingAndMinimising()
    {
        QFETCH(bool, tray);
        QFETCH(bool, minimise);
        QFETCH(bool, visible);
        QFETCH(bool, ends);
        m_tray = tray;
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        const QByteArray settingsBefore = iniBytes();

        if (minimise)
            window->setWindowState(Qt::WindowMinimized);
        else
            window->close();

        QTRY_COMPARE(window->isVisible(), visible);
        QCOMPARE(window->exitRequested(), ends);
        QCOMPARE(window->endRequested(), ends);
        if (minimise && !tray)
            QVERIFY(window->isMinimized());
        QCOMPARE(iniBytes(), settingsBefore); // hiding writes nothing

        if (tray) {
            // The tray brings it back, not minimised.
            window->bringToFront();
            QVERIFY(window->isVisible());
            QVERIFY(!window->isMinimized());
        }
    }

    void exitWritesTheWindowPlacement_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("fromTray");
        QTest::newRow("normal window, ribbon exit") << false << false;
        QTest::newRow("maximized window, tray exit while hidden") << true << true;
    }

    void exitWritesTheWindowPlacement()
    {
        QFETCH(bool, maximized);
        QFETCH(bool, fromTray);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        if (maximized) {
            window->showMaximized();
            QTRY_VERIFY(window->isMaximized());
        } else {
            window->move(30, 40);
            window->resize(720, 520);
        }
        QTest::qWait(20);
        auto* splitter = window->findChild<QSplitter*>(u"splitter"_s);
        QVERIFY(splitter);
        const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
        splitter->setSizes({total - 290, 290});
        const QRect bounds = window->geometry();
        const QPoint position = window->pos();
        QCOMPARE(window->detailsPanelWidth(), 290);

        if (fromTray) {
            window->close(); // hides
            QTRY_VERIFY(!window->isVisible());
            window->tray()->menu()->findChild<QAction*>(u"trayExit"_s)->trigger();
        } else {
            window->findChild<QToolButton*>(u"exitButton"_s)->click();
        }
        QVERIFY(window->exitRequested());
        QVERIFY(window->endRequested());
        m_window.reset();

        const settings::IniFile ini(iniPath());
        QCOMPARE(settings::read(ini, settings::keys::kWindowMaximized), maximized);
        QCOMPARE(settings::read(ini, settings::keys::kWindowLeft), position.x());
        QCOMPARE(settings::read(ini, settings::keys::kWindowTop), position.y());
        QCOMPARE(settings::read(ini, settings::keys::kWindowWidth), bounds.width());
        QCOMPARE(settings::read(ini, settings::keys::kWindowHeight), bounds.height());
        QCOMPARE(settings::read(ini, settings::keys::kDetailsPanelWidth), 290);
        QCOMPARE(settings::read(ini, settings::keys::kLastVersionCheck), QDate::currentDate());
    }

    void failedSettingsWriteAtExitIsShownAndTheEndGoesOn()
    {
        ui::StartupOptions options;
        options.programDir = m_program->path();
        options.currentDir = m_current;
        options.iniFileName = m_program->filePath(u"missing/Kestrova.ini"_s);
        options.trayAvailable = [] {
            return true;
        };
        addProject(u"A"_s, m_now);
        m_window = std::make_unique<ui::MainWindow>(options);
        m_window->details()->descriptionMemo()->setFocus();
        typeText(m_window->details()->descriptionMemo(), u"!"_s);
        m_window->exitProgram();

        MessageBoxes boxes;
        m_window.reset();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QVERIFY2(boxes.seen[0].text.startsWith(u"Unable to write to "_s), qPrintable(boxes.seen[0].text));
        QCOMPARE(storedDescription(u"A"_s), u"!Описание A"_s); // the rest of the end still happened
    }

    // ---- Lists and details ---------------------------------------------------------------

    void detailsFollowTheActivePage()
    {
        const qint64 a = addProject(u"A"_s, m_now.addSecs(-3600), 1000, u"руб."_s);
        linkCategory(a, u"Разработка сайтов"_s);
        linkCategory(a, u"Веб-программирование"_s);
        addProject(u"B"_s, m_now.addSecs(-7200));
        addProject(u"C"_s, m_now.addDays(-3), 300, u"USD"_s);
        addProject(u"D"_s, m_now.addDays(-4), 0, u"USD"_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        ui::ProjectDetailsPanel* details = window->details();
        auto shows = [details](const QString& guid) {
            return details->titleLabel()->text() == u"Проект "_s + guid;
        };

        QCOMPARE(window->pages()->currentIndex(), 0);
        QVERIFY(shows(u"A"_s));
        QCOMPARE(details->linkEdit()->text(), u"https://freelance.example/projects/A"_s);
        QCOMPARE(details->descriptionMemo()->toPlainText(), u"Описание A"_s);
        QCOMPARE(details->budgetLabel()->text(), u"1000 руб."_s);
        QCOMPARE(window->categoryList()->names(),
                 (QStringList{u"Разработка сайтов"_s, u"Разработка сайтов / Веб-программирование"_s}));

        // The panel follows the highlighted project of the page in view.
        window->pages()->setCurrentIndex(1);
        QCOMPARE(currentGuid(window, window->archiveGrid()), u"C"_s);
        QVERIFY(shows(u"C"_s));
        QCOMPARE(details->budgetLabel()->text(), u"300 USD"_s);
        QCOMPARE(details->linkEdit()->text(), u"https://freelance.example/projects/C"_s);
        QCOMPARE(window->categoryList()->rowCount(), 0);

        clickRow(window->archiveGrid(), 1);
        QVERIFY(shows(u"D"_s));
        QCOMPARE(details->budgetLabel()->text(), u"0 USD"_s);
        QVERIFY(!details->budgetLabel()->isHidden());

        window->pages()->setCurrentIndex(0);
        QVERIFY(shows(u"A"_s));
        QCOMPARE(window->categoryList()->rowCount(), 2);
        clickRow(window->recentGrid(), 1);
        QVERIFY(shows(u"B"_s));
        QVERIFY(details->budgetLabel()->isHidden());
    }

    void noteTypedBeforeAPageSwitchStaysWithItsProject()
    {
        addProject(u"R"_s, m_now.addSecs(-60));
        addProject(u"A"_s, m_now.addDays(-3));
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        QPlainTextEdit* memo = window->details()->descriptionMemo();
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        typeText(memo, u" — позвонить"_s);

        window->pages()->setCurrentIndex(1);
        QCOMPARE(window->details()->titleLabel()->text(), u"Проект A"_s);
        QCOMPARE(memo->toPlainText(), u"Описание A"_s);
        QCOMPARE(storedDescription(u"R"_s), u"Описание R — позвонить"_s);
        QCOMPARE(storedDescription(u"A"_s), u"Описание A"_s);

        // A note typed now belongs to the archive's project.
        memo->moveCursor(QTextCursor::End);
        typeText(memo, u"!"_s);
        window->pages()->setCurrentIndex(0);
        QCOMPARE(memo->toPlainText(), u"Описание R — позвонить"_s);
        QCOMPARE(storedDescription(u"A"_s), u"Описание A!"_s);
    }

    void noteSurvivesAnUpdateRun_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("recent") << 0;
        QTest::newRow("archive") << 1;
    }

    void noteSurvivesAnUpdateRun()
    {
        // A real run against the HTTPS test server refreshes the project the user wrote a note in.
        QFETCH(int, page);
        test::HttpsTestServer server;
        QVERIFY(server.listen());
        settings::IniFile ini(iniPath());
        settings::write(ini, settings::keys::kExchangeHost, server.host());
        settings::write(ini, settings::keys::kCaFile, test::HttpsTestServer::caFile());
        QSqlQuery subscribe = store::prepare(db(), store::sql::kInsertSubscription);
        subscribe.bindValue(u":cat"_s, 1);
        subscribe.bindValue(u":subcat"_s, 0);
        subscribe.bindValue(u":name"_s, u"Разработка сайтов • Весь раздел"_s);
        store::exec(subscribe);
        const QDateTime published = page == 0 ? m_now.addSecs(-3600) : m_now.addDays(-5);
        addProject(u"N"_s, published);
        test::Item item{"N"};
        item.title = "Новый заголовок";
        item.description = "Описание от биржи";
        item.pubDate = published.toUTC().toString(u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s).toLatin1();
        server.setResponse(test::feedTarget(1, 0), test::TestResponse::ok(test::rss({item})));

        ui::MainWindow* window = startShown();
        QVERIFY(window);
        window->pages()->setCurrentIndex(page);
        QCOMPARE(window->details()->titleLabel()->text(), u"Проект N"_s);
        QPlainTextEdit* memo = window->details()->descriptionMemo();
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        typeText(memo, u" — моя заметка"_s);

        window->updateButton()->click();
        QVERIFY(waitForRunEnd());
        QCOMPARE(server.hits(test::feedTarget(1, 0)), 1);
        tick(window); // the refresh after the run
        QCOMPARE(window->details()->titleLabel()->text(), u"Новый заголовок"_s);
        QCOMPARE(memo->toPlainText(), u"Описание N — моя заметка"_s);
        QCOMPARE(storedDescription(u"N"_s), u"Описание N — моя заметка"_s);

        // And at the next run too, when the note was written already.
        window->updateButton()->click();
        QVERIFY(waitForRunEnd());
        tick(window);
        QCOMPARE(storedDescription(u"N"_s), u"Описание N — моя заметка"_s);
        QVERIFY(window->runProblemsLabel()->isHidden());
    }

    void budgetLabel_data()
    {
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("cy");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("labelShown");
        QTest::newRow("no budget") << 0 << QString() << u"0 "_s << false;
        QTest::newRow("zero with a currency") << 0 << u"USD"_s << u"0 USD"_s << true;
        QTest::newRow("amount") << 1500 << u"руб."_s << u"1500 руб."_s << true;
    }

    void budgetLabel()
    {
        QFETCH(int, budget);
        QFETCH(QString, cy);
        QFETCH(QString, column);
        QFETCH(bool, labelShown);
        addProject(u"P"_s, m_now, budget, cy);
        ui::MainWindow* window = start();
        const QModelIndex cell = window->recentList()->index(0, ui::ProjectListModel::BudgetColumn);
        QCOMPARE(cell.data().toString(), column);
        QCOMPARE(!window->details()->budgetLabel()->isHidden(), labelShown);
    }

    void footerCountsAndEmptyGridSaysSo()
    {
        for (int i = 0; i < 3; ++i)
            addProject(u"R%1"_s.arg(i), m_now.addSecs(-i * 60));
        // Exactly two days old is still recent.
        addProject(u"edge"_s, m_now.addDays(-2));
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        QCOMPARE(window->recentGrid()->footerText(), u"Всего: 4"_s);
        QCOMPARE(window->archiveGrid()->footerText(), u"Всего: 0"_s);

        window->pages()->setCurrentIndex(1);
        ui::GridView* empty = window->archiveGrid()->view();
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(ui::GridView::kEmptyText, u"<Список пуст>"_s);
        const QImage image = empty->viewport()->grab().toImage();
        const QColor base = empty->palette().color(QPalette::Base);
        int written = 0;
        for (int y = 0; y < qMin(image.height(), 30); ++y)
            for (int x = 0; x < image.width(); ++x)
                written += image.pixelColor(x, y) != base;
        QVERIFY2(written > 20, "the empty grid shows its text");
    }

    void headerClickResortsKeepingTheCurrentProject()
    {
        addProject(u"b"_s, m_now.addSecs(-10), 300, u"USD"_s);
        addProject(u"a"_s, m_now.addSecs(-20), 50, u"USD"_s);
        addProject(u"c"_s, m_now.addSecs(-30), 1000, u"USD"_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        ui::ProjectGrid* grid = window->recentGrid();
        QCOMPARE(grid->view()->horizontalHeader()->sortIndicatorSection(),
                 int(ui::ProjectListModel::DateColumn));
        QCOMPARE(grid->view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        clickRow(grid, 2);
        QCOMPARE(currentGuid(window, grid), u"c"_s);

        QHeaderView* header = grid->view()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(ui::ProjectListModel::BudgetColumn) + 10,
                                 header->height() / 2));
        QStringList order;
        for (int row = 0; row < 3; ++row)
            order << window->recentList()->project(row)->guid;
        QCOMPARE(order, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(currentGuid(window, grid), u"c"_s);
        QCOMPARE(window->details()->titleLabel()->text(), u"Проект c"_s);
    }

    void budgetColumnShowsWholeBudgets()
    {
        addProject(u"r"_s, m_now, 150000, u"руб."_s);
        addProject(u"e"_s, m_now, 999999, u"Euro"_s);
        addProject(u"f"_s, m_now, 250000, u"FM"_s);
        addProject(u"d"_s, m_now, 3500, u"$"_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        const QAbstractItemView* view = window->recentGrid()->view();
        QCOMPARE(window->recentList()->index(3, ui::ProjectListModel::BudgetColumn).data().toString(),
                 u"150000 руб."_s);
        // What each shown budget needs, the cell's margins included.
        const int width =
            window->recentGrid()->view()->horizontalHeader()->sectionSize(ui::ProjectListModel::BudgetColumn);
        const int needed = view->sizeHintForColumn(ui::ProjectListModel::BudgetColumn);
        QVERIFY2(width >= needed, qPrintable(u"%1 < %2"_s.arg(width).arg(needed)));
    }

    void budgetSortFollowsTheValue()
    {
        addProject(u"roubles"_s, m_now.addSecs(-10), 15000, u"руб."_s);
        addProject(u"dollars"_s, m_now.addSecs(-20), 3500, u"$"_s);
        addProject(u"none"_s, m_now.addSecs(-30));
        addProject(u"euro"_s, m_now.addSecs(-40), 100, u"Euro"_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        clickHeader(window->recentGrid(), ui::ProjectListModel::BudgetColumn);
        QCOMPARE(window->recentList()->sortOrder(), Qt::AscendingOrder);
        QCOMPARE(shownGuids(window->recentList()),
                 (QStringList{u"none"_s, u"euro"_s, u"roubles"_s, u"dollars"_s}));
        clickHeader(window->recentGrid(), ui::ProjectListModel::BudgetColumn);
        QCOMPARE(shownGuids(window->recentList()),
                 (QStringList{u"dollars"_s, u"roubles"_s, u"euro"_s, u"none"_s}));
    }

    void sortOrderAndCyrillicTitlesSurviveARestart()
    {
        addProject(u"yabloko"_s, m_now.addSecs(-10), 0, {}, u"яблоко"_s);
        addProject(u"Arbuz"_s, m_now.addSecs(-20), 0, {}, u"Арбуз"_s);
        addProject(u"yolka"_s, m_now.addSecs(-30), 0, {}, u"ёлка"_s);
        addProject(u"banan"_s, m_now.addSecs(-40), 0, {}, u"банан"_s);
        addProject(u"Eda"_s, m_now.addSecs(-50), 0, {}, u"Еда"_s);
        addProject(u"cheap"_s, m_now.addDays(-5), 100, u"руб."_s);
        addProject(u"dear"_s, m_now.addDays(-6), 100, u"$"_s);
        addProject(u"free"_s, m_now.addDays(-7));
        const QStringList byTitle{u"Arbuz"_s, u"banan"_s, u"Eda"_s, u"yolka"_s, u"yabloko"_s};
        const QStringList byBudgetDescending{u"dear"_s, u"cheap"_s, u"free"_s};
        {
            ui::MainWindow* window = startShown();
            QVERIFY(window);
            clickHeader(window->recentGrid(), ui::ProjectListModel::TitleColumn);
            QCOMPARE(shownGuids(window->recentList()), byTitle);
            window->pages()->setCurrentIndex(1);
            QTRY_VERIFY(window->archiveGrid()->isVisible());
            clickHeader(window->archiveGrid(), ui::ProjectListModel::BudgetColumn);
            clickHeader(window->archiveGrid(), ui::ProjectListModel::BudgetColumn);
            QCOMPARE(shownGuids(window->archiveList()), byBudgetDescending);
            m_window.reset(); // the window's end writes the settings
        }
        settings::IniFile ini(iniPath());
        QCOMPARE(settings::loadListOrders(ini), (settings::ListOrders{{1, false}, {2, true}}));

        ui::MainWindow* window = startShown();
        QVERIFY(window);
        QCOMPARE(shownGuids(window->recentList()), byTitle);
        QCOMPARE(shownGuids(window->archiveList()), byBudgetDescending);
        QHeaderView* recentHeader = window->recentGrid()->view()->horizontalHeader();
        QCOMPARE(recentHeader->sortIndicatorSection(), int(ui::ProjectListModel::TitleColumn));
        QCOMPARE(recentHeader->sortIndicatorOrder(), Qt::AscendingOrder);
        QHeaderView* archiveHeader = window->archiveGrid()->view()->horizontalHeader();
        QCOMPARE(archiveHeader->sortIndicatorSection(), int(ui::ProjectListModel::BudgetColumn));
        QCOMPARE(archiveHeader->sortIndicatorOrder(), Qt::DescendingOrder);
        // The first project of the list as sorted is the current one.
        QCOMPARE(window->details()->titleLabel()->text(), u"Арбуз"_s);
    }

    // ---- Search ----------------------------------------------------------------------------

    void searchNarrowsBothPagesAsTyped()
    {
        addProject(u"shop"_s, m_now.addSecs(-10), 0, {}, u"Интернет-магазин на PHP"_s,
                   u"Нужен сайт с оплатой"_s);
        addProject(u"logo"_s, m_now.addSecs(-20), 0, {}, u"Логотип"_s, u"Векторный, для сайта"_s);
        addProject(u"banner"_s, m_now.addSecs(-30), 0, {}, u"Баннер"_s, u"Растровый"_s);
        addProject(u"card"_s, m_now.addDays(-5), 0, {}, u"Сайт-визитка"_s, u"На php"_s);
        addProject(u"flyer"_s, m_now.addDays(-6), 0, {}, u"Листовка"_s, u"Реклама"_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QLineEdit* search = window->searchEdit();
        QCOMPARE(search->placeholderText(), u"Поиск"_s);

        // Ctrl+F leads into the field.
        window->recentGrid()->view()->setFocus();
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(search->hasFocus());

        struct Step
        {
            QString typed;
            QStringList recent;
            QStringList archive;
        };
        const QList<Step> steps = {
            {u"С"_s, {u"shop"_s, u"logo"_s}, {u"card"_s}}, // "сайт", "сайта", "с"
            {u"САЙТ"_s, {u"shop"_s, u"logo"_s}, {u"card"_s}},
            {u"САЙТ "_s, {u"shop"_s}, {u"card"_s}}, // a finished word is whole
            {u"САЙТ php"_s, {u"shop"_s}, {u"card"_s}},
        };
        QString typed;
        for (const Step& step : steps) {
            typeText(search, step.typed.mid(typed.size()));
            typed = step.typed;
            QCOMPARE(search->text(), typed);
            QCOMPARE(shownGuids(window->recentList()), step.recent);
            QCOMPARE(shownGuids(window->archiveList()), step.archive);
            QCOMPARE(window->recentGrid()->footerText(), u"Всего: %1"_s.arg(step.recent.size()));
            QCOMPARE(window->archiveGrid()->footerText(), u"Всего: %1"_s.arg(step.archive.size()));
        }

        // A word of the description only; a word found nowhere leaves both pages empty.
        search->selectAll();
        typeText(search, u"оплатой"_s);
        QCOMPARE(shownGuids(window->recentList()), QStringList{u"shop"_s});
        QCOMPARE(window->archiveGrid()->footerText(), u"Всего: 0"_s);
        typeText(search, u" логотип"_s);
        QCOMPARE(window->recentGrid()->footerText(), u"Всего: 0"_s);
        QCOMPARE(window->details()->projectId(), -1);

        // Keys that arrive together are searched for once, not once each.
        search->clear();
        QCoreApplication::processEvents();
        QSignalSpy searches(window->recentList(), &QAbstractItemModel::modelReset);
        typeText(search, u"сайт php"_s);
        QCOMPARE(searches.size(), 1);
        QCOMPARE(shownGuids(window->recentList()), QStringList{u"shop"_s});

        // Escape clears the field: everything is listed again.
        QTest::keyClick(search, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(search->text(), QString());
        QCOMPARE(shownGuids(window->recentList()), (QStringList{u"shop"_s, u"logo"_s, u"banner"_s}));
        QCOMPARE(window->archiveGrid()->footerText(), u"Всего: 2"_s);
    }

    void searchKeepsTheCurrentProjectWhileFound()
    {
        addProject(u"shop"_s, m_now.addSecs(-10), 0, {}, u"Магазин"_s, u"Сайт"_s);
        addProject(u"logo"_s, m_now.addSecs(-20), 0, {}, u"Логотип"_s, u"Для сайта"_s);
        addProject(u"banner"_s, m_now.addSecs(-30), 0, {}, u"Баннер"_s, u"Растровый"_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        ui::ProjectGrid* grid = window->recentGrid();
        clickRow(grid, 1);
        QCOMPARE(window->details()->titleLabel()->text(), u"Логотип"_s);
        // A note typed against the project is kept whatever the search does.
        QPlainTextEdit* memo = window->details()->descriptionMemo();
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        typeText(memo, u". Позвонить"_s);

        typeText(window->searchEdit(), u"сайт"_s);
        QCOMPARE(currentGuid(window, grid), u"logo"_s);
        QCOMPARE(window->details()->titleLabel()->text(), u"Логотип"_s);
        QCOMPARE(memo->toPlainText(), u"Для сайта. Позвонить"_s);
        // Sorting keeps the search's narrowing and the current project.
        clickHeader(grid, ui::ProjectListModel::TitleColumn);
        QCOMPARE(shownGuids(window->recentList()), (QStringList{u"logo"_s, u"shop"_s}));
        QCOMPARE(grid->footerText(), u"Всего: 2"_s);
        QCOMPARE(currentGuid(window, grid), u"logo"_s);

        // The current project is no longer found: the first one found becomes current.
        typeText(window->searchEdit(), u" магазин"_s);
        QCOMPARE(currentGuid(window, grid), u"shop"_s);
        QCOMPARE(window->details()->titleLabel()->text(), u"Магазин"_s);
        QCOMPARE(storedDescription(u"logo"_s), u"Для сайта. Позвонить"_s);
    }

    void searchGoesOnAfterARun()
    {
        addProject(u"shop"_s, m_now.addSecs(-60), 0, {}, u"Магазин"_s, u"Сайт"_s);
        addProject(u"banner"_s, m_now.addSecs(-120), 0, {}, u"Баннер"_s, u"Растровый"_s);
        subscribeUnreachable();
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        typeText(window->searchEdit(), u"сайт"_s);
        QCOMPARE(shownGuids(window->recentList()), QStringList{u"shop"_s});

        window->updateButton()->click();
        QVERIFY(waitForRunEnd());
        addProject(u"new"_s, m_now, 0, {}, u"Новый сайт"_s, u"Лендинг"_s); // as a run stores it
        addProject(u"other"_s, m_now, 0, {}, u"Другое"_s, u"Логотип"_s);
        tick(window);
        QCOMPARE(shownGuids(window->recentList()), (QStringList{u"new"_s, u"shop"_s}));
        QCOMPARE(window->recentGrid()->footerText(), u"Всего: 2"_s);
        QCOMPARE(currentGuid(window, window->recentGrid()), u"shop"_s);
    }

    void layoutHoldsAtEverySize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("fontScale"); // of the desktop's font
        for (const double scale : {1.0, 1.5})
            for (const int width : {600, 800, 1000, 1366})
                QTest::newRow(qPrintable(u"%1 px, fonts %2x"_s.arg(width).arg(scale))) << width << scale;
    }

    void layoutHoldsAtEverySize()
    {
        // Nothing of the ribbon, the filter bar, the lists or the details overlaps or vanishes; a
        // ribbon without room for its groups scrolls.
        QFETCH(int, width);
        QFETCH(double, fontScale);
        const test::DesktopFontScale fonts(fontScale);
        {
            settings::IniFile ini(iniPath());
            settings::write(ini, settings::keys::kNoticeVersion, u"1.4"_s); // the notice takes room too
        }
        addProject(u"L"_s, m_now, 150000, u"руб."_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        window->resize(width, 560);
        QTRY_COMPARE(window->width(), width);
        QCoreApplication::processEvents();

        QVERIFY(window->minimumWidth() <= 600);
        QVERIFY(!window->newVersionEntry()->isHidden());
        const QStringList problems = test::cutCaptions(window);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        // The ribbon scrolls exactly when its groups have no room.
        const bool scrolls = window->ribbon()->width() < window->ribbon()->contentMinimumWidth();
        QTRY_COMPARE(window->ribbon()->scrollArea()->horizontalScrollBar()->isVisible(), scrolls);
        // "150000 руб." shows whole at the budget column's default width.
        QHeaderView* header = window->recentGrid()->view()->horizontalHeader();
        QVERIFY(header->sectionSize(ui::ProjectListModel::BudgetColumn) >=
                QFontMetrics(window->recentGrid()->view()->font()).horizontalAdvance(u"150000 руб."_s));
    }

    void searchFieldLeavesTheWindowsMinimumAlone()
    {
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        const QSize with = window->minimumSizeHint();
        window->searchEdit()->hide();
        const QSize without = window->minimumSizeHint();
        window->searchEdit()->show();
        QCOMPARE(with.width(), without.width());
        window->searchEdit()->setText(QString(400, u'ш'));
        QCOMPARE(window->minimumSizeHint().width(), without.width());
    }

    void descriptionEditIsWrittenOnLeaving_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("another row") << u"row"_s;
        QTest::newRow("refresh after a run") << u"refresh"_s;
        QTest::newRow("end of the program") << u"exit"_s;
    }

    void descriptionEditIsWrittenOnLeaving()
    {
        QFETCH(QString, leave);
        addProject(u"A"_s, m_now.addSecs(-60));
        addProject(u"B"_s, m_now.addSecs(-120));
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        QPlainTextEdit* memo = window->details()->descriptionMemo();
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        typeText(memo, u" — важно"_s);
        QCOMPARE(memo->toPlainText(), u"Описание A — важно"_s);
        QCOMPARE(storedDescription(u"A"_s), u"Описание A"_s); // not before leaving

        if (leave == u"row"_s) {
            clickRow(window->recentGrid(), 1);
            QCOMPARE(window->details()->titleLabel()->text(), u"Проект B"_s);
        } else if (leave == u"refresh"_s) {
            emit window->updateThread()->runFinished(harvest::RunSummary());
            tick(window);
            QCOMPARE(memo->toPlainText(), u"Описание A — важно"_s);
        } else {
            window->exitProgram();
            m_window.reset();
        }
        QCOMPARE(storedDescription(u"A"_s), u"Описание A — важно"_s);
        QCOMPARE(storedDescription(u"B"_s), u"Описание B"_s);
    }

    void htmlDescriptionReadsAsTextAndAnEditStoresWhatIsShown()
    {
        addProject(u"H"_s, m_now.addSecs(-60));
        addProject(u"P"_s, m_now.addSecs(-120));
        const QString html = u"Нужен <b>сайт</b>:<br>вёрстка &amp; PHP"_s;
        QSqlQuery update =
            store::prepare(db(), u"UPDATE projects SET description = :html WHERE guid = 'H'"_s);
        update.bindValue(u":html"_s, html);
        store::exec(update);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        QPlainTextEdit* memo = window->details()->descriptionMemo();
        QCOMPARE(memo->toPlainText(), u"Нужен сайт:\nвёрстка & PHP"_s);

        clickRow(window->recentGrid(), 1); // looked at, not edited: the feed's text stays stored
        QCOMPARE(storedDescription(u"H"_s), html);
        clickRow(window->recentGrid(), 0);
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        typeText(memo, u" <b>"_s);
        clickRow(window->recentGrid(), 1);
        QCOMPARE(storedDescription(u"H"_s), u"Нужен сайт:\nвёрстка & PHP <b>"_s);
        clickRow(window->recentGrid(), 0); // the user's text is shown as written
        QCOMPARE(memo->toPlainText(), u"Нужен сайт:\nвёрстка & PHP <b>"_s);
    }

    void linkOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << u"https://freelance.example/projects/1"_s << true;
        QTest::newRow("http") << u"http://freelance.example/projects/2"_s << true;
        QTest::newRow("local file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("no scheme") << u"freelance.example/projects/3"_s << false;
    }

    void linkOpensOnlyWebAddresses()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        addProject(u"L"_s, m_now);
        QSqlQuery update = store::prepare(db(), u"UPDATE projects SET link = :link"_s);
        update.bindValue(u":link"_s, link);
        store::exec(update);
        UrlRecorder recorder;
        for (const QString& scheme : {u"http"_s, u"https"_s, u"file"_s})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");

        ui::MainWindow* window = startShown();
        QVERIFY(window);
        ui::LinkEdit* edit = window->details()->linkEdit();
        QCOMPARE(edit->text(), link);
        QVERIFY(edit->isReadOnly());
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        QTest::mouseDClick(edit, Qt::LeftButton);
        for (const QString& scheme : {u"http"_s, u"https"_s, u"file"_s})
            QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(recorder.opened.size(), opened ? 2 : 0);
        if (opened)
            QCOMPARE(recorder.opened[0], QUrl(link));
    }

    void addressMenuIsRussianAndCopiesTheSelection()
    {
        QVERIFY(ui::installRussianQtTexts(*qApp));
        addProject(u"L"_s, m_now);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        ui::LinkEdit* edit = window->details()->linkEdit();
        edit->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents(); // the field selects its whole text when entered
        edit->setSelection(8, 16);         // "freelance.example" without its scheme
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        QStringList texts;
        QAction* copy = nullptr;
        for (QAction* action : menu->actions()) {
            texts << action->text();
            if (action->text().contains(u"Копировать"_s))
                copy = action;
        }
        QVERIFY2(copy, qPrintable(texts.join(u", "_s)));
        QVERIFY2(texts.join(u' ').contains(u"Выделить всё"_s), qPrintable(texts.join(u", "_s)));
        // The menu takes the focus and gives it back; the selection stays the user's.
        QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
        QApplication::sendEvent(edit, &back);
        QCoreApplication::processEvents();
        copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"freelance.exampl"_s);
    }

    // ---- Runs, countdown and tray --------------------------------------------------------

    void runEndEnablesButtonAndTimer()
    {
        subscribeUnreachable();
        ui::MainWindow* window = start();
        QVERIFY(!window->autoUpdateToggleDown());
        QVERIFY(!window->autoUpdateTimerEnabled());
        m_now = m_now.addSecs(90);

        window->updateButton()->click();
        QVERIFY(!window->updateButton()->isEnabled());
        QVERIFY(!window->autoUpdateTimerEnabled());
        QCOMPARE(window->statusText(), u"Автообновление: идет обновление"_s);

        QVERIFY(waitForRunEnd());
        QVERIFY(window->updateButton()->isEnabled());
        QVERIFY(window->autoUpdateTimerEnabled()); // whatever the toggle says
        QCOMPARE(window->sharedState().lastUpdateTime(), m_now);
        QCOMPARE(window->statusText(), u"Автообновление: идет обновление"_s); // for the next tick
    }

    void refreshAfterRunKeepsTheCurrentProject_data()
    {
        QTest::addColumn<bool>("movesToArchive");
        QTest::addColumn<QString>("recentCurrent");
        QTest::newRow("still recent") << false << u"B"_s;
        QTest::newRow("moved to the archive") << true << u"N"_s;
    }

    void refreshAfterRunKeepsTheCurrentProject()
    {
        QFETCH(bool, movesToArchive);
        QFETCH(QString, recentCurrent);
        addProject(u"A"_s, m_now.addSecs(-60));
        addProject(u"B"_s, m_now.addSecs(-120));
        addProject(u"C"_s, m_now.addSecs(-180));
        addProject(u"X"_s, m_now.addDays(-5));
        addProject(u"Y"_s, m_now.addDays(-6));
        subscribeUnreachable();
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        clickRow(window->recentGrid(), 1);
        window->archiveGrid()->view()->setCurrentRow(1);
        QCOMPARE(currentGuid(window, window->recentGrid()), u"B"_s);

        window->updateButton()->click();
        QVERIFY(waitForRunEnd());
        // What a run stores appears at the first tick after it.
        addProject(u"N"_s, m_now);
        if (movesToArchive)
            store::exec(db(), u"UPDATE projects SET DateCreate = '2013-12-11 19:40:00' WHERE guid = 'B'"_s);
        QCOMPARE(window->recentGrid()->footerText(), u"Всего: 3"_s);

        tick(window);
        QCOMPARE(window->recentGrid()->footerText(), movesToArchive ? u"Всего: 3"_s : u"Всего: 4"_s);
        QCOMPARE(currentGuid(window, window->recentGrid()), recentCurrent);
        QCOMPARE(currentGuid(window, window->archiveGrid()), u"Y"_s);
        QCOMPARE(window->details()->titleLabel()->text(), u"Проект "_s + recentCurrent);
        QVERIFY(window->statusText().startsWith(u"Автообновление: 0:0"_s));

        // Once only: the next tick leaves the lists alone.
        addProject(u"M"_s, m_now);
        tick(window);
        QCOMPARE(window->recentGrid()->footerText(), movesToArchive ? u"Всего: 3"_s : u"Всего: 4"_s);
    }

    void countdownAndTrigger_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<QString>("status");
        QTest::newRow("first tick, 10 minutes") << 10 << 1000 << u"Автообновление: 0:09:59"_s;
        QTest::newRow("fractions dropped") << 10 << 1500 << u"Автообновление: 0:09:58"_s;
        QTest::newRow("60 minutes") << 60 << 1000 << u"Автообновление: 0:59:59"_s;
        QTest::newRow("one second left") << 5 << 299000 << u"Автообновление: 0:00:01"_s;
        QTest::newRow("reads 0:00:00") << 5 << 299500 << u"Автообновление: идет обновление"_s;
        QTest::newRow("past due") << 5 << 3600000 << u"Автообновление: идет обновление"_s;
    }

    void countdownAndTrigger()
    {
        QFETCH(int, period);
        QFETCH(int, elapsedMs);
        QFETCH(QString, status);
        ui::MainWindow* window = start();
        window->setPeriodSource([period] { return period; });
        window->setAutoUpdateToggleDown(true);
        window->setAutoUpdateTimerEnabled(true);
        window->sharedState().setLastUpdateTime(m_now);
        m_now = m_now.addMSecs(elapsedMs);

        tick(window);

        QCOMPARE(window->statusText(), status);
        const bool started = status == ui::MainWindow::kStatusRunning;
        QCOMPARE(window->updateButton()->isEnabled(), !started);
        QCOMPARE(window->autoUpdateTimerEnabled(), !started);
        if (started)
            QVERIFY(waitForRunEnd());
    }

    void countdownReadsThePeriodOnEveryTick()
    {
        int period = 30;
        ui::MainWindow* window = start();
        window->setPeriodSource([&period] { return period; });
        window->sharedState().setLastUpdateTime(m_now);
        tick(window);
        QCOMPARE(window->statusText(), u"Автообновление: 0:30:00"_s);
        period = 15;
        tick(window);
        QCOMPARE(window->statusText(), u"Автообновление: 0:15:00"_s);
    }

    void autoUpdateToggleWritesTheSettings()
    {
        ui::MainWindow* window = start();
        QToolButton* toggle = window->autoUpdateButton();
        m_now = m_now.addSecs(30);

        toggle->click();
        QVERIFY(window->autoUpdateToggleDown());
        QVERIFY(window->autoUpdateTimerEnabled());
        QCOMPARE(window->sharedState().lastUpdateTime(), m_now);
        {
            const settings::IniFile ini(iniPath());
            QCOMPARE(settings::read(ini, settings::keys::kActive), true);
            QCOMPARE(settings::read(ini, settings::keys::kPeriod), 5);
        }

        toggle->click();
        QVERIFY(!window->autoUpdateTimerEnabled());
        QCOMPARE(window->statusText(), u"Автообновление: отключено"_s);
        QCOMPARE(settings::read(settings::IniFile(iniPath()), settings::keys::kActive), false);

        // With the settings dialog in place, its OK does the writing.
        int okActions = 0;
        window->setAutoUpdateOkAction([&okActions] { ++okActions; });
        QFile::remove(iniPath());
        toggle->click();
        QCOMPARE(okActions, 1);
        QVERIFY(!QFile::exists(iniPath()));
        QVERIFY(window->autoUpdateTimerEnabled());
    }

    void balloonAfterRun_data()
    {
        QTest::addColumn<int>("newProjects");
        QTest::addColumn<QStringList>("failedFeeds"); // "name:error"
        QTest::addColumn<QString>("runError");
        QTest::addColumn<QString>("balloon");
        QTest::addColumn<QString>("status"); // what the status bar says went wrong
        QTest::addColumn<bool>("opensWindow");

        QTest::newRow("none") << 0 << QStringList() << QString() << QString() << QString() << false;
        QTest::newRow("one") << 1 << QStringList() << QString() << u"Загружено 1 новый проект."_s << QString()
                             << true;
        QTest::newRow("few") << 3 << QStringList() << QString() << u"Загружено 3 новых проекта."_s
                             << QString() << true;
        QTest::newRow("many") << 25 << QStringList() << QString() << u"Загружено 25 новых проектов."_s
                              << QString() << true;
        const QString failed = u"Не получено лент: 2 из 3 — Дизайн • Логотипы: Ответ сервера: HTTP 404"_s;
        QTest::newRow("feeds failed") << 0
                                      << QStringList{u"Дизайн • Логотипы:Ответ сервера: HTTP 404"_s,
                                                     u"Тексты:Сервер не отвечает 30 с"_s}
                                      << QString() << failed << failed << true;
        QTest::newRow("new projects and a failed feed")
            << 2
            << QStringList{u"Дизайн • Логотипы:Ответ сервера: HTTP 404"_s,
                           u"Тексты:Сервер не отвечает 30 с"_s}
            << QString() << u"Загружено 2 новых проекта.\n"_s + failed << failed << true;
        QTest::newRow("ended by a database error")
            << 1 << QStringList() << u"database or disk is full"_s
            << u"Загружено 1 новый проект.\nОбновление прервано: database or disk is full"_s
            << u"Обновление прервано: database or disk is full"_s << true;
    }

    void balloonAfterRun()
    {
        QFETCH(int, newProjects);
        QFETCH(QStringList, failedFeeds);
        QFETCH(QString, runError);
        QFETCH(QString, balloon);
        QFETCH(QString, status);
        QFETCH(bool, opensWindow);
        ui::MainWindow* window = start();
        QSignalSpy balloons(window->tray(), &ui::Tray::balloonShown);
        QVERIFY(!window->isVisible());

        harvest::RunSummary summary;
        summary.newProjects = newProjects;
        summary.subscriptions = 3;
        for (const QString& failed : failedFeeds) {
            harvest::FeedReport report;
            report.name = failed.section(u':', 0, 0);
            report.error = failed.section(u':', 1);
            summary.failedFeeds << report;
        }
        summary.error = runError;
        emit window->updateThread()->runFinished(summary);

        QCOMPARE(balloons.size(), balloon.isEmpty() ? 0 : 1);
        if (!balloon.isEmpty())
            QCOMPARE(balloons[0][0].toString(), balloon);
        QCOMPARE(window->runProblemsLabel()->text(), status);
        QCOMPARE(window->runProblemsLabel()->isHidden(), status.isEmpty());
        if (!failedFeeds.isEmpty())
            QCOMPARE(window->runProblemsLabel()->toolTip(),
                     u"Дизайн • Логотипы: Ответ сервера: HTTP 404\nТексты: Сервер не отвечает 30 с"_s);
        // Clicking the balloon shows the window when it reported the run's outcome.
        emit window->tray()->icon()->messageClicked();
        QCOMPARE(window->isVisible(), opensWindow);

        // A run that goes through clears the report.
        emit window->updateThread()->runFinished(harvest::RunSummary());
        QVERIFY(window->runProblemsLabel()->isHidden());
    }

    void waitingFeedsAreShownButNotAnnounced()
    {
        ui::MainWindow* window = start();
        QSignalSpy balloons(window->tray(), &ui::Tray::balloonShown);
        const QDateTime tonight(m_now.date(), QTime(23, 59));
        const QDateTime tomorrow(m_now.date().addDays(1), QTime(8, 0));
        harvest::RunSummary summary;
        summary.subscriptions = 4;
        for (const auto& [name, until] :
             {std::pair{u"Дизайн • Логотипы"_s, tonight}, std::pair{u"Тексты • Весь раздел"_s, tomorrow}}) {
            harvest::FeedReport waiting;
            waiting.name = name;
            waiting.deferred = true;
            waiting.waitUntil = until.toUTC();
            summary.deferredFeeds << waiting;
        }
        const QString waiting = u"Отложено лент: 2 — Дизайн • Логотипы: сервер просил подождать до 23:59"_s;
        const QString waitingDetails = u"Дизайн • Логотипы: сервер просил подождать до 23:59\n"
                                       "Тексты • Весь раздел: сервер просил подождать до "_s +
                                       tomorrow.toString(u"dd.MM.yyyy"_s) + u" 08:00"_s;

        // Feeds that wait as the exchange asked are in the status bar, and in no balloon.
        emit window->updateThread()->runFinished(summary);
        QCOMPARE(balloons.size(), 0);
        QCOMPARE(window->runProblemsLabel()->text(), waiting);
        QCOMPARE(window->runProblemsLabel()->toolTip(), waitingDetails);
        QVERIFY(!window->runProblemsLabel()->isHidden());

        // The run in which the exchange asked for a pause announces that failure with its wait.
        harvest::FeedReport failed;
        failed.name = u"Парсинг данных"_s;
        failed.error = u"Ответ сервера: HTTP 503"_s;
        failed.errorKind = FailureKind::HttpStatus;
        failed.waitUntil = tonight.toUTC();
        summary.failedFeeds << failed;
        emit window->updateThread()->runFinished(summary);
        const QString failure = u"Не получено лент: 1 из 4 — Парсинг данных: Ответ сервера: HTTP 503"_s;
        QCOMPARE(balloons.size(), 1);
        QCOMPARE(balloons[0][0].toString(), failure);
        QCOMPARE(window->runProblemsLabel()->text(), failure + u"; "_s + waiting);
        QCOMPARE(window->runProblemsLabel()->toolTip(),
                 u"Парсинг данных: Ответ сервера: HTTP 503; сервер просил подождать до 23:59\n"_s +
                     waitingDetails);
    }

    void runProgressInTheStatusBarAndTheTray_data()
    {
        QTest::addColumn<bool>("switchedOff"); // auto-update switched off while the run goes
        QTest::newRow("auto-update left alone") << false;
        QTest::newRow("auto-update switched off during the run") << true;
    }

    void runProgressInTheStatusBarAndTheTray()
    {
        QFETCH(bool, switchedOff);
        test::HttpsTestServer server;
        QVERIFY(server.listen());
        {
            settings::IniFile ini(iniPath());
            settings::write(ini, settings::keys::kExchangeHost, server.host());
            settings::write(ini, settings::keys::kCaFile, test::HttpsTestServer::caFile());
        }
        for (int subcat = 1; subcat <= 3; ++subcat) {
            QSqlQuery subscribe = store::prepare(db(), store::sql::kInsertSubscription);
            subscribe.bindValue(u":cat"_s, 1);
            subscribe.bindValue(u":subcat"_s, subcat);
            subscribe.bindValue(u":name"_s, u"Подписка %1"_s.arg(subcat));
            store::exec(subscribe);
            server.setResponse(test::feedTarget(1, subcat),
                               test::TestResponse::ok(test::rss({test::Item{QByteArray::number(subcat)}})));
        }
        ui::MainWindow* window = start();
        window->setAutoUpdateToggleDown(switchedOff);
        window->setAutoUpdateOkAction([] {});

        // What the window shows at each feed's turn: it has taken the signal before this does.
        QStringList statuses;
        QStringList hints;
        connect(window->updateThread(), &harvest::UpdateThread::feedStarted, this, [&] {
            statuses << window->statusText();
            hints << window->tray()->icon()->toolTip();
            if (switchedOff && statuses.size() == 1)
                window->autoUpdateButton()->click();
        });
        window->updateButton()->click();
        QCOMPARE(window->statusText(), u"Автообновление: идет обновление"_s);
        QVERIFY(waitForRunEnd());

        const QStringList progress{u"Обновление: 1 из 3"_s, u"Обновление: 2 из 3"_s, u"Обновление: 3 из 3"_s};
        QCOMPARE(hints, progress);
        // Switched off, the status bar says so from then on; the run goes on all the same.
        QCOMPARE(statuses, switchedOff ? (QStringList{progress[0], u"Автообновление: отключено"_s,
                                                      u"Автообновление: отключено"_s})
                                       : progress);
        QCOMPARE(window->statusText(),
                 switchedOff ? u"Автообновление: отключено"_s : u"Автообновление: идет обновление"_s);
        // The hint is the program's again (with the news and the next update below its name).
        QCOMPARE(window->tray()->icon()->toolTip().section(u'\n', 0, 0), u"Kestrova"_s);
        QVERIFY(!window->tray()->icon()->toolTip().contains(u"Обновление: "_s));
        tick(window);
        QVERIFY(window->statusText().startsWith(u"Автообновление: 0:0"_s));
    }

    void manualUpdateBalloonDoesNothingWhenClicked()
    {
        subscribeUnreachable();
        ui::MainWindow* window = start();
        QSignalSpy balloons(window->tray(), &ui::Tray::balloonShown);
        window->updateButton()->click();
        QCOMPARE(balloons.size(), 1);
        QCOMPARE(balloons[0][0].toString(), u"Обновление проектов..."_s);
        emit window->tray()->icon()->messageClicked();
        QVERIFY(!window->isVisible());
        QVERIFY(waitForRunEnd());
    }

    void trayIconAndMenu()
    {
        ui::MainWindow* window = start();
        QCOMPARE(window->tray()->icon()->toolTip(), u"Kestrova"_s);
        QVERIFY(window->tray()->icon()->isVisible());
        const QList<QAction*> items = window->tray()->menu()->actions();
        QStringList texts;
        for (const QAction* item : items)
            texts << (item->isSeparator() ? u"-"_s : item->text());
        QCOMPARE(texts, (QStringList{u"Открыть"_s, u"-"_s, u"Настройки"_s, u"-"_s, u"Выход"_s}));
        QCOMPARE(window->tray()->menu()->defaultAction(), items[0]);
        QVERIFY(items[0]->font().bold());
        for (const int i : {0, 2, 4})
            QVERIFY(!items[i]->icon().isNull());

        items[0]->trigger();
        QVERIFY(window->isVisible());
    }

    void newVersionEntryShowsWhileANewerReleaseIsKnown_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing stored") << QString() << false;
        QTest::newRow("the running version") << u"1.3.2"_s << false;
        QTest::newRow("a newer version") << u"1.4.0"_s << true;
        QTest::newRow("differs by a blank") << u"\"1.3.2 \""_s << true;
    }

    void newVersionEntryShowsWhileANewerReleaseIsKnown()
    {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        if (!stored.isEmpty()) {
            settings::IniFile ini(iniPath());
            settings::write(ini, settings::keys::kNoticeVersion, stored);
        }
        ui::MainWindow* window = start();
        QCOMPARE(!window->newVersionEntry()->isHidden(), shown);

        settings::VersionNotice notice = window->sharedState().versionNotice();
        notice.number = u"2.0"_s;
        window->sharedState().setVersionNotice(notice);
        emit window->updateThread()->versionNoticeStored(notice);
        QVERIFY(!window->newVersionEntry()->isHidden());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
