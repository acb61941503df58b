// kestrova-update as a user runs it: the real executable against a real HTTPS server on
// 127.0.0.1, a plain-HTTP version server, and a program folder with db.mdb and Kestrova.ini.

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "store/Connection.h"
#include "store/FeedHealth.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestDatabase.h"
#include "tests/tools/UpdateTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

using namespace kestrova;
using namespace Qt::StringLiterals;
using kestrova::test::Finished;
using test::HttpsTestServer;
using test::TestResponse;

namespace {

// Rows come back in id order, that is, in the order the runs inserted them; stored() turns each
// into "guid title".
const QString kGuids = u"SELECT guid, title FROM projects ORDER BY id"_s;

// One RSS item whose guid is also the tail of its link, with a fixed description, category and
// date, so two items differ only by guid and title.
QByteArray item(const QByteArray& guid, const QByteArray& title)
{
    return "<item><title>" + title + "</title><link>https://freelance.example/p/" + guid +
           "</link><description>Описание</description><guid>" + guid +
           "</guid><category>Программирование</category><pubDate>Wed, 11 Dec 2019 16:40:00 "
           "GMT</pubDate></item>";
}

// The smallest feed the runs read: no version attribute and no channel title. rss({}) is a channel
// with no items, which a run counts as read with nothing in it.
QByteArray rss(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel>" + items + "</channel></rss>";
}

} // namespace

// Each test starts the real kestrova-update against the two servers below, which stay up for the
// whole class; init() empties them between tests so that the counts of requests and hits belong to
// one test.
class TestKestrovaUpdate : public QObject
{
    Q_OBJECT

private:
    // Serves the feeds, over HTTPS with the test CA that makeFolder writes into the settings.
    HttpsTestServer m_server{HttpsTestServer::Mode::Https};
    // Answers the daily version check over plain HTTP.
    HttpsTestServer m_versions{HttpsTestServer::Mode::Http};

    // Past 30 s, runUpdateTool calls qFatal, which ends the whole test executable and not just
    // this test.
    Finished runTool(const QStringList& arguments) { return test::runUpdateTool(arguments, 30000); }

    // Builds a program folder: db.mdb from the shipped script, and a Kestrova.ini that points at
    // both servers with a 1-second timeout and the saved filter "сайт" without budget-less items.
    // It then adds subscriptions 1 and 2 of category 1, whose feeds are
    // /rss/all.xml?subcategory=N&category=1. Returns the database path.
    QString makeFolder(QTemporaryDir& dir)
    {
        const QString database = test::makeDatabase(dir.path());
        settings::IniFile ini(dir.filePath(u"Kestrova.ini"_s));
        settings::write(ini, settings::keys::kExchangeHost, m_server.host());
        settings::write(ini, settings::keys::kVersionHost, m_versions.host());
        settings::write(ini, settings::keys::kCaFile, HttpsTestServer::caFile());
        settings::write(ini, settings::keys::kTimeout, 1);
        // Yesterday, so the first run of a test asks the version server; a second run the same day
        // finds today's date there and doesn't.
        settings::write(ini, settings::keys::kLastVersionCheck, QDate::currentDate().addDays(-1));
        settings::write(ini, settings::keys::kKeywords, u"сайт"_s);
        settings::write(ini, settings::keys::kAcceptWithoutBudget, false);

        store::Connection connection;
        connection.openFile(database);
        // Prepared once and bound again for each subscription.
        QSqlQuery insert = store::prepare(connection.database(), store::sql::kInsertSubscription);
        const QList<std::pair<int, QString>> subscriptions = {{1, u"Веб-программирование"_s},
                                                              {2, u"Сайт «под ключ»"_s}};
        for (const auto& [subcat, name] : subscriptions) {
            insert.bindValue(u":cat"_s, 1);
            insert.bindValue(u":subcat"_s, subcat);
            insert.bindValue(u":name"_s, name);
            store::exec(insert);
        }
        return database;
    }

