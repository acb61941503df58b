// bench/window_stall: how long the main window's event loop stalls while an update run stores
// 10,000 new projects (200 feeds × 50 items served over HTTPS from 127.0.0.1 by the tests'
// server on a thread of its own).
//
// The window starts on an archive of --projects projects; while the cold run goes, a timer on the
// window's thread does what a user does, one thing per tick: marks the current project read or
// unread, types a note and leaves the project (which saves it), sorts a list, types a search and
// clears it. Prints the longest gap between the loop's turns and the slowest of each action.
// With --direct, read marks and notes are written straight on the window's connection (waiting
// in its busy timeout when the run holds the database), as before the window's writes were
// deferred.
//
//   build/bench/window_stall [--projects N] [--direct]

#include "app/Startup.h"
#include "harvest/UpdateRunner.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "store/Connection.h"
#include "store/ProjectDetails.h"
#include "store/Query.h"
#include "store/Script.h"
#include "store/Sql.h"
#include "store/UnreadProjects.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestFeeds.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProjectBrowser.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/main/ProjectGrid.h"
#include "ui/main/ProjectListModel.h"
#include "ui/main/Workspace.h"
#include "ui/widgets/GridView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <map>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

// 200 × 50 gives the 10,000 new items; makeDatabase subscribes subcategories 1 to kFeeds, and the
// server keys each item's guid as subcat × 1000 + i, so guids stay distinct across feeds while
// kItems stays below 1000.
constexpr int kFeeds = 200;
constexpr int kItems = 50;

