// Projects stored new stay unread until the user has seen them: bold rows, counts in the page
// captions and on the tray icon, marked read by viewing, by opening or all at once, and kept in
// the database across a restart; marks and notes made while a run holds the database are kept.

#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestFeeds.h"
#include "tests/ui/main/WindowFixture.h"
#include "ui/main/MainRibbon.h"
#include "ui/main/ProjectActions.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/main/Tray.h"

#include <QContextMenuEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

bool drawnBold(ui::ProjectGrid* grid, int row)
{
    return grid->model()
        ->index(row, ui::ProjectListModel::TitleColumn)
        .data(Qt::FontRole)
        .value<QFont>()
        .bold();
}

bool unreadRole(ui::ProjectGrid* grid, int row)
{
    return grid->model()
        ->index(row, ui::ProjectListModel::DateColumn)
        .data(ui::ProjectListModel::UnreadRole)
        .toBool();
}

/// Right-clicks `row` of `grid` and triggers the menu item captioned `text`; false when the menu
/// has no such item or it is disabled.
bool chooseFromRowMenu(ui::MainWindow* window, ui::ProjectGrid* grid, int row, const QString& text)
{
    ui::GridView* view = grid->view();
    const QPoint position =
        view->visualRect(view->model()->index(row, ui::ProjectListModel::TitleColumn)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, view->viewport()->mapToGlobal(position));
    QApplication::sendEvent(view->viewport(), &event);
    QMenu* menu = window->browser()->projectActions()->rowMenu();
    if (!menu)
        return false;
    bool triggered = false;
    for (QAction* action : menu->actions()) {
        if (action->text() == text && action->isEnabled()) {
            menu->hide();
            action->trigger();
            triggered = true;
        }
    }
    menu->hide();
    return triggered;
}

QString storedDescription(const QSqlDatabase& db, const QString& guid)
{
    QSqlQuery query = store::prepare(db, u"SELECT description FROM projects WHERE guid = :guid"_s);
    query.bindValue(u":guid"_s, guid);
    store::exec(query);
    return query.next() ? query.value(0).toString() : QString();
}

/// Whether the tray icon, drawn at 32 pixels, carries the red badge at its lower right.
bool badged(const QIcon& icon)
{
    const QImage image = icon.pixmap(32, 32).toImage();
    const QColor corner = image.pixelColor(image.width() - 8, image.height() - 5);
    return corner.red() > 180 && corner.green() < 120 && corner.blue() < 120;
}

} // namespace

class TestUnread : public QObject
{
    Q_OBJECT

    test::WindowFixture m_fixture;

    /// The moment the read timer would end: the project in view has been seen for a second.
    void readTimerEnds()
    {
        auto* timer = m_fixture.window->findChild<QTimer*>(u"readTimer"_s);
        QVERIFY(timer);
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), ui::ProjectBrowser::kReadAfterMs);
        m_fixture.window->browser()->markViewedProjectRead();
    }