    // Opens its own connection each time, so it reads what the finished process committed. Gives
    // an empty list when projects has no rows.
    QStringList stored(const QString& database)
    {
        store::Connection connection;
        connection.openFile(database);
        QSqlQuery query = store::exec(connection.database(), kGuids);
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString() + u' ' + query.value(1).toString();
        return rows;
    }

private slots:
    // Both servers listen once for the whole class, and their host() values are what makeFolder
    // writes. Test mode keeps this process's standard paths away from the user's own.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_server.listen());
        QVERIFY(m_versions.listen());
    }

    // Qt Test calls this before every test function and every data row, so no answer set by one
    // test reaches another.
    void init()
    {
        m_server.clearResponses();
        m_server.clearRequests();
        m_versions.clearResponses();
        m_versions.clearRequests();
    }

    // Feed 1 gives three items and feed 2 answers HTTP 500. With the filter "сайт", "Логотип" is
    // left out: 3 items, 2 accepted, 2 new. The version server offers 1.4.
    void runFillsTheFolder()
    {
        QTemporaryDir dir;
        const QString database = makeFolder(dir);
        m_server.setResponse(u"/rss/all.xml?subcategory=1&category=1"_s,
                             TestResponse::ok(rss(item("a", "Сайт (Бюджет: 1 000 руб.)") +
                                                  item("b", "Логотип") + item("c", "Доработка сайта"))));
        m_server.setResponse(u"/rss/all.xml?subcategory=2&category=1"_s, TestResponse::withStatus(500));
        m_versions.setResponse(u"/kestrova/update.php"_s,
                               TestResponse::ok("<u><Version>1.4</Version><Text>Строка 1\nСтрока 2</Text>"
                                                "<Path>https://kestrova.example/1.4</Path></u>"));

        const Finished run = runTool({u"--dir"_s, dir.path()});
        // Status 4 marks a run in which at least one feed could not be had; the other feed's items
        // are still stored.
        QVERIFY2(run.exitCode == 4, qPrintable(run.err)); // a feed could not be had
        // Warnings are on without any logging rules: the failed feed left its line.
        QVERIFY2(run.err.contains(u"kestrova.harvest: "_s), qPrintable(run.err));
        // SkipEmptyParts drops the empty piece after the last newline, so the count is the run's
        // lines: two feed lines, the version notice, the totals and the failed feed repeated.
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], u"[1/2] Веб-программирование (1/1): элементов 3, принято 2, новых 2, обновлено 0, "
                           "без изменений 0"_s);
        QVERIFY2(lines[1].startsWith(u"[2/2] Сайт «под ключ» (1/2): лента не получена: "_s),
                 qPrintable(lines[1]));
        QCOMPARE(lines[2], u"Доступна новая версия: 1.4 https://kestrova.example/1.4"_s);
        QCOMPARE(lines[3],
                 u"Лент прочитано: 1, не получено: 1. Элементов: 3, принято: 2, новых: 2, обновлено: 0, "
                 "без изменений: 0."_s);
        QCOMPARE(lines[4], u"Не получена лента Сайт «под ключ» (1/2): Ответ сервера: HTTP 500"_s);

        // Filled as the program would: the saved filter of the settings file applied.
        QCOMPARE(stored(database), (QStringList{u"a Сайт "_s, u"c Доработка сайта"_s}));
        // Read after the run, because the run writes the version notice and the date of the check
        // into the same settings file.
        const settings::IniFile ini(dir.filePath(u"Kestrova.ini"_s));
        const settings::VersionNotice notice = settings::loadVersionNotice(ini);
        QCOMPARE(notice.number, u"1.4"_s);
        QCOMPARE(notice.text, u"Строка 1\r\nСтрока 2"_s);
        QCOMPARE(notice.lastCheck, QDate::currentDate());

        // The same day again, every feed read: the items are known and unchanged, the version
        // server isn't asked.
        m_server.setResponse(u"/rss/all.xml?subcategory=2&category=1"_s, TestResponse::ok(rss({})));
        // Both feeds now answer 200, and feed 2 has no items. Items a and c come again unchanged
        // ("без изменений 2"), and the version server keeps its single request from the first run
        // because lastCheck is now today.
        const Finished again = runTool({u"--dir"_s, dir.path()});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.out.contains(u"новых 0, обновлено 0, без изменений 2"_s), qPrintable(again.out));
        QCOMPARE(m_versions.requests().size(), 1);
        QCOMPARE(again.err, QString());
    }

    // The bare path answers both subscriptions' targets here, as the expected status 0 requires.
    void normalRunWritesNoWarning()
    {
        // Every feed read and the daily check answered with the running version: nothing went
        // wrong, so nothing reaches the terminal but the run's own lines (warnings are on).
        QTemporaryDir dir;
        makeFolder(dir);
        m_server.setResponse(u"/rss/all.xml"_s, TestResponse::ok(rss(item("a", "Сайт"))));
        // KESTROVA_VERSION is pasted into the literal, so the offered version equals the running
        // one and no "Доступна новая версия" line may appear.
        m_versions.setResponse(u"/kestrova/update.php"_s,
                               TestResponse::ok("<u><Version>" KESTROVA_VERSION "</Version><Text></Text>"
                                                "<Path>https://kestrova.example/</Path></u>"));

        const Finished run = runTool({u"--dir"_s, dir.path()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(m_versions.requests().size(), 1);
        QCOMPARE(run.err, QString());
        QVERIFY2(!run.out.contains(u"Доступна новая версия"_s), qPrintable(run.out));
    }

    // Checks the two ways a feed can be read without new items: an ETag answered with 304, and a
    // Retry-After the run must honour on its next start.
    void unchangedAndWaitingFeedsHaveTheirLines()
    {
        QTemporaryDir dir;
        const QString database = makeFolder(dir);
        {
            // A file of an older version: the run adds what it keeps the feeds' health in.
            store::Connection connection;
            connection.openFile(database);
            store::exec(connection.database(), u"DROP TABLE feed_health"_s);
        }
        // Every answer carries ETag "7"; a request that sends it back in If-None-Match gets 304.
        // The second run's line for feed 1 ("без изменений с прошлого чтения") comes from that.
        m_server.setHandler([](const test::TestRequest& request) {
            TestResponse answer = request.header("If-None-Match") == "\"7\""
                                      ? TestResponse::withStatus(304)
                                      : TestResponse::ok(rss(item("a", "Сайт")));
            answer.headers.append({QByteArray("ETag"), QByteArray("\"7\"")});
            return answer;
        });
        // 503 with Retry-After 3600 seconds. This fixed response for subcat 2 answers instead of
        // the handler, as the expected 503 line shows.
        TestResponse busy = TestResponse::withStatus(503);
        busy.headers.append({QByteArray("Retry-After"), QByteArray("3600")});
        m_server.setResponse(u"/rss/all.xml?subcategory=2&category=1"_s, busy);

        const Finished first = runTool({u"--dir"_s, dir.path()});
        // The 503 counts as a failed feed, so the first run ends with 4.
        QCOMPARE(first.exitCode, 4);
        QDateTime waitUntil;
        {
            store::Connection connection;
            connection.openFile(database);
            // The wait the run saved for subcat 2; it is formatted in local time as dd.MM.yyyy
            // HH:mm to match what the run printed.
            for (const store::FeedHealth& feed : store::readFeedHealth(connection.database()))
                if (feed.subcat == 2)
                    waitUntil = feed.retryAfter;
        }
        QVERIFY(waitUntil.isValid());
        const QString until = waitUntil.toLocalTime().toString(u"dd.MM.yyyy HH:mm"_s);
        QVERIFY2(
            first.out.contains(u"[2/2] Сайт «под ключ» (1/2): лента не получена: Ответ сервера: HTTP 503; "
                               "сервер просил подождать до "_s +
                               until + u'\n'),
            qPrintable(first.out));

        // The next run finds the first feed unchanged and leaves the second alone: no failure.
        const Finished again = runTool({u"--dir"_s, dir.path()});
        // A feed left alone because of its wait is no failure, so the status is 0 and stderr stays
        // empty.
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.err, QString());
        const QStringList lines = again.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], u"[1/2] Веб-программирование (1/1): без изменений с прошлого чтения"_s);
        QCOMPARE(lines[1],
                 u"[2/2] Сайт «под ключ» (1/2): не запрашивалась: сервер просил подождать до "_s + until);
        QCOMPARE(lines[2],
                 u"Лент прочитано: 1, не получено: 0. Элементов: 0, принято: 0, новых: 0, обновлено: 0, "
                 "без изменений: 0."_s);
        QCOMPARE(lines[3],
                 u"Лента Сайт «под ключ» (1/2) не запрашивалась: сервер просил подождать до "_s + until);
        // The second run never requested feed 2: the only hit since init() is the first run's 503.
        QCOMPARE(m_server.hits(u"/rss/all.xml?subcategory=2&category=1"_s), 1);
    }

    // Removes the search index, its triggers and the sort-key column, then checks that one run
    // puts back both the column and the full-text index for the project it adds.
    void aFileOfTheVersionBeforeIsBroughtUpToDate()
    {
        QTemporaryDir dir;
        const QString database = makeFolder(dir);
        {
            // Without the titles' sort keys and the search index.
            store::Connection connection;
            connection.openFile(database);
            for (const QString& statement :
                 {store::sql::kDropSearchInsertTrigger, store::sql::kDropSearchDeleteTrigger,
                  store::sql::kDropSearchUpdateTrigger, store::sql::kDropSearchIndex,
                  store::sql::kDropSearchText, u"DROP INDEX projects_title_key"_s,
                  u"ALTER TABLE projects DROP COLUMN TitleSortKey"_s})
                store::exec(connection.database(), statement);
        }
        m_server.setResponse(u"/rss/all.xml"_s, TestResponse::ok(rss(item("a", "Сайт-визитка"))));

        const Finished run = runTool({u"--dir"_s, dir.path()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(stored(database), QStringList{u"a Сайт-визитка"_s});
        store::Connection connection;
        connection.openFile(database);
        // The sort key expected is the title in lower case; it is found through projects_search,
        // so the new row is in the index as well.
        QSqlQuery found = store::exec(connection.database(),
                                      u"SELECT TitleSortKey FROM projects WHERE id IN (SELECT rowid FROM "
                                      "projects_search WHERE projects_search MATCH 'визитка')"_s);
        QVERIFY(found.next());
        QCOMPARE(found.value(0).toString(), u"сайт-визитка"_s);
    }

    // "setup" is read by failures(); when an argument list ends in "--dir", failures() appends the
    // folder. Status 1 is a folder or database refused before any request, 2 an unknown option,
    // and 3 a run broken off by a database error.
    void failures_data()
    {
        QTest::addColumn<QString>("setup"); // what the folder lacks or holds
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        // "empty" matches no branch in failures(), so the folder stays empty and has no db.mdb.
        QTest::newRow("no database") << u"empty"_s << QStringList{u"--dir"_s} << 1
                                     << u"нет файла базы данных"_s;
        QTest::newRow("not a database")
            << u"garbage"_s << QStringList{u"--dir"_s} << 1 << u"не удалось открыть базу данных"_s;
        // "--fast" is not "--dir", so no folder is appended; the run prints its usage line on
        // stderr.
        QTest::newRow("unknown option")
            << u"empty"_s << QStringList{u"--fast"_s} << 2 << u"kestrova-update [--dir"_s;
        QTest::newRow("run ended by a database error")
            << u"refusing database"_s << QStringList{u"--dir"_s} << 3 << u"обновление прервано"_s;
        // Another process (a compaction) holds the lock file for longer than the start waits.
        QTest::newRow("database held by another process")
            << u"held"_s << QStringList{u"--lock-wait"_s, u"0.5"_s, u"--dir"_s} << 1
            << u"занят другим процессом: он не освободился за 0.5 с"_s;
        QTest::newRow("empty database file") << u"empty file"_s << QStringList{u"--dir"_s} << 1 << u"пуст"_s;
        // 505 bytes is one over the limit named in the message.
        QTest::newRow("database path too long")
            << u"long path"_s << QStringList{u"--dir"_s} << 1
            << u"Путь к файлу базы данных слишком длинный (больше 504 байт)"_s;
    }

    void failures()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);

        QTemporaryDir dir;
        QString folder = dir.path();
        // -1 means no lock is held; only the "held" row opens one.
        int heldLock = -1;
        // "garbage" writes 4096 bytes of 'x'. "empty file" opens db.mdb for writing and closes it
        // with nothing written, so its size is 0.
        if (setup == u"garbage"_s || setup == u"empty file"_s) {
            QFile file(dir.filePath(u"db.mdb"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (setup == u"garbage"_s)
                file.write(QByteArray(4096, 'x'));
        } else if (setup == u"held"_s) {
            makeFolder(dir);
            heldLock = ::open(QFile::encodeName(dir.filePath(u"db.mdb.lock"_s)).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            QVERIFY(heldLock >= 0 && ::flock(heldLock, LOCK_EX | LOCK_NB) == 0);
        } else if (setup == u"long path"_s) {
            // Folders of 100 characters, then one that makes FOLDER/db.mdb 505 bytes long.
            while (folder.size() < 505 - 110)
                folder += u'/' + QString(100, u'd');
            // "/db.mdb" is 7 bytes and the slash before this folder 1, hence the 8. If dir.path()
            // is 20 characters, the loop grows it to 121, 222, 323 and 424 and stops. This folder
            // then gets 505 − 424 − 8 = 73 'f's: 424 + 1 + 73 + 7 = 505.
            folder += u'/' + QString(505 - folder.size() - 8, u'f');
            QVERIFY(QDir().mkpath(folder));
            // The database is made in dir and copied into the long folder.
            QVERIFY(QFile::copy(makeFolder(dir), folder + u"/db.mdb"_s));
            // Checked in encoded bytes, since the limit is in bytes and dir.path() could hold
            // characters wider than one byte.
            QCOMPARE(QFile::encodeName(folder + u"/db.mdb"_s).size(), 505);
        } else if (setup == u"refusing database"_s) {
            store::Connection connection;
            connection.openFile(makeFolder(dir));
            store::exec(connection.database(), u"CREATE TRIGGER refuse BEFORE INSERT ON projects BEGIN "
                                               "SELECT RAISE(ABORT, 'database or disk is full'); END"_s);
            m_server.setResponse(u"/rss/all.xml"_s, TestResponse::ok(rss(item("g", "Сайт"))));
        }
        if (arguments.last() == u"--dir"_s)
            arguments << folder;
        const Finished run = runTool(arguments);
        // Closing the descriptor releases the flock.
        if (heldLock >= 0)
            ::close(heldLock);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // A refused start must not have asked the exchange for anything.
        if (exitCode == 1)
            QCOMPARE(m_server.requests().size(), 0);
        // Nothing may be left beside the empty file, such as a journal or lock file, and the file
        // itself must stay 0 bytes.
        if (setup == u"empty file"_s) { // refused before anything was written to it
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"db.mdb"_s});
            QCOMPARE(QFileInfo(dir.filePath(u"db.mdb"_s)).size(), 0);
        }
    }

    // A folder is named by its bytes. One whose name isn't UTF-8 can't be named to Qt: the run
    // ends with status 1 and says so, and no other folder (the current directory, the user's
    // folders) stands in for it.
    void folderNamedInOtherBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("how"); // "placed": the program copied into it; "--dir", "--dir="
        QTest::addColumn<int>("exitCode");
        const QByteArray utf8 = u"Папка ü"_s.toUtf8();
        QTest::newRow("UTF-8, the program in it") << utf8 << u"placed"_s << 0;
        QTest::newRow("UTF-8, --dir") << utf8 << u"--dir"_s << 0;
        QTest::newRow("not UTF-8, the program in it") << QByteArray("\xff\xfe") << u"placed"_s << 1;
        QTest::newRow("not UTF-8, --dir") << QByteArray("a\xff\xfe") << u"--dir"_s << 1;
        QTest::newRow("not UTF-8, --dir=") << QByteArray("\xe9t\xe9") << u"--dir="_s << 1;
    }

    void folderNamedInOtherBytes()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, how);
        QFETCH(int, exitCode);

        QTemporaryDir dir;
        // The folder, made under a name Qt can write and then given its own by its bytes.
        QTemporaryDir made(dir.filePath(u"made-XXXXXX"_s));
        const QString database = makeFolder(made);
        // "placed" runs the copy with no --dir at all; status 0 and the stored row show that it
        // used the folder it sits in.
        if (how == u"placed"_s)
            QVERIFY(QFile::copy(QStringLiteral(KESTROVA_UPDATE_EXE), made.filePath(u"kestrova-update"_s)));
        made.setAutoRemove(false);
        // The name's bytes are joined to the encoded parent as bytes and never pass through
        // QString.
        const QByteArray folder = QFile::encodeName(dir.path()) + '/' + name;
        QCOMPARE(::rename(QFile::encodeName(made.path()).constData(), folder.constData()), 0);
        // The current directory holds a database of its own.
        QTemporaryDir current;
        // A database in the working directory with the same subscriptions; it must stay empty, so
        // the run never falls back on the current folder.
        const QString currentDatabase = makeFolder(current);
        m_server.setResponse(u"/rss/all.xml?subcategory=1&category=1"_s,
                             TestResponse::ok(rss(item("g", "Сайт"))));
        m_server.setResponse(u"/rss/all.xml?subcategory=2&category=1"_s, TestResponse::ok(rss({})));

        // The shell passes the bytes as they are, which QProcess's arguments can't.
        QString escaped;
        // Each byte becomes a three-digit octal escape for the shell's printf to turn back into
        // the raw byte; 'a' (97) gives "\141".
        for (const char byte : name)
            escaped += u"\\%1"_s.arg(uint(uchar(byte)), 3, 8, QChar(u'0'));
        // In the script $0 is the executable, $1 dir.path() and $2 the escaped name; the three
        // forms are the copied program, "--dir PATH" and "--dir=PATH".
        const QString command = how == u"placed"_s  ? u"exec \"$1/$(printf \"$2\")/kestrova-update\""_s
                                : how == u"--dir"_s ? u"exec \"$0\" --dir \"$1/$(printf \"$2\")\""_s
                                                    : u"exec \"$0\" \"--dir=$1/$(printf \"$2\")\""_s;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, dir.filePath(u"home"_s));
        environment.remove(u"XDG_DATA_HOME"_s);
        environment.remove(u"XDG_CONFIG_HOME"_s);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(current.path());
        QSignalSpy finished(&process, &QProcess::finished);
        // The arguments after the command fill $0, $1 and $2.
        process.start(u"/bin/sh"_s,
                      {u"-c"_s, command, QStringLiteral(KESTROVA_UPDATE_EXE), dir.path(), escaped});
        QVERIFY(finished.wait(30000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(process.exitCode() == exitCode, qPrintable(err));

        QVERIFY(stored(currentDatabase).isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath(u"home"_s)));
        // Renamed back so that stored() can open the database through a QString path and the
        // temporary folder can remove it.
        QCOMPARE(::rename(folder.constData(), QFile::encodeName(made.path()).constData()), 0);
        made.setAutoRemove(true);
        if (exitCode == 0) {
            QCOMPARE(stored(database), QStringList{u"g Сайт"_s});
        } else {
            QVERIFY2(err.contains(u"не в кодировке UTF-8"_s), qPrintable(err));
            QVERIFY(stored(database).isEmpty());
            // A refused folder means no feed was requested, so neither database changed.
            QCOMPARE(m_server.requests().size(), 0);
        }
    }

    // Two runs started together meet a file of the previous version holding 20000 projects, so the
    // upgrade lasts long enough for them to overlap. Afterwards the search index, sort keys and
    // unread marks must be whole, and info must hold one row.
    void twoRunsMeetingAnOlderFileUpgradeItOnce()
    {
        // A file of the previous version with enough projects that its upgrade takes a while.
        QTemporaryDir dir;
        const QString database = makeFolder(dir);
        constexpr int kProjects = 20000;
        {
            store::Connection connection;
            connection.openFile(database);
            const QSqlDatabase db = connection.database();
            for (const QString& statement :
                 {store::sql::kDropSearchInsertTrigger, store::sql::kDropSearchDeleteTrigger,
                  store::sql::kDropSearchUpdateTrigger, store::sql::kDropSearchIndex,
                  store::sql::kDropSearchText, u"DROP INDEX projects_title_key"_s,
                  u"DROP INDEX projects_unread"_s, u"ALTER TABLE projects DROP COLUMN TitleSortKey"_s,
                  u"ALTER TABLE projects DROP COLUMN Unread"_s,
                  u"ALTER TABLE projects DROP COLUMN DescriptionEdited"_s, u"DROP TABLE feed_health"_s,
                  u"BEGIN"_s})
                store::exec(db, statement);
            QSqlQuery insert = store::prepare(
                db, u"INSERT INTO projects (title, link, description, guid, DateCreate, Budget, "
                    "Cy) VALUES (:title, '', :description, :guid, '2019-12-11 19:40:00', 0, '')"_s);
            for (int i = 0; i < kProjects; ++i) {
                insert.bindValue(u":title"_s, u"Проект номер %1"_s.arg(i));
                insert.bindValue(u":description"_s,
                                 u"Нужно сделать сайт, логотип и баннер, вариант %1"_s.arg(i));
                insert.bindValue(u":guid"_s, u"old%1"_s.arg(i));
                store::exec(insert);
            }
            store::exec(db, u"COMMIT"_s);
        }
        m_server.setResponse(u"/rss/all.xml"_s, TestResponse::ok(rss(item("a", "Сайт-визитка"))));

        // Started together, as a window and a scheduled run may be.
        QProcess first;
        QProcess second;
        // The spies are made before start(), so neither finished signal can be missed.
        QSignalSpy firstFinished(&first, &QProcess::finished);
        QSignalSpy secondFinished(&second, &QProcess::finished);
        first.start(QStringLiteral(KESTROVA_UPDATE_EXE), {u"--dir"_s, dir.path()});
        second.start(QStringLiteral(KESTROVA_UPDATE_EXE), {u"--dir"_s, dir.path()});
        QVERIFY(firstFinished.wait(60000));
        // The second run may have ended while the test waited for the first; count() > 0 avoids
        // waiting for a signal already caught.
        QVERIFY(secondFinished.count() > 0 || secondFinished.wait(60000));
        for (QProcess* process : {&first, &second}) {
            const QString err = QString::fromUtf8(process->readAllStandardError());
            QVERIFY2(process->exitCode() == 0, qPrintable(err));
        }

        store::Connection connection;
        connection.openFile(database);
        const QSqlDatabase db = connection.database();
        // Every old description holds "баннер" and the new title "визитка", so 20001 rows match.
        // count(TitleSortKey) must equal that number, and sum(Unread) shows that only the new
        // project is unread.
        QSqlQuery found = store::exec(db, u"SELECT count(*), count(TitleSortKey), sum(Unread) FROM projects "
                                          "WHERE id IN (SELECT rowid FROM projects_search WHERE "
                                          "projects_search MATCH 'баннер OR визитка')"_s);
        QVERIFY(found.next());
        QCOMPARE(found.value(0).toInt(), kProjects + 1);
        QCOMPARE(found.value(1).toInt(), kProjects + 1);
        QCOMPARE(found.value(2).toInt(), 1); // the run's new project; the older ones count as read
        // finish() ends the SELECT before the next statement runs.
        found.finish();
        // The FTS5 'integrity-check' command, which SQLite rejects when the index disagrees with
        // the rows; with rank 1 it also compares against the content table.
        store::exec(db,
                    u"INSERT INTO projects_search (projects_search, rank) VALUES ('integrity-check', 1)"_s);
        // One row in info after both runs is how this test tells that the upgrade was done once.
        QSqlQuery info = store::exec(db, u"SELECT count(*) FROM info"_s);
        QVERIFY(info.next());
        QCOMPARE(info.value(0).toInt(), 1);
    }

    // The rebuilt projects table takes the 300-character guid as it is. The run cuts the stored
    // guid to 255 characters and skips the feed's item with the same long guid as unreadable.
    void aLongGuidOfAnOlderFileIsCutAndNeverStoredTwice()
    {
        // An older version stored a guid longer than the column's width; runs skip such items.
        QTemporaryDir dir;
        const QString database = makeFolder(dir);
        const QByteArray guid(300, 'g');
        {
            store::Connection connection;
            connection.openFile(database);
            for (const QString& statement :
                 {store::sql::kDropSearchIndex, store::sql::kDropSearchText, u"DROP TABLE projects"_s,
                  u"CREATE TABLE projects (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, link TEXT, "
                  "description TEXT, guid TEXT, DateCreate TEXT, Budget INTEGER, Cy TEXT)"_s,
                  u"INSERT INTO projects (title, link, description, guid, DateCreate, Budget, Cy) VALUES "
                  "('Сайт прежний', '', '', '%1', '2019-12-11 19:40:00', 0, '')"_s.arg(
                      QString::fromLatin1(guid))})
                store::exec(connection.database(), statement);
        }
        m_server.setResponse(u"/rss/all.xml"_s, TestResponse::ok(rss(item(guid, "Сайт-визитка"))));

        // A second run shows that the skipped item is still not added next to the row it matches.
        for (int run = 0; run < 2; ++run) {
            const Finished finished = runTool({u"--dir"_s, dir.path()});
            QVERIFY2(finished.exitCode == 0, qPrintable(finished.err));
            QVERIFY2(finished.out.contains(u"пропущено нечитаемых 1"_s), qPrintable(finished.out));
            QCOMPARE(stored(database), QStringList{QString(255, u'g') + u" Сайт прежний"_s});
        }
    }

    // 130 and 143 are 128 plus the signal's number (2 and 15), the exit status shells use for
    // those signals.
    void signalStopsTheRun_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("SIGINT") << int(SIGINT) << 130;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    }

    void signalStopsTheRun()
    {
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        makeFolder(dir);
        settings::IniFile ini(dir.filePath(u"Kestrova.ini"_s));
        // Longer than makeFolder's 1 second, so the request can't end by timing out before the
        // signal comes.
        settings::write(ini, settings::keys::kTimeout, 60); // only the signal ends the request
        // The server never answers, so the run stays inside its first request.
        TestResponse silent;
        silent.neverAnswer = true;
        m_server.setResponse(u"/rss/all.xml"_s, silent);

        QProcess process;
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(QStringLiteral(KESTROVA_UPDATE_EXE), {u"--dir"_s, dir.path()});
        // Waits for that request to reach the server, so the signal lands while the run is waiting
        // on the network.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), 1, 10000);
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(finished.wait(10000));
        // NormalExit: the run caught the signal and ended with its own status, rather than being
        // killed by it.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).contains(u"Обновление остановлено."_s));
    }
};

// Runs the test slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestKestrovaUpdate)
#include "tst_kestrovaupdate.moc"
