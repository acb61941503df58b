// kestrova-update runs the command for new projects: the real executable against a real HTTPS
// server on 127.0.0.1, a program folder with db.mdb and Kestrova.ini, and real shells.

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFeeds.h"
#include "tests/tools/UpdateTool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;
using namespace Qt::StringLiterals;
using kestrova::test::fileText;
using kestrova::test::Finished;
using test::HttpsTestServer;
using test::TestResponse;

// Tests that kestrova-update runs the configured project command once for each new project. Each
// test builds a temporary program folder with a database subscribed to category 1, subcategory 0
// and a Kestrova.ini aimed at the in-process HTTPS server. It then serves a feed for that section,
// runs the real tool on the folder and checks three things: what the shell command wrote, the
// tool's error output and the projects table. init empties the server's responses and recorded
// requests before every test, so one test's feed never answers another's run.
class TestUpdateCommand : public QObject
{
    Q_OBJECT

private:
    HttpsTestServer m_server{HttpsTestServer::Mode::Https};

    Finished runTool(const QStringList& arguments) { return test::runUpdateTool(arguments, 60000); }

    /// A folder subscribed to one section, its command `command`; the database's path.
    QString makeFolder(QTemporaryDir& dir, const QString& command)
    {
        const QString database = test::makeDatabase(dir.path());
        settings::IniFile ini(dir.filePath(u"Kestrova.ini"_s));
        settings::write(ini, settings::keys::kExchangeHost, m_server.host());
        settings::write(ini, settings::keys::kVersionHost, u"127.0.0.1:9"_s);
        settings::write(ini, settings::keys::kCaFile, HttpsTestServer::caFile());
        // Today's version check is recorded as done and the version host points at a local port,
        // in the same way the package test keeps the run away from the version server.
        settings::write(ini, settings::keys::kLastVersionCheck, QDate::currentDate());
        // Projects whose title holds this keyword get no command run: the test item titled "Спам"
        // is expected to be skipped despite the capital letter.
        settings::write(ini, settings::keys::kExcludeKeywords, u"спам"_s);
        settings::write(ini, settings::keys::kProjectCommand, command);
        store::Connection connection;
        connection.openFile(database);
        QSqlQuery insert = store::prepare(connection.database(), store::sql::kInsertSubscription);
        insert.bindValue(u":cat"_s, 1);
        // Subcategory 0 matches test::feedTarget(1, 0), the target every test here sets a response
        // for.
        insert.bindValue(u":subcat"_s, 0);
        insert.bindValue(u":name"_s, u"Разработка сайтов"_s);
        store::exec(insert);
        return database;
    }

    static int storedProjects(const QString& database)
    {
        store::Connection connection;
        connection.openFile(database);
        QSqlQuery query = store::exec(connection.database(), u"SELECT count(*) FROM projects"_s);
        // -1 marks a query that returned no row, so it cannot be mistaken for an empty table.
        return query.next() ? query.value(0).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        // Test mode sends this process's standard locations to test folders rather than the user's
        // own.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_server.listen());
    }

    void init()
    {
        m_server.clearResponses();
        m_server.clearRequests();
    }

    void eachNewProjectArrivesInTheEnvironment()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(u"out"_s);
        const QString canary = dir.filePath(u"canary"_s);
        QVERIFY(QDir().mkpath(out));
        // Each project's variables in a folder named after the link's end.
        const QString database = makeFolder(
            dir, u"d='%1'/\"${KESTROVA_LINK##*/}\" && mkdir \"$d\" && for v in TITLE LINK BUDGET CURRENCY "
                 "CATEGORIES DATE DESCRIPTION; do printenv \"KESTROVA_$v\" > \"$d/$v\"; done"_s.arg(out));
        // The title and description embed $(...) and backticks that would create the canary file
        // if a shell ever evaluated them; the check after the run asserts that file never appears.
        test::Item tricky{"t1"};
        tricky.title = "Бот 'для' $(touch " + canary.toUtf8() + ") `touch " + canary.toUtf8() +
                       "` (Бюджет: 15 000 руб.)";
        tricky.description = "Строка 1\nСтрока $(touch " + canary.toUtf8() + ")";
        test::Item plain{"t2"};
        plain.title = "Логотип";
        // Excluded by the keyword set in makeFolder, so only t1 and t2 are expected to get
        // folders.
        test::Item refused{"t3"};
        refused.title = "Спам";
        m_server.setResponse(test::feedTarget(1, 0), TestResponse::ok(test::rss({tricky, plain, refused})));