/// 200 feeds of 50 items each, about 1.5 KB of description per item, on a thread of their own.
class FeedServer
{
public:
    // Starts the thread, moves m_anchor onto it and runs the setup lambda there with a blocking
    // queued call, so the server is created on and belongs to the server thread, and the
    // constructor returns only after listen() succeeded; host() is usable from then on.
    FeedServer()
    {
        m_thread.start();
        // The move must happen before invokeMethod: the lambda runs on the thread m_anchor lives
        // on, and the server created inside it takes that thread as its own.
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_anchor,
            [this] {
                m_server = new test::HttpsTestServer(test::HttpsTestServer::Mode::Https);
                m_server->setHandler([](const test::TestRequest& request) {
                    // The subcategory comes from the request's query string, e.g. a target ending
                    // in "?subcategory=7" gives 7 and guids 7000 to 7049; a missing or non-numeric
                    // value gives 0.
                    const int subcat =
                        QUrlQuery(request.target.section(u'?', 1)).queryItemValue(u"subcategory"_s).toInt();
                    QList<test::Item> items;
                    for (int i = 0; i < kItems; ++i) {
                        test::Item item;
                        item.guid = QByteArray::number(subcat * 1000 + i);
                        item.title = "Сайт под ключ для магазина №" + item.guid + " (Бюджет: 15 000 руб.)";
                        item.description = QByteArray("Нужно сделать проект аккуратно и в срок, с понятной "
                                                      "структурой кода и документацией. ")
                                               .repeated(12);
                        items << item;
                    }
                    return test::TestResponse::ok(test::rss(items));
                });
                // qFatal ends the benchmark when no port can be had; it runs inside the blocking
                // call, before the constructor returns.
                if (!m_server->listen())
                    qFatal("no port for the server");
            },
            Qt::BlockingQueuedConnection);
    }
    // The server is deleted on its own thread, and the blocking call waits for that to finish
    // before the thread is told to quit and joined.
    ~FeedServer()
    {
        QMetaObject::invokeMethod(
            &m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Called from the main thread; m_server is set by then because the constructor blocked until
    // setup finished.
    QString host() const { return m_server->host(); }

private:
    QThread m_thread;
    QObject m_anchor;
    test::HttpsTestServer* m_server = nullptr;
};

/// The shipped database with the feeds subscribed and `projects` older projects stored.
void makeDatabase(const QString& path, int projects)
{
    QFile script(QStringLiteral(KESTROVA_DB_SQL));
    if (!script.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", KESTROVA_DB_SQL);
    store::createDatabase(path, QString::fromUtf8(script.readAll()));
    store::Connection connection;
    connection.openFile(path);
    const QSqlDatabase db = connection.database();
    // One write transaction holds every subscription and project insert, committed once at the end
    // rather than once per row.
    store::exec(db, store::sql::kBeginWrite);
    QSqlQuery subscribe = store::prepare(db, store::sql::kInsertSubscription);
    for (int i = 1; i <= kFeeds; ++i) {
        // Categories cycle through 1 to 5: feed 1 gets 2, feed 4 gets 5, feed 5 gets 1.
        subscribe.bindValue(u":cat"_s, 1 + i % 5);
        subscribe.bindValue(u":subcat"_s, i);
        subscribe.bindValue(u":name"_s, u"Подписка %1"_s.arg(i));
        store::exec(subscribe);
    }
    QSqlQuery insert = store::prepare(db, store::sql::kInsertProject);
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < projects; ++i) {
        insert.bindValue(u":title"_s, u"Старый проект %1 логотип"_s.arg(i));
        insert.bindValue(u":link"_s, u"https://freelance.example/old/%1"_s.arg(i));
        insert.bindValue(u":description"_s, u"Описание старого проекта %1, дизайн и вёрстка."_s.arg(i));
        insert.bindValue(u":guid"_s, u"old-%1"_s.arg(i));
        // Each older project is dated a minute before the one before it: project 0 now, project 3
        // three minutes ago.
        insert.bindValue(u":DateCreate"_s, now.addSecs(-60 * i).toString(store::sql::kDateTimeFormat));
        // Budgets run 0, 100, … 4900 and repeat, so every 50th project has budget 0.
        insert.bindValue(u":Budget"_s, 100 * (i % 50));
        insert.bindValue(u":Cy"_s, u"руб."_s);
        store::exec(insert);
    }
    store::exec(db, store::sql::kCommit);
}

/// The slowest of each action and the longest gap between the loop's turns.
struct Stalls
{
    // Keyed by the action's label; count holds how often each action was timed, and std::map
    // prints the labels in sorted order.
    std::map<QString, double> slowest;
    std::map<QString, int> count;
    double longestGap = 0;
};

// Runs body once and returns its wall time in milliseconds, from a nanosecond reading.
template <typename Body> double milliseconds(Body&& body)
{
    QElapsedTimer timer;
    timer.start();
    body();
    return double(timer.nsecsElapsed()) / 1e6;
}

/// One user action per call, in turn.
void act(ui::MainWindow& window, int turn, bool direct, Stalls& stalls)
{
    ui::ProjectBrowser* browser = window.browser();
    ui::GridView* view = browser->recentGrid()->view();
    ui::ProjectListModel* list = browser->recentList();
    // The row cycles with the turn over the list's rows; max(1, …) keeps the modulo defined when
    // the list is empty, and then row is 0.
    const int row = turn % std::max(1, list->rowCount());
    // Each timed action updates its slowest time and its count.
    const auto time = [&stalls](const QString& what, auto&& body) {
        const double ms = milliseconds(body);
        stalls.slowest[what] = std::max(stalls.slowest[what], ms);
        ++stalls.count[what];
    };
    switch (turn % 5) {
    case 0:
        time(u"mark read / unread"_s, [&] {
            // With no project at the row, the mark goes through the list model even under
            // --direct.
            const store::ProjectRow* project = list->project(row);
            if (direct && project)
                store::setProjectUnread(window.connection().database(), project->id, turn % 2 == 0);
            else
                list->setUnread(row, turn % 2 == 0);
        });
        break;
    case 1:
        time(u"save a note (leave the project)"_s, [&] {
            // Selecting the row loads that project into the details panel, which the note then
            // edits.
            view->setCurrentRow(row);
            QPlainTextEdit* memo = browser->details()->descriptionMemo();
            memo->setReadOnly(false);
            memo->setPlainText(u"Заметка %1"_s.arg(turn));
            // Under --direct the note is written here on the window's connection and the panel is
            // told it is saved before the next row is selected; otherwise selecting row + 1 is the
            // save being timed.
            if (direct && browser->details()->descriptionEdited()) {
                store::saveUserDescription(window.connection().database(), browser->details()->projectId(),
                                           memo->toPlainText());
                browser->details()->setDescriptionSaved();
            }
            view->setCurrentRow(row + 1);
        });
        break;
    case 2:
        time(u"sort a list"_s, [&] {
            // Case 2 falls on turns 2, 7, 12, …, so the column alternates: turn 2 sorts by date,
            // turn 7 by title.
            list->sort(turn % 2 ? ui::ProjectListModel::TitleColumn : ui::ProjectListModel::DateColumn,
                       Qt::DescendingOrder);
        });
        break;
    case 3:
        time(u"search (a word typed, then cleared)"_s, [&] {
            browser->searchEdit()->setText(u"логотип"_s);
            // Delivers the events the typed text posted, so the work they start is counted in this
            // action and not left for a later turn.
            QCoreApplication::sendPostedEvents();
            browser->searchEdit()->clear();
        });
        break;
    default:
        // Reached when turn % 5 is 4.
        time(u"step to the next project"_s, [&] { view->setCurrentRow(row + 1); });
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display the window runs offscreen; a platform already set in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    // Defaults to 20000 projects stored before the run.
    const QCommandLineOption projectsOption(u"projects"_s, u"projects stored before the run"_s, u"N"_s,
                                            u"20000"_s);
    const QCommandLineOption directOption(u"direct"_s,
                                          u"write marks and notes straight, waiting for the run"_s);
    parser.addOptions({projectsOption, directOption});
    parser.addHelpOption();
    parser.process(app);
    const bool direct = parser.isSet(directOption);

    // The server comes first because its host is written into the settings below.
    FeedServer server;
    QTemporaryDir dir;
    makeDatabase(dir.filePath(u"db.mdb"_s), parser.value(projectsOption).toInt());
    const QString iniFileName = dir.filePath(u"Kestrova.ini"_s);
    {
        settings::IniFile ini(iniFileName);
        settings::write(ini, settings::keys::kExchangeHost, server.host());
        settings::write(ini, settings::keys::kCaFile, QStringLiteral(KESTROVA_TEST_DATA "/tls/ca.pem"));
    }
    app::StartupOptions options;
    // Startup is pointed at the temporary folder that holds db.mdb and Kestrova.ini.
    options.programDir = dir.path();
    options.trayAvailable = [] {
        return true;
    };
    ui::MainWindow window(app::Startup::run(options), options);
    window.show();
    // Lets the window show and settle before anything is timed.
    QApplication::processEvents();

    Stalls stalls;
    QElapsedTimer sinceTurn;
    int turn = 0;
    QTimer user;
    // A gap spans the 5 ms interval plus any time the loop was busy elsewhere, so a 50 ms gap
    // means about 45 ms of stall.
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        // The gap is read before the action, and sinceTurn restarts after it, so an action's own
        // time never counts as a gap.
        stalls.longestGap = std::max(stalls.longestGap, double(sinceTurn.nsecsElapsed()) / 1e6);
        act(window, turn++, direct, stalls);
        sinceTurn.start();
    });
    QEventLoop loop;
    harvest::RunSummary summary;
    // Ends the local loop when the run finishes and keeps its summary for the report.
    QObject::connect(window.updateRunner(), &harvest::UpdateRunner::runFinished, &loop,
                     [&](const harvest::RunSummary& result) {
                         summary = result;
                         loop.quit();
                     });
    QElapsedTimer wall;
    wall.start();
    // The run gets the database and settings paths; sinceTurn starts right after, so the first gap
    // counts from the run's start.
    window.updateRunner()->start({dir.filePath(u"db.mdb"_s), iniFileName});
    sinceTurn.start();
    user.start();
    // The user timer ticks inside this loop until runFinished quits it.
    loop.exec();
    user.stop();

    QTextStream out(stdout);
    out << u"window_stall%1: cold run of %2 feeds × %3 items, new %4, wall %5 s, %6 user actions"_s
               .arg(direct ? u" --direct"_s : QString())
               .arg(kFeeds)
               .arg(kItems)
               .arg(summary.inserted)
               .arg(double(wall.nsecsElapsed()) / 1e9, 0, 'f', 2)
               .arg(turn)
        << Qt::endl;
    out << u"longest stall of the window's event loop: %1 ms (goal ≤ 50 ms)"_s.arg(stalls.longestGap, 0, 'f',
                                                                                   1)
        << Qt::endl;
    for (const auto& [what, ms] : stalls.slowest)
        out << u"  slowest %1: %2 ms (of %3)"_s.arg(what).arg(ms, 0, 'f', 1).arg(stalls.count[what])
            << Qt::endl;
    // Exit status 1 when the run reported an error, else 0.
    return summary.error.isEmpty() ? 0 : 1;
}