private slots:
    void init() { m_fixture.setUp(); }
    void cleanup() { m_fixture.tearDown(); }

    void aRunMarksWhatItStoresNewUnread()
    {
        // A real run: one project known and seen already, two recent ones and an older one new.
        test::HttpsTestServer server;
        QVERIFY(server.listen());
        {
            settings::IniFile ini(m_fixture.iniPath());
            settings::write(ini, settings::keys::kExchangeHost, server.host());
            settings::write(ini, settings::keys::kCaFile, test::HttpsTestServer::caFile());
        }
        m_fixture.subscribe(1, 0, u"Разработка сайтов • Весь раздел"_s);
        m_fixture.addProject(u"known"_s, m_fixture.now.addSecs(-7200));
        m_fixture.markAllStoredRead();
        const QByteArray recent =
            m_fixture.now.addSecs(-600).toUTC().toString(u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s).toLatin1();
        test::Item known{"known"};
        known.title = "Новый заголовок";
        known.pubDate = recent;
        test::Item first{"n1"};
        first.pubDate = recent;
        test::Item second{"n2"};
        second.pubDate = recent;
        server.setResponse(test::feedTarget(1, 0),
                           test::TestResponse::ok(test::rss({first, known, second, test::Item{"old"}})));

        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        QCOMPARE(window->browser()->pages()->tabText(0), u"Недавние"_s);
        QCOMPARE(window->tray()->unreadCount(), 0);
        window->updateButton()->click();
        QVERIFY(m_fixture.waitForRunEnd());
        m_fixture.tick(); // the lists show what the run stored

        ui::ProjectGrid* grid = window->browser()->recentGrid();
        QCOMPARE(grid->model()->rowCount(), 3);
        for (const QString& guid : {u"n1"_s, u"n2"_s, u"known"_s}) {
            const int row = test::WindowFixture::rowOf(grid, guid);
            const bool unread = guid != u"known"_s;
            QCOMPARE(unreadRole(grid, row), unread);
            QCOMPARE(drawnBold(grid, row), unread);
            QCOMPARE(m_fixture.storedUnread(guid), unread);
        }
        QVERIFY(unreadRole(window->browser()->archiveGrid(), 0));
        QCOMPARE(window->browser()->pages()->tabText(0), u"Недавние (2)"_s);
        QCOMPARE(window->browser()->pages()->tabText(1), u"Архив (1)"_s);
        QCOMPARE(window->tray()->unreadCount(), 3);
        QVERIFY(badged(window->tray()->icon()->icon()));
        QVERIFY(window->tray()->icon()->toolTip().startsWith(u"Kestrova\nНовых проектов: 3"_s));
    }

    void windowWritesDuringARunAreKept_data()
    {
        QTest::addColumn<bool>("realRun");
        QTest::newRow("a run's transaction held open") << false;
        QTest::newRow("a cold run storing thousands") << true;
    }

    void windowWritesDuringARunAreKept()
    {
        QFETCH(bool, realRun);
        m_fixture.addProject(u"a"_s, m_fixture.now.addSecs(-60));
        m_fixture.addProject(u"b"_s, m_fixture.now.addSecs(-120));
        test::HttpsTestServer server;
        store::Connection run; // as a run's connection holds the database during a feed
        if (realRun) {
            QVERIFY(server.listen());
            settings::IniFile ini(m_fixture.iniPath());
            settings::write(ini, settings::keys::kExchangeHost, server.host());
            settings::write(ini, settings::keys::kCaFile, test::HttpsTestServer::caFile());
            for (int subcat = 1; subcat <= 6; ++subcat) {
                m_fixture.subscribe(1, subcat, u"Лента %1"_s.arg(subcat));
                QList<test::Item> items;
                for (int i = 0; i < 400; ++i)
                    items << test::Item{QByteArray::number(subcat * 1000 + i)};
                server.setResponse(test::feedTarget(1, subcat), test::TestResponse::ok(test::rss(items)));
            }
        }
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        if (realRun) {
            window->updateButton()->click();
        } else {
            run.openFile(m_fixture.connection->filePath());
            store::exec(run.database(), store::sql::kBeginWrite);
        }

        // b seen, a note typed into it, and left for a: the mark and the note are on screen at once.
        ui::ProjectGrid* grid = window->browser()->recentGrid();
        grid->view()->setCurrentRow(1);
        readTimerEnds();
        QPlainTextEdit* memo = window->browser()->details()->descriptionMemo();
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        for (const QChar c : u" — заметка"_s) { // one key event per character (QTest can't type Cyrillic)
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(memo, &press);
        }
        grid->view()->setCurrentRow(0);
        QVERIFY(!unreadRole(grid, 1));
        QCOMPARE(window->browser()->pages()->tabText(0), u"Недавние (1)"_s);
        if (!realRun) {
            // Kept while the database is held, then written without anything asked of the user.
            QVERIFY(m_fixture.storedUnread(u"b"_s));
            store::exec(run.database(), store::sql::kCommit);
        } else {
            QVERIFY(m_fixture.waitForRunEnd());
        }
        QTRY_VERIFY(!m_fixture.storedUnread(u"b"_s));
        QTRY_COMPARE(storedDescription(m_fixture.db(), u"b"_s), u"Описание b — заметка"_s);
        grid->view()->setCurrentRow(1);
        QCOMPARE(memo->toPlainText(), u"Описание b — заметка"_s);
        QVERIFY(m_fixture.storedUnread(u"a"_s) || realRun); // a itself may have been seen meanwhile
    }

    void viewingMarksRead_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("read");
        QTest::newRow("current for a second in the active window") << u"active"_s << true;
        QTest::newRow("the window hidden in the tray") << u"hidden"_s << false;
        QTest::newRow("another window active") << u"inactive"_s << false;
    }

    void viewingMarksRead()
    {
        QFETCH(QString, how);
        QFETCH(bool, read);
        m_fixture.addProject(u"a"_s, m_fixture.now.addSecs(-60));
        m_fixture.addProject(u"b"_s, m_fixture.now.addSecs(-120));
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        ui::ProjectGrid* grid = window->browser()->recentGrid();
        grid->view()->setCurrentRow(1);
        auto* timer = window->findChild<QTimer*>(u"readTimer"_s);
        QVERIFY(timer->isActive()); // counting from the move
        timer->stop();              // its end comes when the test says
        QWidget other;
        if (how == u"hidden"_s) {
            window->close(); // into the tray
            QTRY_VERIFY(!window->isVisible());
        } else if (how == u"inactive"_s) {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            QVERIFY(!window->isActiveWindow());
        }

        readTimerEnds();
        QCOMPARE(m_fixture.storedUnread(u"b"_s), !read);
        QCOMPARE(unreadRole(grid, 1), !read);
        QCOMPARE(drawnBold(grid, 1), !read);
        QVERIFY(m_fixture.storedUnread(u"a"_s)); // only the project in view
        QCOMPARE(window->browser()->pages()->tabText(0), read ? u"Недавние (1)"_s : u"Недавние (2)"_s);
        QCOMPARE(window->tray()->unreadCount(), read ? 1 : 2);

        if (!read) {
            // Coming back to the window starts the second anew.
            window->bringToFront();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QVERIFY(timer->isActive());
            // The offscreen platform forgets the active window when it is hidden; a desktop
            // activates it again.
            QApplication::setActiveWindow(window);
            QVERIFY(window->isActiveWindow());
            readTimerEnds();
            QVERIFY(!m_fixture.storedUnread(u"b"_s));
        }
    }

    void readStateSurvivesARestart()
    {
        m_fixture.addProject(u"seen"_s, m_fixture.now.addSecs(-60));
        m_fixture.addProject(u"new"_s, m_fixture.now.addSecs(-120));
        m_fixture.addProject(u"older"_s, m_fixture.now.addDays(-3));
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        QCOMPARE(m_fixture.currentGuid(window->browser()->recentGrid()), u"seen"_s);
        readTimerEnds();

        window = m_fixture.startShown(); // the next start
        QVERIFY(window);
        ui::ProjectGrid* grid = window->browser()->recentGrid();
        QVERIFY(!drawnBold(grid, test::WindowFixture::rowOf(grid, u"seen"_s)));
        QVERIFY(drawnBold(grid, test::WindowFixture::rowOf(grid, u"new"_s)));
        QVERIFY(drawnBold(window->browser()->archiveGrid(), 0));
        QCOMPARE(window->browser()->pages()->tabText(0), u"Недавние (1)"_s);
        QCOMPARE(window->browser()->pages()->tabText(1), u"Архив (1)"_s);
        QCOMPARE(window->tray()->unreadCount(), 2);
    }

    void markAllRead_data()
    {
        QTest::addColumn<bool>("fromRowMenu");
        QTest::newRow("ribbon") << false;
        QTest::newRow("row menu") << true;
    }

    void markAllRead()
    {
        QFETCH(bool, fromRowMenu);
        for (int i = 0; i < 3; ++i)
            m_fixture.addProject(u"r%1"_s.arg(i), m_fixture.now.addSecs(-60 * (i + 1)));
        m_fixture.addProject(u"a"_s, m_fixture.now.addDays(-4));
        ui::MainWindow* window = m_fixture.start();
        // A run stores this one after the lists were read: it stays new until they show it.
        m_fixture.addProject(u"meanwhile"_s, m_fixture.now);
        QCOMPARE(window->tray()->unreadCount(), 4);
        QCOMPARE(window->ribbon()->markAllReadButton()->toolTip(), u"Отметить все как прочитанные"_s);

        if (fromRowMenu)
            QVERIFY(chooseFromRowMenu(window, window->browser()->recentGrid(), 2,
                                      ui::ProjectActions::kMarkAllRead));
        else
            window->ribbon()->markAllReadButton()->click();

        for (ui::ProjectGrid* grid : {window->browser()->recentGrid(), window->browser()->archiveGrid()})
            for (int row = 0; row < grid->model()->rowCount(); ++row) {
                QVERIFY(!drawnBold(grid, row));
                QVERIFY(!unreadRole(grid, row));
            }
        for (const QString& guid : {u"r0"_s, u"r1"_s, u"r2"_s, u"a"_s})
            QVERIFY(!m_fixture.storedUnread(guid));
        QVERIFY(m_fixture.storedUnread(u"meanwhile"_s));
        QCOMPARE(window->browser()->pages()->tabText(0), u"Недавние"_s);
        QCOMPARE(window->browser()->pages()->tabText(1), u"Архив"_s);
        QCOMPARE(window->tray()->unreadCount(), 0);
        QVERIFY(!badged(window->tray()->icon()->icon()));

        // With nothing unread, the menu has nothing to mark.
        QVERIFY(
            !chooseFromRowMenu(window, window->browser()->recentGrid(), 0, ui::ProjectActions::kMarkAllRead));
    }

    void rowMenuMarksOneReadOrUnread()
    {
        m_fixture.addProject(u"a"_s, m_fixture.now.addSecs(-60));
        m_fixture.addProject(u"b"_s, m_fixture.now.addSecs(-120));
        ui::MainWindow* window = m_fixture.start();
        ui::ProjectGrid* grid = window->browser()->recentGrid();

        QVERIFY(chooseFromRowMenu(window, grid, 1, ui::ProjectActions::kMarkRead));
        QCOMPARE(grid->view()->currentRow(), 1); // the menu's row became the current one
        QVERIFY(!drawnBold(grid, 1));
        QVERIFY(!m_fixture.storedUnread(u"b"_s));
        QCOMPARE(window->browser()->pages()->tabText(0), u"Недавние (1)"_s);
        QVERIFY(!chooseFromRowMenu(window, grid, 1, ui::ProjectActions::kMarkRead));

        QVERIFY(chooseFromRowMenu(window, grid, 1, ui::ProjectActions::kMarkUnread));
        QVERIFY(drawnBold(grid, 1));
        QVERIFY(m_fixture.storedUnread(u"b"_s));
        QCOMPARE(window->browser()->pages()->tabText(0), u"Недавние (2)"_s);
    }

    void trayHintSaysWhatIsNewAndWhenTheNextUpdateComes()
    {
        ui::MainWindow* window = m_fixture.start();
        QCOMPARE(window->tray()->icon()->toolTip(), u"Kestrova"_s); // nothing new, no countdown
        QVERIFY(!badged(window->tray()->icon()->icon()));

        m_fixture.addProject(u"a"_s, m_fixture.now);
        window = m_fixture.start();
        window->autoUpdate()->setPeriod(10);
        window->autoUpdate()->setOn(true); // the countdown runs from now
        m_fixture.tick();
        QCOMPARE(window->tray()->icon()->toolTip(),
                 u"Kestrova\nНовых проектов: 1\nСледующее обновление в "_s +
                     m_fixture.now.addSecs(600).toString(u"HH:mm"_s));
        QVERIFY(badged(window->tray()->icon()->icon()));

        window->autoUpdateButton()->click(); // off
        QCOMPARE(window->tray()->icon()->toolTip(), u"Kestrova\nНовых проектов: 1"_s);
    }
};

QTEST_MAIN(TestUnread)
#include "tst_unread.moc"