        const Finished run = runTool({u"--dir"_s, dir.path()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // An empty error output means no command failure was reported for either project.
        QCOMPARE(run.err, QString());
        QCOMPARE(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{u"t1"_s, u"t2"_s}));
        QVERIFY2(!QFile::exists(canary), "a project's field was run by the shell");

        // What the command got is what the database holds.
        store::Connection connection;
        connection.openFile(database);
        QSqlQuery stored =
            store::exec(connection.database(), u"SELECT title, link, Budget, Cy, description FROM projects "
                                               "WHERE guid = 't1'"_s);
        QVERIFY(stored.next());
        const auto value = [&out](const QString& name) {
            // printenv ends its output with a newline; chopped(1) drops it, which is why a
            // variable with an empty value leaves a file holding just "\n".
            return fileText(out + u"/t1/"_s + name).chopped(1);
        };
        // The stored title still carries the shell text, so the TITLE comparison proves the
        // command received it literally.
        QVERIFY(stored.value(0).toString().contains(u"$(touch"_s));
        QCOMPARE(value(u"TITLE"_s), stored.value(0).toString());
        QCOMPARE(value(u"LINK"_s), stored.value(1).toString());
        // The title's "15 000 руб." arrives as the digits only, with the space removed.
        QCOMPARE(value(u"BUDGET"_s), u"15000"_s);
        QCOMPARE(value(u"CURRENCY"_s), stored.value(3).toString());
        QCOMPARE(value(u"DESCRIPTION"_s), stored.value(4).toString());
        QVERIFY(value(u"DESCRIPTION"_s).contains(u'\n'));
        QCOMPARE(value(u"CATEGORIES"_s), u"Программирование"_s); // the item's category
        // 16:40 GMT is 19:40 in Moscow, where the tests run.
        QCOMPARE(value(u"DATE"_s), u"2019-12-11T19:40:00+03:00"_s);
        QCOMPARE(fileText(out + u"/t2/BUDGET"_s), u"\n"_s); // no budget
        QCOMPARE(fileText(out + u"/t2/CURRENCY"_s), u"\n"_s);

        // Known projects don't run it again.
        QVERIFY(QDir(out).removeRecursively() && QDir().mkpath(out));
        // The feed is unchanged, so t1 and t2 are already stored and the command must leave the
        // emptied out folder empty.
        const Finished again = runTool({u"--dir"_s, dir.path()});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }

    void failuresAreToldAndLoseNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("lines"); // on the error output, in any order
        // Both projects fail the same way; each line names the project, the exit code and the
        // command's own stderr text.
        QTest::newRow("exit status")
            << u"echo 'бот не отвечает' >&2; exit 3"_s
            << QStringList{u"kestrova-update: команда для проекта «Первый»: код выхода 3: бот не отвечает"_s,
                           u"kestrova-update: команда для проекта «Второй»: код выхода 3: бот не отвечает"_s};
        // Only "Первый" passes the test; "Второй" exits 1 with nothing on stderr, so its line ends
        // after the code.
        QTest::newRow("one of them fails")
            << u"[ \"$KESTROVA_TITLE\" = 'Первый' ] || exit 1"_s
            << QStringList{u"kestrova-update: команда для проекта «Второй»: код выхода 1"_s};
        // A pipeline of two 20-second sleeps outlasts the 0.5 s limit passed on the command line,
        // so each project's command is stopped.
        QTest::newRow("time limit") << u"sleep 20 | sleep 20"_s
                                    << QStringList{
                                           u"kestrova-update: команда для проекта «Первый»: остановлена "
                                           "через 0.5 с"_s,
                                           u"kestrova-update: команда для проекта «Второй»: остановлена "
                                           "через 0.5 с"_s};
    }

    void failuresAreToldAndLoseNothing()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString database = makeFolder(dir, command);
        test::Item first{"f1"};
        first.title = "Первый";
        test::Item second{"f2"};
        second.title = "Второй";
        m_server.setResponse(test::feedTarget(1, 0), TestResponse::ok(test::rss({first, second})));

        // The 0.5 given here is the figure the "остановлена через 0.5 с" lines must show.
        const Finished run = runTool({u"--command-time-limit"_s, u"0.5"_s, u"--dir"_s, dir.path()});
        // The run went through: its status and its lines are those of a run without a command.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(u"новых: 2"_s), qPrintable(run.out));
        // The two projects' lines may come in either order, so both lists are sorted before they
        // are compared.
        QStringList told = run.err.split(u'\n', Qt::SkipEmptyParts);
        told.sort();
        lines.sort();
        QCOMPARE(told, lines);
        // Both projects are stored whatever their commands did.
        QCOMPARE(storedProjects(database), 2);
    }
};

QTEST_GUILESS_MAIN(TestUpdateCommand)
#include "tst_updatecommand.moc"
