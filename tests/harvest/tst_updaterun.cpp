// Whole update runs on the update thread, against a real HTTPS server on 127.0.0.1 and a real
// database file made from data/db.sql.

#include "harvest/FeedFetcher.h"
#include "harvest/PendingFetch.h"
#include "harvest/RunPlan.h"
#include "harvest/SharedState.h"
#include "harvest/UpdateRunner.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "store/Connection.h"
#include "store/FeedHealth.h"
#include "store/ProjectDetails.h"
#include "store/ProjectMarks.h"
#include "store/ProjectSearch.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/UnreadProjects.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFeeds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace kestrova;
using namespace Qt::StringLiterals;
using test::feedTarget;
using test::HttpsTestServer;
using test::Item;
using test::rss;
using test::TestResponse;

namespace {

// What the tests look at in the database.
const QString kAllProjects =
    u"SELECT guid, title, link, description, DateCreate, Budget, Cy FROM projects ORDER BY id"_s;
// Counts every project-category link, so a pair linked twice shows as one more.
const QString kLinkCount = u"SELECT count(*) FROM project_cat"_s;

// A fixture that can't be read aborts the whole test program through qFatal.
QByteArray readFixture(const QString& name)
{
    QFile file(test::testData(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(name));
    return file.readAll();
}

} // namespace

class TestUpdateRun : public QObject
{
    Q_OBJECT

private:
    // Made anew in init for each test function; replacing the pointer deletes the previous
    // directory with its database and ini.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_database;
    QString m_ini;
    // The three servers listen once for the whole program, in initTestCase; init clears only their
    // responses and recorded requests.
    HttpsTestServer m_server{HttpsTestServer::Mode::Https};
    HttpsTestServer m_untrusted{HttpsTestServer::Mode::UntrustedHttps};
    // Plain HTTP: it serves the version check and also the target of the redirect that leaves
    // HTTPS.
    HttpsTestServer m_versions{HttpsTestServer::Mode::Http};
    // Outlives each test; runs read the filter and version notice from it, and init resets both.
    harvest::SharedState m_state;
    // feedFinished reports, in the order emitted; run() clears this list, m_started and m_events
    // before each run.
    QList<harvest::FeedReport> m_reports;
    QList<harvest::FeedReport> m_started;
    // Records the order of feed, notice and finished signals for checks such as
    // databaseErrorEndsRun.
    QStringList m_events;

    // Rewrites the ini the run reads; init sets a 1 s timeout, and the timing rows of
    // failedFeedSkipped are sized against it.
    void writeIni(int timeoutSeconds)
    {
        settings::IniFile ini(m_ini);
        settings::write(ini, settings::keys::kExchangeHost, m_server.host());
        settings::write(ini, settings::keys::kVersionHost, m_versions.host());
        settings::write(ini, settings::keys::kCaFile, HttpsTestServer::caFile());
        settings::write(ini, settings::keys::kTimeout, timeoutSeconds);
    }

    // Opens a connection of its own per insert, so nothing of it stays open while a run works.
    void addSubscription(int cat, int subcat, const QString& name = u"Подписка"_s)
    {
        store::Connection connection;
        connection.openFile(m_database);
        QSqlQuery insert = store::prepare(connection.database(), store::sql::kInsertSubscription);
        insert.bindValue(u":cat"_s, cat);
        insert.bindValue(u":subcat"_s, subcat);
        insert.bindValue(u":name"_s, name);
        store::exec(insert);
    }

    void serveFeed(int cat, int subcat, const QByteArray& body)
    {
        // feedTarget gives the path the run requests for that pair.
        m_server.setResponse(feedTarget(cat, subcat), TestResponse::ok(body));
    }

    /// One run on `thread` (a new one when null); its summary.
    harvest::RunSummary run(harvest::UpdateRunner* thread = nullptr)
    {
        // own keeps a runner made here alive until the summary is taken, and destroys it on
        // return.
        std::unique_ptr<harvest::UpdateRunner> own;
        if (!thread) {
            own = std::make_unique<harvest::UpdateRunner>(&m_state);
            thread = own.get();
        }
        m_reports.clear();
        m_started.clear();
        m_events.clear();
        // The spy exists before start, so a run that ends at once is still caught.
        QSignalSpy finished(thread, &harvest::UpdateRunner::runFinished);
        connect(thread, &harvest::UpdateRunner::feedStarted, this,
                [this](const harvest::FeedReport& report) { m_started << report; });
        connect(thread, &harvest::UpdateRunner::feedFinished, this,
                [this](const harvest::FeedReport& report) {
                    m_reports << report;
                    m_events << u"feed"_s;
                });
        connect(thread, &harvest::UpdateRunner::versionNoticeStored, this,
                [this] { m_events << u"notice"_s; });
        connect(thread, &harvest::UpdateRunner::runFinished, this, [this] { m_events << u"finished"_s; });
        // start takes the database and ini paths; a refused start or no end within 20 s aborts the
        // program instead of failing one test.
        if (!thread->start({m_database, m_ini}))
            qFatal("the run did not start");
        if (!finished.wait(20000))
            qFatal("the run did not end");
        // Without this, a runner passed in by a test would keep these lambdas connected, and a
        // later run on it would add to the lists twice.
        disconnect(thread, nullptr, this, nullptr);
        // The summary is the first argument of the first runFinished.
        return finished.first().first().value<harvest::RunSummary>();
    }

    // One list of strings per project, in the column order of kAllProjects, ordered by id.
    QList<QStringList> projects()
    {
        store::Connection connection;
        connection.openFile(m_database);
        QSqlQuery query = store::exec(connection.database(), kAllProjects);
        QList<QStringList> rows;
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < 7; ++i)
                row << query.value(i).toString();
            rows << row;
        }
        return rows;
    }

    QStringList storedGuids()
    {
        QStringList guids;
        for (const QStringList& row : projects())
            guids << row[0];
        return guids;
    }

    /// The recorded health of the subscription (cat, subcat); a default one when none is.
    store::FeedHealth health(int cat, int subcat)
    {
        store::Connection connection;
        connection.openFile(m_database);
        for (const store::FeedHealth& feed : store::readFeedHealth(connection.database()))
            if (feed.cat == cat && feed.subcat == subcat)
                return feed;
        return {};
    }

    /// Moves the end of a pause the exchange asked for, as time passing would.
    void setRetryAfter(int cat, int subcat, const QDateTime& moment)
    {
        store::Connection connection;
        connection.openFile(m_database);
        QSqlQuery update = store::prepare(
            connection.database(),
            u"UPDATE feed_health SET RetryAfter = :moment WHERE cat = :cat AND subcat = :subcat"_s);
        update.bindValue(u":moment"_s, moment.toUTC().toString(Qt::ISODate));
        update.bindValue(u":cat"_s, cat);
        update.bindValue(u":subcat"_s, subcat);
        store::exec(update);
    }

    int linkCount()
    {
        store::Connection connection;
        connection.openFile(m_database);
        QSqlQuery query = store::exec(connection.database(), kLinkCount);
        // -1 means the count query returned no row.
        return query.next() ? query.value(0).toInt() : -1;
    }

    /// The guids of the projects a search for `typed` finds, by key.
    QStringList found(const QString& typed)
    {
        store::Connection connection;
        connection.openFile(m_database);
        QStringList guids;
        for (const qint64 id : store::findProjects(connection.database(), store::searchExpression(typed))) {
            QSqlQuery guid =
                store::prepare(connection.database(), u"SELECT guid FROM projects WHERE id = :id"_s);
            guid.bindValue(u":id"_s, id);
            store::exec(guid);
            guids << (guid.next() ? guid.value(0).toString() : QString());
        }
        return guids;
    }

    /// The titles' sort keys by guid, in key order.
    QStringList titleSortKeys()
    {
        store::Connection connection;
        connection.openFile(m_database);
        QSqlQuery query = store::exec(connection.database(),
                                      u"SELECT guid, TitleSortKey FROM projects ORDER BY TitleSortKey"_s);
        QStringList keys;
        while (query.next())
            keys << query.value(0).toString() + u": "_s + query.value(1).toString();
        return keys;
    }

    /// The category names linked to the project of `guid`, in link order.
    QStringList categoriesOf(const QString& guid)
    {
        store::Connection connection;
        connection.openFile(m_database);
        QSqlQuery id = store::prepare(connection.database(), store::sql::kSelectProjectByGuid);
        id.bindValue(u":guid"_s, guid);
        store::exec(id);
        if (!id.next())
            return {u"<no project>"_s};
        QSqlQuery names = store::prepare(connection.database(), store::sql::kSelectProjectCategories);
        names.bindValue(u":id"_s, id.value(0));
        store::exec(names);
        QStringList list;
        while (names.next())
            list << names.value(0).toString();
        return list;
    }

private slots:
    void initTestCase()
    {
        // Test mode points QStandardPaths at test locations instead of the user's own directories.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_server.listen());
        QVERIFY(m_untrusted.listen());
        QVERIFY(m_versions.listen());
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_database = test::makeDatabase(m_dir->path());
        m_ini = m_dir->filePath(u"Kestrova.ini"_s);
        // A one-second timeout for every test unless it writes its own.
        writeIni(1);
        m_server.clearResponses();
        m_server.clearRequests();
        m_versions.clearResponses();
        m_versions.clearRequests();

        // Both budget bounds zero, no keywords and items without budget accepted; the tests that
        // expect every served item stored rely on this filter.
        settings::SavedFilter everything;
        everything.budgetBegin = 0;
        everything.budgetEnd = 0;
        everything.keywords.clear();
        everything.acceptWithoutBudget = true;
        m_state.setSavedFilter(everything);
        settings::VersionNotice notice;
        notice.lastCheck = QDate::currentDate(); // checked today: the version server isn't asked
        m_state.setVersionNotice(notice);
    }

    void severalSubscriptions()
    {
        addSubscription(1, 1, u"Веб-программирование"_s);
        addSubscription(2, 22, u"Парсинг данных"_s);
        addSubscription(3, 27, u"Логотипы"_s);
        serveFeed(1, 1, rss({Item{"a1"}, Item{"a2"}}));
        serveFeed(2, 22, rss({Item{"b1"}}));
        serveFeed(3, 27, rss({Item{"c1"}, Item{"c2"}}));

        // Three feeds with five items between them, all new to the database.
        const harvest::RunSummary summary = run();
        QVERIFY2(summary.error.isEmpty(), qPrintable(summary.error));
        QCOMPARE(summary.feedsRead, 3);
        QCOMPARE(summary.feedsFailed, 0);
        QCOMPARE(summary.items, 5);
        QCOMPARE(summary.newProjects, 5);
        QCOMPARE(summary.inserted, 5);
        QCOMPARE(storedGuids(), (QStringList{u"a1"_s, u"a2"_s, u"b1"_s, u"c1"_s, u"c2"_s}));

        QCOMPARE(m_reports.size(), 3);
        QCOMPARE(m_reports[1].name, u"Парсинг данных"_s);
        // index counts from 1: the second feed of three reports 2.
        QCOMPARE(m_reports[1].index, 2);
        QCOMPARE(m_reports[1].total, 3);
        QCOMPARE(m_events.last(), u"finished"_s);
        // Each feed's turn is told as it comes, for the progress "2 из 3".
        QCOMPARE(m_started.size(), 3);
        // feedStarted comes for each feed, with the same name as its later feedFinished.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(m_started[i].index, i + 1);
            QCOMPARE(m_started[i].total, 3);
            QCOMPARE(m_started[i].name, m_reports[i].name);
        }

        // What was sent: the address and the two request headers, over one kept-alive connection.
        const QList<test::TestRequest> requests = m_server.requests();
        // One request per subscription, in subscription order.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].target, feedTarget(1, 1));
        // The query puts subcategory before category.
        QCOMPARE(requests[1].target, u"/rss/all.xml?subcategory=22&category=2"_s);
        for (const test::TestRequest& request : requests) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.header("Accept"),
                     QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
            QCOMPARE(request.header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
        }
        // All three requests came over a single connection.
        QCOMPARE(m_server.connections(), 1);
    }

    void failedFeedSkipped_data()
    {
        QTest::addColumn<TestResponse>("response");
        QTest::addColumn<bool>("fails");

        // A 500 fails the feed even with a readable feed as its body.
        QTest::newRow("HTTP 500") << TestResponse::withStatus(500, rss({Item{"x"}})) << true;
        QTest::newRow("HTTP 404") << TestResponse::withStatus(404) << true;
        QTest::newRow("not XML") << TestResponse::ok("<html><body>Ошибка</body>", "text/html") << true;
        // Turning the closing tag into a second channel end leaves the document broken after its
        // item; the whole feed fails and that item isn't stored.
        QTest::newRow("broken after its items")
            << TestResponse::ok(rss({Item{"x"}}).replace("</rss>", "</channel>")) << true;
        QTest::newRow("document element without child nodes") << TestResponse::ok("<rss/>") << true;
        TestResponse silent;
        silent.neverAnswer = true;
        // Nothing ever comes back, so the 1 s idle timeout of init ends it.
        QTest::newRow("no answer (idle timeout)") << silent << true;
        TestResponse slow = TestResponse::ok(rss({Item{"moved"}}));
        slow.delayMs = 600; // within the 1 s idle timeout
        QTest::newRow("slow answer in time") << slow << false;
        // Over 200 000 bytes at 64 bytes every 200 ms is 320 bytes a second, more than ten minutes
        // in all; each piece arrives within the idle timeout, so only an overall deadline can end
        // it.
        TestResponse trickle = TestResponse::ok(QByteArray(200000, ' ') + rss({Item{"x"}}));
        trickle.trickleBytes = 64;
        trickle.trickleIntervalMs = 200;
        QTest::newRow("trickling answer (deadline)") << trickle << true;
        // 17 MiB of blanks inside the document puts the body over the limit.
        QTest::newRow("body over 16 MiB") << TestResponse::ok(rss(QByteArray(17 * 1024 * 1024, ' '))) << true;
        // 16,500,000 bytes: beyond 16 MB, within 16 MiB (16,777,216 bytes).
        const QByteArray moved = Item{"moved"}.xml();
        // The padding makes the whole body exactly 16 500 000 bytes.
        QTest::newRow("body within 16 MiB, over 16 MB")
            << TestResponse::ok(rss(QByteArray(16'500'000 - rss(moved).size(), ' ') + moved)) << false;
        // Redirects to m_untrusted, whose "untrusted" item must not arrive.
        TestResponse toUntrusted = TestResponse::withStatus(302);
        toUntrusted.headers = {{"Location", "https://" + m_untrusted.host().toLatin1() + "/rss/all.xml"}};
        QTest::newRow("untrusted certificate") << toUntrusted << true;
        // Redirects from HTTPS to plain HTTP on m_versions; its "plain" item must not arrive.
        TestResponse toPlain = TestResponse::withStatus(302);
        toPlain.headers = {{"Location", "http://" + m_versions.host().toLatin1() + "/feed"}};
        QTest::newRow("redirect to plain HTTP") << toPlain << true;
        // A relative Location, followed on the same server to /moved/feed.xml, which serves the
        // "moved" item.
        TestResponse redirect = TestResponse::withStatus(301);
        redirect.headers = {{"Location", "/moved/feed.xml"}};
        QTest::newRow("redirect followed") << redirect << false;
        // With no validators stored, the request carried none, so a 304 answer is a failure.
        QTest::newRow("304 to a request that asked for none") << TestResponse::withStatus(304) << true;
    }

    void failedFeedSkipped()
    {
        QFETCH(TestResponse, response);
        QFETCH(bool, fails);

        // (2, 13) is the middle subscription, so its report is m_reports[1].
        addSubscription(1, 1);
        addSubscription(2, 13);
        addSubscription(3, 27);
        serveFeed(1, 1, rss({Item{"a"}}));
        m_server.setResponse(feedTarget(2, 13), response);
        // Each redirect target serves an item of its own, so a redirect wrongly followed would
        // store it.
        m_server.setResponse(u"/moved/feed.xml"_s, TestResponse::ok(rss({Item{"moved"}})));
        m_untrusted.setResponse(u"/rss/all.xml"_s, TestResponse::ok(rss({Item{"untrusted"}})));
        m_versions.setResponse(u"/feed"_s, TestResponse::ok(rss({Item{"plain"}})));
        serveFeed(3, 27, rss({Item{"c"}}));

        const harvest::RunSummary summary = run();
        QVERIFY2(summary.error.isEmpty(), qPrintable(summary.error));
        QCOMPARE(summary.feedsFailed, fails ? 1 : 0);
        QCOMPARE(summary.feedsRead, fails ? 2 : 3);
        QCOMPARE(m_reports.size(), 3);
        QCOMPARE(m_reports[1].fetched, !fails);
        QCOMPARE(m_reports[1].error.isEmpty(), !fails);
        QCOMPARE(storedGuids(),
                 fails ? (QStringList{u"a"_s, u"c"_s}) : (QStringList{u"a"_s, u"moved"_s, u"c"_s}));
        QCOMPARE(summary.newProjects, fails ? 2 : 3);

        // Its health tells the settings dialog how it fared; the others were read.
        const store::FeedHealth feed = health(2, 13);
        // Its health row counts the failure and keeps the same error text as its report.
        QCOMPARE(feed.failedRuns, fails ? 1 : 0);
        QCOMPARE(feed.lastError, m_reports[1].error);
        QCOMPARE(feed.lastSuccess.isValid(), !fails);
        // None of these answers asked for a pause.
        QVERIFY(!feed.retryAfter.isValid());
        for (const auto& [cat, subcat] : {std::pair{1, 1}, std::pair{3, 27}}) {
            QVERIFY(health(cat, subcat).lastSuccess.isValid());
            QCOMPARE(health(cat, subcat).failedRuns, 0);
        }
    }

    void healthIsKeptBySectionAcrossRuns()
    {
        addSubscription(1, 1, u"Веб-программирование"_s);
        m_server.setResponse(feedTarget(1, 1), TestResponse::withStatus(500));
        // Taken a second early, leaving room for a lastSuccess stored in whole seconds.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        run();
        QCOMPARE(health(1, 1).failedRuns, 1);

        // Removed and subscribed again: its history comes back with it.
        {
            store::Connection connection;
            connection.openFile(m_database);
            // Removes only the subscriptions; health rows stay keyed by cat and subcat, so the
            // next failure adds to the first.
            store::exec(connection.database(), u"DELETE FROM setCat"_s);
        }
        addSubscription(1, 1, u"Веб-программирование"_s);
        m_server.setResponse(feedTarget(1, 1), TestResponse::withStatus(404));
        run();
        QCOMPARE(health(1, 1).failedRuns, 2);
        QCOMPARE(health(1, 1).lastError, u"Ответ сервера: HTTP 404"_s);
        QVERIFY(!health(1, 1).lastSuccess.isValid());

        // A good read resets failedRuns and lastError and sets lastSuccess.
        serveFeed(1, 1, rss({Item{"a"}}));
        run();
        const store::FeedHealth read = health(1, 1);
        QCOMPARE(read.failedRuns, 0);
        QCOMPARE(read.lastError, QString());
        QVERIFY(read.lastSuccess >= before && read.lastSuccess <= QDateTime::currentDateTimeUtc());
    }

    void conditionalRequests_data()
    {
        QTest::addColumn<QByteArray>("etag"); // the validators the feed's answers carry
        QTest::addColumn<QByteArray>("lastModified");
        QTest::newRow("ETag") << QByteArray("\"v1\"") << QByteArray();
        QTest::newRow("Last-Modified") << QByteArray() << QByteArray("Mon, 14 Jul 2025 09:15:00 GMT");
        // A weak ETag together with a Last-Modified date.
        QTest::newRow("both") << QByteArray("W/\"v2\"") << QByteArray("Mon, 14 Jul 2025 09:15:00 GMT");
    }

    void conditionalRequests()
    {
        QFETCH(QByteArray, etag);
        QFETCH(QByteArray, lastModified);
        addSubscription(1, 1);
        addSubscription(1, 2);
        // The feed of (1, 1) answers 304 when its validators come back; (1, 2) carries none.
        const QByteArray body = rss({Item{"a"}});
        // Answers 304 only when each validator the row sets comes back unchanged; in the row with
        // both, both must match.
        m_server.setHandler([&](const test::TestRequest& request) {
            const bool unchanged =
                (etag.isEmpty() || request.header("If-None-Match") == etag) &&
                (lastModified.isEmpty() || request.header("If-Modified-Since") == lastModified);
            TestResponse answer = unchanged ? TestResponse::withStatus(304) : TestResponse::ok(body);
            if (!etag.isEmpty())
                answer.headers.append({"ETag", etag});
            if (!lastModified.isEmpty())
                answer.headers.append({"Last-Modified", lastModified});
            return answer;
        });
        serveFeed(1, 2, rss({Item{"b"}}));
        // Picks out of everything the server recorded the requests of one subscription.
        const auto sentFor = [this](int subcat) {
            QList<test::TestRequest> sent;
            for (const test::TestRequest& request : m_server.requests())
                if (request.target == feedTarget(1, subcat))
                    sent << request;
            return sent;
        };

        // The first read asks for the whole feed.
        QCOMPARE(run().feedsRead, 2);
        QVERIFY(sentFor(1).first().header("If-None-Match").isEmpty());
        QVERIFY(sentFor(1).first().header("If-Modified-Since").isEmpty());
        // The first read stores the validators of the answer in feed_health.
        QCOMPARE(health(1, 1).etag, etag);
        QCOMPARE(health(1, 1).lastModified, lastModified);
        const QDateTime firstRead = health(1, 1).lastSuccess;

        // The next one sends the validators back beside the exchange's two headers; the 304 is a
        // read with nothing new, and the stored project stays as it is (a full read would bring
        // its title back).
        {
            store::Connection connection;
            connection.openFile(m_database);
            // The stored title is changed behind the run; a 304 leaves it so, while a full read
            // would restore the feed's title.
            store::exec(connection.database(), u"UPDATE projects SET title = 'Изменено' WHERE guid = 'a'"_s);
        }
        const QList<QStringList> before = projects();
        m_server.clearRequests();
        const harvest::RunSummary summary = run();
        QCOMPARE(summary.feedsRead, 2);
        QCOMPARE(summary.feedsFailed, 0);
        QVERIFY(m_reports[0].fetched);
        QVERIFY(m_reports[0].notModified);
        QCOMPARE(m_reports[0].items, 0);
        QVERIFY(!m_reports[1].notModified);
        // The whole table is compared, not only the edited row.
        QCOMPARE(projects(), before);
        const test::TestRequest conditional = sentFor(1).first();
        QCOMPARE(conditional.header("If-None-Match"), etag);
        QCOMPARE(conditional.header("If-Modified-Since"), lastModified);
        QCOMPARE(conditional.header("Accept"),
                 QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
        QCOMPARE(conditional.header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
        QVERIFY(sentFor(2).first().header("If-None-Match").isEmpty());
        QVERIFY(health(1, 1).lastSuccess >= firstRead);
        QCOMPARE(health(1, 1).etag, etag);

        // A changed filter may take items it refused before: the feed is asked for whole again.
        settings::SavedFilter filter = m_state.savedFilter();
        // A new budgetEnd changes the filter's fingerprint, so the stored validators aren't sent.
        filter.budgetEnd = 5000;
        m_state.setSavedFilter(filter);
        m_server.clearRequests();
        run();
        QVERIFY(sentFor(1).first().header("If-None-Match").isEmpty());
        QVERIFY(sentFor(1).first().header("If-Modified-Since").isEmpty());
        QVERIFY(!m_reports[0].notModified);
        // The full read brought the edited title back to the feed's.
        QCOMPARE(projects()[0][1], u"Проект"_s);

        // Fewer words kept out count as a changed filter too.
        filter.excludeKeywords = u"срочно"_s;
        m_state.setSavedFilter(filter);
        // This run stores the fingerprint of the filter with the excluded word, so clearing it
        // gives a fingerprint unlike the stored one.
        run();
        filter.excludeKeywords.clear();
        m_state.setSavedFilter(filter);
        m_server.clearRequests();
        run();
        QVERIFY(sentFor(1).first().header("If-None-Match").isEmpty());
    }

    void unsafeValidatorsAreNotSentBack_data()
    {
        QTest::addColumn<QByteArray>("header");   // "ETag" or "Last-Modified"
        QTest::addColumn<QByteArray>("received"); // what the feed's answer carries in it
        QTest::addColumn<QByteArray>("stored");   // what another tool wrote over it (null: nothing)
        QTest::addColumn<QByteArray>("sent");     // what the next request sends back

        // 254 v's and two quotes make 256 bytes, the longest ETag still sent back; the next row's
        // 255 + 2 = 257 bytes are dropped.
        const QByteArray plain256 = '"' + QByteArray(254, 'v') + '"';
        QTest::newRow("ETag with a bare CR")
            << QByteArray("ETag") << QByteArray("\"a\"\rX-Smuggled: yes") << QByteArray() << QByteArray();
        QTest::newRow("Last-Modified with a bare CR")
            << QByteArray("Last-Modified") << QByteArray("Mon, 14 Jul 2025 09:15:00 GMT\rX-Smuggled: yes")
            << QByteArray() << QByteArray();
        // The explicit size keeps the bytes after the embedded NUL, which the constructor without
        // a size would cut off.
        QTest::newRow("ETag with a NUL")
            << QByteArray("ETag") << QByteArray("\"a\0b\"", 6) << QByteArray() << QByteArray();
        // Two bytes above 0x7F make the value unsafe to send back.
        QTest::newRow("ETag above 0x7F")
            << QByteArray("ETag") << QByteArray("\"\xd0\xb6\"") << QByteArray() << QByteArray();
        QTest::newRow("ETag of 60 KB")
            << QByteArray("ETag") << '"' + QByteArray(60 * 1024, 'v') + '"' << QByteArray() << QByteArray();
        QTest::newRow("ETag of 257 bytes")
            << QByteArray("ETag") << '"' + QByteArray(255, 'v') + '"' << QByteArray() << QByteArray();
        QTest::newRow("ETag of 256 bytes") << QByteArray("ETag") << plain256 << QByteArray() << plain256;
        // The rows with a stored value write it over the column after a clean read, as another
        // program might; of these only the last, plain one is sent back.
        QTest::newRow("stored ETag with LF") << QByteArray("ETag") << QByteArray("\"v1\"")
                                             << QByteArray("\"a\"\nX-Smuggled: yes") << QByteArray();
        QTest::newRow("stored Last-Modified with CR")
            << QByteArray("Last-Modified") << QByteArray("Mon, 14 Jul 2025 09:15:00 GMT")
            << QByteArray("Mon, 14 Jul 2025\r09:15:00 GMT") << QByteArray();
        QTest::newRow("stored ETag in Cyrillic")
            << QByteArray("ETag") << QByteArray("\"v1\"") << QByteArray("\"\xd0\xb6\"") << QByteArray();
        QTest::newRow("stored ETag of 60 KB") << QByteArray("ETag") << QByteArray("\"v1\"")
                                              << '"' + QByteArray(60 * 1024, 'v') + '"' << QByteArray();
        QTest::newRow("stored plain ETag")
            << QByteArray("ETag") << QByteArray("\"v1\"") << QByteArray("\"v2\"") << QByteArray("\"v2\"");
    }

    void unsafeValidatorsAreNotSentBack()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, received);
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, sent);
        const bool isETag = header == "ETag";
        const QByteArray conditionalHeader = isETag ? "If-None-Match" : "If-Modified-Since";
        addSubscription(1, 1);
        TestResponse answer = TestResponse::ok(rss({Item{"a"}}));
        answer.headers.append({header, received});
        m_server.setResponse(feedTarget(1, 1), answer);
        QCOMPARE(run().feedsRead, 1);
        const store::FeedHealth read = health(1, 1);
        // With nothing written over, the stored value itself is checked: an unsafe one must not
        // even be stored.
        if (stored.isNull()) {
            QCOMPARE(isETag ? read.etag : read.lastModified, sent);
        } else {
            store::Connection connection;
            connection.openFile(m_database);
            // The statement has no WHERE and so sets the column in every health row.
            QSqlQuery update = store::prepare(connection.database(),
                                              isETag ? u"UPDATE feed_health SET ETag = :value"_s
                                                     : u"UPDATE feed_health SET LastModified = :value"_s);
            update.bindValue(u":value"_s, QString::fromUtf8(stored));
            store::exec(update);
        }

        m_server.clearRequests();
        QCOMPARE(run().feedsRead, 1);
        const test::TestRequest next = m_server.requests().first();
        QCOMPARE(next.header(conditionalHeader), sent);
        // The text after the CR never arrives as a header of its own.
        QVERIFY(next.header("X-Smuggled").isEmpty());
    }

    void failedConditionalRequestIsNotRepeated()
    {
        // A server that refuses every request carrying the validator it gave (a 431, as for one
        // too long for it): the feed is asked for whole after the failure, and read.
        addSubscription(1, 1);
        // Refuses with 431 any request that carries an If-None-Match, whatever its value.
        m_server.setHandler([](const test::TestRequest& request) {
            TestResponse answer = request.header("If-None-Match").isEmpty()
                                      ? TestResponse::ok(rss({Item{"a"}}))
                                      : TestResponse::withStatus(431);
            answer.headers.append({QByteArray("ETag"), QByteArray("\"v1\"")});
            return answer;
        });
        QCOMPARE(run().feedsRead, 1);
        QCOMPARE(health(1, 1).etag, QByteArray("\"v1\""));

        m_server.clearRequests();
        // The conditional request fails, and the stored ETag is cleared with it.
        QCOMPARE(run().feedsFailed, 1);
        QCOMPARE(m_server.requests().first().header("If-None-Match"), QByteArray("\"v1\""));
        QVERIFY(health(1, 1).etag.isEmpty());

        m_server.clearRequests();
        const harvest::RunSummary summary = run();
        QCOMPARE(summary.feedsRead, 1);
        QCOMPARE(summary.feedsFailed, 0);
        // The third request carries no validator, and the feed is read.
        QVERIFY(m_server.requests().first().header("If-None-Match").isEmpty());
        QCOMPARE(health(1, 1).failedRuns, 0);
    }

    void retryAfterIsHonoured_data()
    {
        QTest::addColumn<TestResponse>("response");
        QTest::addColumn<int>("waitSeconds"); // how long later runs leave the feed alone; 0: not

        // A null retryAfter adds no header at all; an empty but non-null value would add an empty
        // one.
        const auto answer = [](int status, const QByteArray& retryAfter) {
            TestResponse response = TestResponse::withStatus(status);
            if (!retryAfter.isNull())
                response.headers.append({"Retry-After", retryAfter});
            return response;
        };
        QTest::newRow("503 with seconds") << answer(503, "120") << 120;
        // Blanks around the number are accepted.
        QTest::newRow("429 with seconds") << answer(429, " 3600 ") << 3600;
        // QLocale::c() gives English day and month names whatever the system locale, which is the
        // form of an HTTP date.
        const QByteArray inTwoHours =
            QLocale::c()
                .toString(QDateTime::currentDateTimeUtc().addSecs(7200), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s)
                .toLatin1();
        QTest::newRow("503 with a date") << answer(503, inTwoHours) << 7200;
        // 31 536 000 seconds, 365 days, is cut to 86 400.
        QTest::newRow("a day at most") << answer(429, "31536000") << 24 * 3600;
        QTest::newRow("503 without Retry-After") << answer(503, {}) << 0;
        QTest::newRow("no pause asked") << answer(503, "0") << 0;
        QTest::newRow("a date past") << answer(503, "Mon, 14 Jul 2014 09:15:00 GMT") << 0;
        QTest::newRow("not a moment") << answer(503, "soon") << 0;
        // A Retry-After on a 500 sets no pause; only the 503 and 429 rows expect one.
        QTest::newRow("500 with Retry-After") << answer(500, "120") << 0;
    }

    void retryAfterIsHonoured()
    {
        QFETCH(TestResponse, response);
        QFETCH(int, waitSeconds);
        addSubscription(1, 1, u"Первая"_s);
        addSubscription(1, 2, u"Занятая"_s);
        addSubscription(1, 3, u"Третья"_s);
        serveFeed(1, 1, rss({Item{"a"}}));
        m_server.setResponse(feedTarget(1, 2), response);
        serveFeed(1, 3, rss({Item{"c"}}));

        // Taken before the run, so the computed wait is compared against this moment with up to 5
        // s of slack.
        const QDateTime asked = QDateTime::currentDateTimeUtc();
        harvest::RunSummary summary = run();
        QCOMPARE(summary.feedsFailed, 1);
        const QDateTime wait = health(1, 2).retryAfter;
        QCOMPARE(wait.isValid(), waitSeconds > 0);
        QCOMPARE(m_reports[1].waitUntil, wait);
        if (waitSeconds > 0) // the clock has moved on a little since
            QVERIFY2(qAbs(asked.secsTo(wait) - waitSeconds) <= 5, qPrintable(wait.toString(Qt::ISODate)));

        // The next run leaves it alone while the pause lasts: no request, no new failure, but its
        // wait is reported. The feeds around it are read.
        m_server.clearRequests();
        summary = run();
        // During a pause the feed isn't requested; without one it is asked again and fails again.
        QCOMPARE(m_server.hits(feedTarget(1, 2)), waitSeconds > 0 ? 0 : 1);
        QCOMPARE(m_server.hits(feedTarget(1, 1)), 1);
        QCOMPARE(m_server.hits(feedTarget(1, 3)), 1);
        QCOMPARE(summary.feedsRead, 2);
        QCOMPARE(summary.feedsFailed, waitSeconds > 0 ? 0 : 1);
        QCOMPARE(summary.deferredFeeds.size(), waitSeconds > 0 ? 1 : 0);
        QCOMPARE(m_reports.size(), 3);
        QCOMPARE(m_reports[1].deferred, waitSeconds > 0);
        // A deferred run doesn't add to failedRuns.
        QCOMPARE(health(1, 2).failedRuns, waitSeconds > 0 ? 1 : 2);
        if (waitSeconds == 0)
            return;
        QCOMPARE(m_reports[1].waitUntil, wait);
        QCOMPARE(summary.deferredFeeds[0].name, u"Занятая"_s);

        // Once the pause is over it is asked for again.
        setRetryAfter(1, 2, QDateTime::currentDateTimeUtc().addSecs(-1));
        // setRetryAfter just above moved the end of the pause a second into the past, so this run
        // asks again, and the feed now answers with an item.
        serveFeed(1, 2, rss({Item{"b"}}));
        m_server.clearRequests();
        summary = run();
        QCOMPARE(m_server.hits(feedTarget(1, 2)), 1);
        QCOMPARE(summary.feedsRead, 3);
        QVERIFY(summary.deferredFeeds.isEmpty());
        QCOMPARE(health(1, 2).failedRuns, 0);
        QVERIFY(!health(1, 2).retryAfter.isValid());
        // "b" comes last: "a" and "c" were stored by the first run.
        QCOMPARE(storedGuids(), (QStringList{u"a"_s, u"c"_s, u"b"_s}));
    }

    void noSubscriptions()
    {
        const harvest::RunSummary summary = run();
        QVERIFY(summary.error.isEmpty());
        QCOMPARE(summary.newProjects, 0);
        QCOMPARE(summary.feedsRead + summary.feedsFailed, 0);
        QCOMPARE(m_server.requests().size(), 0);
        // With no subscriptions the run emits only runFinished and sends no request.
        QCOMPARE(m_events, QStringList{u"finished"_s});
    }

    void itemSeenAgainUpdatesItsRow()
    {
        addSubscription(1, 1);
        Item item{"p'1"}; // an apostrophe in a guid is a guid like any other
        // A category entry of section and subsection, linked once on the first run.
        item.category = "Разработка сайтов / Веб-программирование";
        serveFeed(1, 1, rss({item}));
        QCOMPARE(run().newProjects, 1);

        item.title = "Новый заголовок (Бюджет: 30 $)";
        item.description = "Новое описание";
        item.pubDate = "Thu, 12 Dec 2019 08:00:00 GMT";
        serveFeed(1, 1, rss({item, Item{"p2"}}));
        const harvest::RunSummary summary = run();
        QCOMPARE(summary.newProjects, 1); // only p2
        QCOMPARE(summary.updated, 1);
        const QList<QStringList> rows = projects();
        QCOMPARE(rows.size(), 2);
        // The "(Бюджет: 30 $)" part of the title goes into Budget 30 and Cy "$", leaving a
        // trailing blank; the GMT pubDate is stored as text three hours later.
        QCOMPARE(rows[0], (QStringList{u"p'1"_s, u"Новый заголовок "_s, u"https://freelance.example/p/p'1"_s,
                                       u"Новое описание"_s, u"2019-12-12 11:00:00"_s, u"30"_s, u"$"_s}));
        QCOMPARE(linkCount(), 2); // the pair of p'1 isn't linked twice
    }

    void itemChangedInOneColumnIsRewritten_data()
    {
        QTest::addColumn<QByteArray>("before"); // in the item's XML, the one piece that changes
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("column"); // of kAllProjects
        QTest::addColumn<QString>("stored");

        // column indexes kAllProjects: 5 Budget, 6 Cy, 2 link, 1 title, 3 description, 4
        // DateCreate.
        QTest::newRow("only the budget") << QByteArray("30 $") << QByteArray("40 $") << 5 << u"40"_s;
        QTest::newRow("only the currency") << QByteArray("30 $") << QByteArray("30 Euro") << 6 << u"Euro"_s;
        QTest::newRow("only the link") << QByteArray("/p/one</link>") << QByteArray("/p/one?moved</link>")
                                       << 2 << u"https://freelance.example/p/one?moved"_s;
        // The stored title keeps the text before the budget part, trailing blank included.
        QTest::newRow("only the title") << QByteArray("Сайт (") << QByteArray("Сайт! (") << 1 << u"Сайт! "_s;
        QTest::newRow("only the description")
            << QByteArray("Описание") << QByteArray("Описание.") << 3 << u"Описание."_s;
        // 16:41 GMT is stored as 19:41, three hours later.
        QTest::newRow("only the date")
            << QByteArray("16:40:00") << QByteArray("16:41:00") << 4 << u"2019-12-11 19:41:00"_s;
    }

    void itemChangedInOneColumnIsRewritten()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, column);
        QFETCH(QString, stored);
        addSubscription(1, 1);
        Item item{"one"};
        item.title = "Сайт (Бюджет: 30 $)";
        const QByteArray first = item.xml();
        // before must appear exactly once, so the replacement changes one column only.
        QCOMPARE(first.count(before), 1);
        serveFeed(1, 1, rss(first));
        QCOMPARE(run().inserted, 1);
        QStringList expected = projects().value(0);
        // The new value must differ from the stored one, or the row would not count as updated.
        QVERIFY(expected.value(column) != stored);

        serveFeed(1, 1, rss(QByteArray(first).replace(before, after)));
        const harvest::RunSummary summary = run();
        QCOMPARE(summary.updated, 1);
        QCOMPARE(summary.unchanged, 0);
        // Only the one column of the expected row changes; every other stays as first stored.
        expected[column] = stored;
        QCOMPARE(projects(), QList<QStringList>{expected});
    }

    void newProjectsAreUnreadAndListedInOrder()
    {
        addSubscription(1, 1);
        addSubscription(1, 2);
        serveFeed(1, 1, rss({Item{"seen"}, Item{"left"}}));
        // An empty feed still counts as read and adds nothing.
        serveFeed(1, 2, rss(QList<Item>{}));
        QCOMPARE(run().newProjects, 2);
        const auto unreadOf = [this] {
            store::Connection connection;
            connection.openFile(m_database);
            QSqlQuery query =
                store::exec(connection.database(), u"SELECT guid, Unread, id FROM projects ORDER BY id"_s);
            QMap<QString, QPair<int, qint64>> rows;
            while (query.next())
                rows.insert(query.value(0).toString(), {query.value(1).toInt(), query.value(2).toLongLong()});
            return rows;
        };
        QCOMPARE(unreadOf().value(u"seen"_s).first, 1);
        {
            store::Connection connection;
            connection.openFile(m_database);
            // "seen" is marked read through the store, as the window would do it.
            store::setProjectUnread(connection.database(), unreadOf().value(u"seen"_s).second, false);
        }

        // Known projects keep their state, changed or not; the new ones are unread, listed in the
        // order stored, feed after feed.
        Item changed{"seen"};
        // Both known items change, so both are updated, yet neither becomes new again.
        changed.title = "Другой заголовок";
        Item alsoChanged{"left"};
        alsoChanged.description = "Другое описание";
        serveFeed(1, 1, rss({Item{"n1"}, changed, alsoChanged, Item{"n2"}}));
        serveFeed(1, 2, rss({Item{"n3"}}));
        const harvest::RunSummary summary = run();
        QCOMPARE(summary.newProjects, 3);
        QCOMPARE(summary.updated, 2);
        const auto rows = unreadOf();
        // newProjectIds follows the order stored: n1 and n2 of the first feed, then n3; updated
        // rows aren't in it.
        QCOMPARE(summary.newProjectIds,
                 (QList<qint64>{rows[u"n1"_s].second, rows[u"n2"_s].second, rows[u"n3"_s].second}));
        QCOMPARE(rows[u"seen"_s].first, 0);
        // "left" was never read and stays unread although it changed.
        QCOMPARE(rows[u"left"_s].first, 1);
        for (const QString& guid : {u"n1"_s, u"n2"_s, u"n3"_s})
            QCOMPARE(rows[guid].first, 1);
    }

    void storedFields()
    {
        addSubscription(1, 2);
        addSubscription(2, 20);
        serveFeed(1, 2, readFixture(u"feeds/feed-utf8.xml"_s));
        serveFeed(2, 20, readFixture(u"feeds/feed-cp1251.xml"_s));
        // Five items between a UTF-8 fixture and a windows-1251 one.
        QCOMPARE(run().newProjects, 5);

        const QList<QStringList> rows = projects();
        QCOMPARE(rows.size(), 5);
        QCOMPARE(
            rows[0],
            (QStringList{
                u"https://freelance.example/projects/1001/"_s, u"Сайт под ключ для автосервиса "_s,
                u"https://freelance.example/projects/1001/"_s,
                u"Нужен сайт-визитка на WordPress: 5 страниц, форма записи, карта проезда. Макет есть."_s,
                u"2025-07-14 12:15:00"_s, u"15000"_s, u"руб."_s}));
        QCOMPARE(rows[1][1], u"Парсер цен конкурентов на Python "_s);
        QCOMPARE(rows[1][3], u"Собрать цены с трёх сайтов в &quot;Excel&quot;, запуск раз в сутки."_s);
        QCOMPARE(rows[1][5], u"300"_s);
        // A title without a budget part stores Budget 0 and an empty currency.
        QCOMPARE(rows[2],
                 (QStringList{u"https://freelance.example/projects/1003/"_s, u"Логотип для кофейни"_s,
                              u"https://freelance.example/projects/1003/"_s,
                              u"Логотип и вывеска, стиль <минимализм>."_s, u"2025-07-14 01:05:00"_s, u"0"_s,
                              QString()}));
        // The windows-1251 feed.
        QCOMPARE(rows[3][1], u"Доработка модуля 1С: обмен с сайтом "_s);
        QCOMPARE(rows[3][5], u"20000"_s);
        QCOMPARE(rows[4][1], u"Телеграм-бот для записи клиентов "_s);
        QCOMPARE(rows[4][6], u"Euro"_s);
        // Empty texts are stored as empty texts: "IS NULL" finds none.
        store::Connection connection;
        connection.openFile(m_database);
        // Empty fields are stored as empty strings, so this count of NULLs must be 0.
        QSqlQuery nulls = store::exec(connection.database(),
                                      u"SELECT count(*) FROM projects WHERE title IS NULL OR link IS NULL OR "
                                      "description IS NULL OR guid IS NULL OR Cy IS NULL"_s);
        QVERIFY(nulls.next());
        QCOMPARE(nulls.value(0).toInt(), 0);
        QCOMPARE(categoriesOf(u"https://freelance.example/projects/2001/"_s),
                 QStringList{u"Программирование / 1С-программирование"_s});
    }

    void channelChildrenOtherThanItem()
    {
        addSubscription(1, 1);
        QByteArray other = Item{"upper"}.xml();
        // Element names are matched with case: <Item> and <entry> are not items, nor is the
        // comment, so one item is counted.
        other.replace("<item>", "<Item>").replace("</item>", "</Item>");
        QByteArray entry = Item{"entry"}.xml();
        entry.replace("<item>", "<entry>").replace("</item>", "</entry>");
        serveFeed(1, 1, rss(other + entry + Item{"item"}.xml() + "<!-- comment -->\n"));
        const harvest::RunSummary summary = run();
        QCOMPARE(summary.items, 1);
        QCOMPARE(storedGuids(), QStringList{u"item"_s});
    }

    void categoryLinks_data()
    {
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QStringList>("linked");

        // Entries are separated by a <br/> in the text; " / " splits section from subsection, and
        // only names found in the database are linked.
        QTest::newRow("subsection and section")
            << QByteArray("Разработка сайтов / Веб-программирование<br/>Программирование")
            << QStringList{u"Разработка сайтов / Веб-программирование"_s, u"Программирование"_s};
        // A third part after a second " / " is ignored, and the first two are linked as a pair.
        QTest::newRow("three parts: the third not used")
            << QByteArray("Дизайн / Логотипы / Прочее") << QStringList{u"Дизайн / Логотипы"_s};
        QTest::newRow("names not found are passed over")
            << QByteArray("Нет такого раздела<br/>Дизайн / Нет такого подраздела<br/>Дизайн")
            << QStringList{u"Дизайн"_s};
        QTest::newRow("slash without blanks is one name") << QByteArray("Дизайн/Логотипы") << QStringList{};
        // <br/> and <br /> both separate, and a pair named again is linked once.
        QTest::newRow("repeated pair linked once")
            << QByteArray("Дизайн<br/>Дизайн<br />Дизайн / Логотипы<br/>Дизайн / Логотипы")
            << QStringList{u"Дизайн"_s, u"Дизайн / Логотипы"_s};
        QTest::newRow("empty entries passed over")
            << QByteArray("<br/>Дизайн<br/><br/> <br/>Программирование<br/>")
            << QStringList{u"Дизайн"_s, u"Программирование"_s};
        // A subsection is looked up under the section named with it, so one under another section
        // links nothing.
        QTest::newRow("a subsection name under another section")
            << QByteArray("Дизайн / Веб-программирование") << QStringList{};
        QTest::newRow("empty element") << QByteArray() << QStringList{};
        // Inside CDATA the separator is plain text, and <br> without a slash separates too.
        QTest::newRow("CDATA")
            << QByteArray(
                   "<![CDATA[Разработка сайтов / Веб-программирование<br />Программирование<br>Дизайн]]>")
            << QStringList{u"Разработка сайтов / Веб-программирование"_s, u"Программирование"_s, u"Дизайн"_s};
        // Escaped separators also divide entries, in upper case too.
        QTest::newRow("separator as escaped text")
            << QByteArray(
                   "Разработка сайтов / Веб-программирование&lt;br/&gt;Программирование&lt;BR /&gt;Дизайн")
            << QStringList{u"Разработка сайтов / Веб-программирование"_s, u"Программирование"_s, u"Дизайн"_s};
    }

    void categoryLinks()
    {
        QFETCH(QByteArray, category);
        QFETCH(QStringList, linked);
        addSubscription(1, 1);
        Item item{"g"};
        item.category = category;
        // "next" follows, so a category that links nothing doesn't stop the rest of the feed.
        serveFeed(1, 1, rss({item, Item{"next"}}));
        const harvest::RunSummary summary = run();
        QVERIFY2(summary.error.isEmpty(), qPrintable(summary.error));
        QCOMPARE(categoriesOf(u"g"_s), linked);
        QCOMPARE(storedGuids(), (QStringList{u"g"_s, u"next"_s}));
    }

    void malformedItemSkipped_data()
    {
        QTest::addColumn<QByteArray>("malformed"); // an item with the guid "known"

        // Every malformed row uses the guid "known", already stored, so skipping it must leave
        // that row untouched.
        const QByteArray head =
            "<item><title>Плохой</title><link>L</link><description>D</description><guid>known</guid>";
        const QByteArray date = "<pubDate>Wed, 11 Dec 2019 16:40:00 GMT</pubDate>";
        QTest::newRow("no category") << head + date + "</item>";
        QTest::newRow("no pubDate") << head + "<category>Дизайн</category></item>";
        QTest::newRow("no title") << QByteArray(
            "<item><link>L</link><description>D</description><guid>known</guid><category>C</category>" +
            date + "</item>");
        // A title holding an element instead of plain text.
        QTest::newRow("title not text") << QByteArray(
            "<item><title>a <b>b</b></title><link>L</link><description>D</description><guid>known</guid>"
            "<category>C</category>" +
            date + "</item>");
        // A description mixing text, a comment and CDATA.
        QTest::newRow("description with a comment") << QByteArray(
            "<item><title>T</title><link>L</link><description>a<!-- c --><![CDATA[b]]></description>"
            "<guid>known</guid><category>C</category>" +
            date + "</item>");
        // An ISO date, not the RFC form the feed's pubDate uses, so it doesn't convert.
        QTest::newRow("date that doesn't convert")
            << head + "<category>C</category><pubDate>2019-12-11T16:40:00Z</pubDate></item>";
    }

    void itemKeys_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("stored"); // the key stored for it; empty: skipped as unreadable

        const QByteArray rest = "<title>T</title><description>D</description><category>Дизайн</category>"
                                "<pubDate>Wed, 11 Dec 2019 16:40:00 GMT</pubDate>";
        const QByteArray link = "<link>https://freelance.example/p/k</link>";
        // 255 characters is the longest guid stored.
        QTest::newRow("guid of 255 characters")
            << "<item>" + rest + link + "<guid>" + QByteArray(255, 'g') + "</guid></item>"
            << QString(255, u'g');
        // The first letter lies outside the BMP and takes two UTF-16 units, so the QString holds
        // 256 units yet 255 characters, and it is stored: the limit counts characters.
        QTest::newRow("guid of 255 characters beyond the BMP")
            << "<item>" + rest + link + "<guid>" + QString(255, u'g').replace(0, 1, u"𝔤"_s).toUtf8() +
                   "</guid></item>"
            << QString(255, u'g').replace(0, 1, u"𝔤"_s);
        // 256 characters: the item is skipped.
        QTest::newRow("guid of 256 characters")
            << "<item>" + rest + link + "<guid>" + QByteArray(256, 'g') + "</guid></item>" << QString();
        // Without a guid, or with an empty or blank one, the link is used as the key.
        QTest::newRow("no guid: the link")
            << "<item>" + rest + link + "</item>" << u"https://freelance.example/p/k"_s;
        QTest::newRow("empty guid: the link")
            << "<item>" + rest + link + "<guid></guid></item>" << u"https://freelance.example/p/k"_s;
        QTest::newRow("blank guid: the link")
            << "<item>" + rest + link + "<guid>  </guid></item>" << u"https://freelance.example/p/k"_s;
        // Neither guid nor link: no key, and the item is skipped.
        QTest::newRow("neither guid nor link") << "<item>" + rest + "<link/><guid/></item>" << QString();
        // A link used as key has the same 255-character limit.
        QTest::newRow("no guid, link of 256 characters")
            << "<item>" + rest + "<link>" + QByteArray(256, 'l') + "</link></item>" << QString();
    }

    void itemKeys()
    {
        // An item whose key can't be stored is skipped; the rest of its feed and the later
        // subscriptions are read. A key found once is found again: nothing is stored twice.
        QFETCH(QByteArray, item);
        QFETCH(QString, stored);
        addSubscription(1, 1);
        addSubscription(1, 2);
        serveFeed(1, 1, rss(Item{"before"}.xml() + item + Item{"after"}.xml()));
        serveFeed(1, 2, rss({Item{"later"}}));
        QStringList expected{u"before"_s};
        if (!stored.isEmpty())
            expected << stored;
        expected << u"after"_s << u"later"_s;
        // The second pass finds each key again: nothing new is stored, and the unreadable item is
        // skipped once more.
        for (int again = 0; again < 2; ++again) {
            const harvest::RunSummary summary = run();
            QVERIFY2(summary.error.isEmpty(), qPrintable(summary.error));
            QCOMPARE(summary.feedsRead, 2);
            // A skipped item is counted in each run it arrives in.
            QCOMPARE(summary.skipped, stored.isEmpty() ? 1 : 0);
            QCOMPARE(summary.newProjects, again ? 0 : int(expected.size()));
            QCOMPARE(storedGuids(), expected);
        }
    }

    void malformedItemSkipped()
    {
        QFETCH(QByteArray, malformed);
        addSubscription(1, 1);
        Item known{"known"};
        known.title = "Хороший";
        serveFeed(1, 1, rss({known}));
        run();
        const QList<QStringList> before = projects();

        // The malformed item sits between two new ones, so the items around it are read.
        serveFeed(1, 1, rss(Item{"first"}.xml() + malformed + Item{"after"}.xml()));
        const harvest::RunSummary summary = run();
        QVERIFY2(summary.error.isEmpty(), qPrintable(summary.error));
        QCOMPARE(summary.skipped, 1);
        QCOMPARE(summary.newProjects, 2);
        const QList<QStringList> after = projects();
        QCOMPARE(after.size(), 3);
        QCOMPARE(after[0], before[0]); // the stored row with its guid is untouched
        QCOMPARE(storedGuids(), (QStringList{u"known"_s, u"first"_s, u"after"_s}));
    }

    void filterDecidesPerItem()
    {
        addSubscription(1, 1);
        Item known{"known"};
        serveFeed(1, 1, rss({known}));
        run();

        settings::SavedFilter filter = m_state.savedFilter();
        // Keywords are split on ";" and matched in title or description regardless of case
        // ("PYTHON", "Сайт").
        filter.keywords = u"python; сайт"_s;
        m_state.setSavedFilter(filter);
        Item python{"python"};
        python.title = "Бот на PYTHON";
        Item site{"site"};
        site.description = "Нужен Сайт";
        // No keyword matches "known"'s new title, so it is rejected and its stored row isn't
        // updated either.
        known.title = "Изменённый";
        serveFeed(1, 1, rss({python, known, site}));
        const harvest::RunSummary summary = run();
        QCOMPARE(summary.items, 3);
        QCOMPARE(summary.accepted, 2);
        QCOMPARE(storedGuids(), (QStringList{u"known"_s, u"python"_s, u"site"_s}));
        QCOMPARE(projects()[0][1], u"Проект"_s); // the rejected item left its row as it was
    }

    void excludeWordsKeepItemsOut()
    {
        addSubscription(1, 1);
        settings::SavedFilter filter = m_state.savedFilter();
        filter.keywords = u"сайт"_s;
        filter.excludeKeywords = u"реферат; WordPress"_s;
        m_state.setSavedFilter(filter);
        Item essay{"essay"};
        // An excluded word matches inside a longer one: "рефератов" contains "реферат".
        essay.title = "Сайт для сдачи рефератов";
        Item blog{"blog"};
        blog.title = "Сайт-визитка";
        // The second excluded word matches the description in another case, which keeps this item
        // out.
        blog.description = "На wordpress";
        Item shop{"shop"};
        shop.title = "Сайт магазина";
        serveFeed(1, 1, rss({essay, blog, shop}));
        const harvest::RunSummary summary = run();
        QCOMPARE(summary.items, 3);
        QCOMPARE(summary.accepted, 1);
        QCOMPARE(storedGuids(), QStringList{u"shop"_s});
    }

    void runsKeepSearchAndTitleOrderInStep()
    {
        addSubscription(1, 1);
        Item logo{"logo"};
        logo.title = "Логотип для кафе (Бюджет: 100 руб.)";
        logo.description = "Векторный";
        Item banner{"banner"};
        banner.title = "баннер";
        serveFeed(1, 1, rss({logo, banner}));
        run();
        QCOMPARE(found(u"логотип векторный"_s), QStringList{u"logo"_s});
        // Sort keys are lower-cased with the budget part cut off, the trailing blank kept.
        QCOMPARE(titleSortKeys(), (QStringList{u"banner: баннер"_s, u"logo: логотип для кафе "_s}));

        // The feed changes the item: its old words go, its new ones are found, its key follows.
        logo.title = "Ёлочный БАННЕР";
        logo.description = "Растровый";
        serveFeed(1, 1, rss({logo, banner}));
        run();
        QCOMPARE(found(u"логотип"_s), QStringList());
        QCOMPARE(found(u"векторный"_s), QStringList());
        // "елочный" typed with е still finds the title spelt with Ё.
        QCOMPARE(found(u"елочный растровый"_s), QStringList{u"logo"_s});
        // Both titles now hold the word "баннер", so both are found.
        QCOMPARE(found(u"баннер"_s), (QStringList{u"logo"_s, u"banner"_s}));
        QCOMPARE(titleSortKeys(), (QStringList{u"banner: баннер"_s, u"logo: елочный баннер"_s}));

        // The user's note is found; a run after it keeps it, and the feed's text isn't found.
        {
            store::Connection window;
            window.openFile(m_database);
            QSqlQuery ids =
                store::exec(window.database(), u"SELECT id FROM projects WHERE guid = 'banner'"_s);
            QVERIFY(ids.next());
            // The user's note takes the place of the searchable description.
            store::saveUserDescription(window.database(), ids.value(0).toLongLong(), u"Позвонить в среду"_s);
        }
        QCOMPARE(found(u"позвонить"_s), QStringList{u"banner"_s});
        banner.description = "Новое описание";
        serveFeed(1, 1, rss({logo, banner}));
        run();
        QCOMPARE(found(u"позвонить"_s), QStringList{u"banner"_s});
        // The feed's new description doesn't replace the note, so its words aren't found.
        QCOMPARE(found(u"новое"_s), QStringList());
    }

    void cookiesKept()
    {
        addSubscription(1, 1);
        addSubscription(1, 2);
        TestResponse first = TestResponse::ok(rss({Item{"a"}}));
        // The cookie is set by the first feed's answer only.
        first.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc123; Path=/")));
        m_server.setResponse(feedTarget(1, 1), first);
        serveFeed(1, 2, rss({Item{"b"}}));
        run();
        const QList<test::TestRequest> requests = m_server.requests();
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests[0].header("Cookie").isEmpty());
        // The second request of the same run sends the cookie back, without its attributes.
        QCOMPARE(requests[1].header("Cookie"), QByteArray("session=abc123"));
    }

    void databaseErrorEndsRun()
    {
        // The database refuses the INSERT of "d", as a full disk would.
        addSubscription(1, 1);
        addSubscription(1, 2);
        {
            store::Connection connection;
            connection.openFile(m_database);
            // RAISE(ABORT) fails only the statement inserting "d"; the rows stored before it stay.
            store::exec(connection.database(), u"CREATE TRIGGER refuse_d BEFORE INSERT ON projects "
                                               "WHEN NEW.guid = 'd' BEGIN SELECT RAISE(ABORT, "
                                               "'database or disk is full'); END"_s);
        }
        serveFeed(1, 1, rss({Item{"a"}, Item{"b"}, Item{"c"}, Item{"d"}, Item{"e"}}));
        serveFeed(1, 2, rss({Item{"f"}}));
        settings::VersionNotice notice = m_state.versionNotice();
        // Checked yesterday, so this run asks the version server at its end.
        notice.lastCheck = QDate::currentDate().addDays(-1);
        m_state.setVersionNotice(notice);
        m_versions.setResponse(
            u"/kestrova/update.php"_s,
            TestResponse::ok("<update><Version>1.4</Version><Text>Новое</Text><Path>p</Path></update>"));

        const harvest::RunSummary summary = run();
        QCOMPARE(summary.error, u"database or disk is full"_s);
        QCOMPARE(summary.newProjects, 4); // the failed INSERT was counted before it ran
        QCOMPARE(summary.inserted, 3);
        QCOMPARE(storedGuids(), (QStringList{u"a"_s, u"b"_s, u"c"_s})); // written before the error: kept
        QCOMPARE(m_reports.size(), 1); // the run ended there: "f" of the next feed isn't stored
        QVERIFY(!m_reports[0].error.isEmpty());
        // The end-of-run duties still follow, in order.
        QCOMPARE(m_versions.hits(u"/kestrova/update.php?ver=1.3.2"_s), 1);
        QCOMPARE(m_events, (QStringList{u"feed"_s, u"notice"_s, u"finished"_s}));
        // The check moves lastCheck to today despite the database error.
        QCOMPARE(m_state.versionNotice().lastCheck, QDate::currentDate());

        // The next run starts as usual and doesn't ask the version server again today.
        serveFeed(1, 1, rss({Item{"g"}}));
        QVERIFY(run().error.isEmpty());
        // Still the one request of the previous run.
        QCOMPARE(m_versions.requests().size(), 1);
    }

    void rolledBackFeedIsNotCounted()
    {
        // A full disk: the engine rolls the run's open transaction back, so nothing of the feeds
        // it held is stored, and nothing of them is counted; they are told as not read. What an
        // earlier commit stored stays.
        addSubscription(1, 1);
        addSubscription(1, 2);
        serveFeed(1, 1, rss({Item{"x"}, Item{"y"}}));
        serveFeed(1, 2, rss(QList<Item>{}));
        QVERIFY(run().error.isEmpty());
        {
            store::Connection connection;
            connection.openFile(m_database);
            // RAISE(ROLLBACK) undoes the whole open transaction, which holds both feeds of this
            // run.
            store::exec(connection.database(), u"CREATE TRIGGER full_at_d BEFORE INSERT ON projects "
                                               "WHEN NEW.guid = 'd' BEGIN SELECT RAISE(ROLLBACK, "
                                               "'database or disk is full'); END"_s);
        }
        serveFeed(1, 1, rss({Item{"x"}, Item{"y"}, Item{"z"}}));
        serveFeed(1, 2, rss({Item{"a"}, Item{"b"}, Item{"c"}, Item{"d"}, Item{"e"}}));

        const harvest::RunSummary summary = run();
        QCOMPARE(summary.error, u"database or disk is full"_s);
        QCOMPARE(storedGuids(), (QStringList{u"x"_s, u"y"_s}));
        // Nothing of the rolled-back feeds counts as read.
        QCOMPARE(summary.feedsRead, 0);
        QCOMPARE(summary.items + summary.accepted + summary.inserted + summary.updated + summary.unchanged,
                 0);
        QCOMPARE(summary.newProjects, 0);
        QCOMPARE(summary.newProjectIds.size(), 0);
        QCOMPARE(m_reports.size(), 2);
        for (const harvest::FeedReport& report : std::as_const(m_reports)) {
            QVERIFY(!report.fetched);
            QCOMPARE(report.items + report.inserted + report.unchanged, 0);
        }
        // The first feed's data went with the rollback, yet the error belongs to the feed whose
        // insert hit the trigger.
        QVERIFY(m_reports[0].error.isEmpty());
        QVERIFY(!m_reports[1].error.isEmpty());
    }

    void waitsForAnotherWriter()
    {
        // The window's connection writes (a description the user typed) while a run stores: the
        // run waits for it instead of failing on a stale snapshot, and keeps the user's text.
        addSubscription(1, 1);
        Item known{"known"};
        serveFeed(1, 1, rss({known}));
        run();
        known.title = "Новый заголовок";
        serveFeed(1, 1, rss({known, Item{"new"}}));

        store::Connection window;
        window.openFile(m_database);
        // Opens a write transaction on the window's connection and keeps it open, so the run's
        // first write must wait for the commit.
        store::exec(window.database(), store::sql::kBeginWrite);
        QSqlQuery edit = store::prepare(window.database(), store::sql::kUpdateProjectDescription);
        edit.bindValue(u":description"_s, u"Заметка пользователя"_s);
        // id 1 is the first stored project, "known", the row the assertions below read.
        edit.bindValue(u":id"_s, 1);
        store::exec(edit);

        harvest::UpdateRunner thread(&m_state);
        QSignalSpy finished(&thread, &harvest::UpdateRunner::runFinished);
        QVERIFY(thread.start({m_database, m_ini}));
        // The recorded requests still include the first run's, so 2 means this run's fetch has
        // arrived.
        QTRY_COMPARE(m_server.requests().size(), 2);
        QTest::qWait(300); // the run reaches its first write meanwhile
        // The commit releases the database, and the waiting run goes on with its write.
        store::exec(window.database(), store::sql::kCommit);
        QVERIFY(finished.wait(20000));
        const auto summary = finished.first().first().value<harvest::RunSummary>();
        QVERIFY2(summary.error.isEmpty(), qPrintable(summary.error));
        const QList<QStringList> rows = projects();
        QCOMPARE(rows.size(), 2);
        // The row has the feed's new title and the user's description together.
        QCOMPARE(rows[0][1], u"Новый заголовок"_s);
        QCOMPARE(rows[0][3], u"Заметка пользователя"_s);
    }

    void planAsksForEachFeedAsItsHealthAllows()
    {
        addSubscription(1, 1, u"Сайты"_s);
        addSubscription(1, 2);
        addSubscription(2, 5);
        store::Connection connection;
        connection.openFile(m_database);
        const QSqlDatabase db = connection.database();
        const QString host = u"freelance.example"_s;
        const settings::SavedFilter filter = m_state.savedFilter();
        settings::SavedFilter otherFilter = filter;
        otherFilter.keywords = u"сайт"_s;
        // The fingerprint depends on the host as well as the filter.
        const QString fingerprint = harvest::RunPlan::filterFingerprint(host, filter);
        QVERIFY(fingerprint != harvest::RunPlan::filterFingerprint(host, otherFilter));
        QVERIFY(fingerprint != harvest::RunPlan::filterFingerprint(u"other.example"_s, filter));

        // now is cut to whole seconds, so the exact comparisons of waitUntil read back from the
        // database hold.
        const QDateTime now =
            QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());
        store::addFeedHealth(db);
        // Three states: read with this filter and both validators, read with another filter, and
        // failed with a 600 s pause.
        store::recordFeedRead(db, 1, 1, now, "\"e1\"", "Mon, 14 Jul 2025 09:00:00 GMT", fingerprint);
        store::recordFeedRead(db, 1, 2, now, "\"e2\"", {},
                              harvest::RunPlan::filterFingerprint(host, otherFilter));
        store::recordFeedFailure(db, 2, 5, u"Ответ сервера: HTTP 503"_s, now.addSecs(600));

        const harvest::RunPlan plan = harvest::RunPlan::read(db, host, filter, now);
        QCOMPARE(plan.fingerprint(), fingerprint);
        QCOMPARE(plan.feeds().size(), 3);
        // Returns an empty value when the planned feed has no header of that name.
        const auto header = [](const harvest::PlannedFeed& feed, const QByteArray& name) {
            for (const auto& [key, value] : feed.headers)
                if (key == name)
                    return value;
            return QByteArray();
        };
        // Read with this filter: asked for only if changed.
        const harvest::PlannedFeed& read = plan.feeds()[0];
        QCOMPARE(read.subscription.name, u"Сайты"_s);
        QVERIFY(read.isDue());
        QCOMPARE(read.address, QUrl(u"https://freelance.example/rss/all.xml?subcategory=1&category=1"_s));
        QCOMPARE(header(read, "If-None-Match"), QByteArray("\"e1\""));
        QCOMPARE(header(read, "If-Modified-Since"), QByteArray("Mon, 14 Jul 2025 09:00:00 GMT"));
        QCOMPARE(header(read, "User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
        // Read with another filter: asked for whole, its validators kept for an answer 304.
        const harvest::PlannedFeed& refiltered = plan.feeds()[1];
        QVERIFY(refiltered.isDue());
        QVERIFY(header(refiltered, "If-None-Match").isEmpty());
        // The ETag stays in the plan without being sent, for an answer 304 to the whole request.
        QCOMPARE(refiltered.etag, QByteArray("\"e2\""));
        // The exchange asked for a pause: left alone until then.
        const harvest::PlannedFeed& waiting = plan.feeds()[2];
        QVERIFY(!waiting.isDue());
        QCOMPARE(waiting.waitUntil, now.addSecs(600));
        QCOMPARE(waiting.address, QUrl(u"https://freelance.example/rss/all.xml?subcategory=5&category=2"_s));

        // An end of pause stored far ahead (a wrong clock, another tool) holds for a day at most
        // from now.
        store::recordFeedFailure(db, 2, 5, u"Ответ сервера: HTTP 503"_s, now.addDays(30));
        // A pause 30 days ahead is cut to now plus kLongestWaitSeconds.
        QCOMPARE(harvest::RunPlan::read(db, host, filter, now).feeds()[2].waitUntil,
                 now.addSecs(harvest::RunPlan::kLongestWaitSeconds));
        // From a now a day and a second later, a one-day cap lands at now + 2 days + 1 s, below
        // this bound; the cap is counted from the current now, not the stored end.
        QVERIFY(harvest::RunPlan::read(db, host, filter, now.addDays(1).addSecs(1)).feeds()[2].waitUntil <
                now.addDays(2).addSecs(2));

        // A pause that is over asks again; no subscriptions, no plan.
        store::recordFeedFailure(db, 2, 5, u"Ответ сервера: HTTP 503"_s, now.addSecs(600));
        // 601 s after now, the 600 s pause is over and the feed is due.
        QVERIFY(harvest::RunPlan::read(db, host, filter, now.addSecs(601)).feeds()[2].isDue());
        store::exec(db, u"DELETE FROM setCat"_s);
        // Without subscriptions the plan lists no feeds.
        QVERIFY(harvest::RunPlan::read(db, host, filter, now).feeds().isEmpty());
    }

    void userDescriptionSurvivesRuns()
    {
        addSubscription(1, 1);
        Item item{"noted"};
        serveFeed(1, 1, rss({item, Item{"other"}}));
        run();
        {
            store::Connection window;
            window.openFile(m_database);
            QSqlQuery ids = store::exec(window.database(), u"SELECT id FROM projects WHERE guid = 'noted'"_s);
            QVERIFY(ids.next());
            store::saveUserDescription(window.database(), ids.value(0).toLongLong(),
                                       u"Описание\nМоя заметка"_s);
        }

        // The feed changes the item: every column follows it but the user's description.
        item.title = "Новый заголовок (Бюджет: 30 $)";
        item.description = "Новое описание";
        item.pubDate = "Thu, 12 Dec 2019 08:00:00 GMT";
        Item other{"other"};
        other.description = "Другое описание";
        serveFeed(1, 1, rss({item, other}));
        for (int again = 0; again < 2; ++again) {
            const harvest::RunSummary summary = run();
            // The first pass updates both rows; the second finds nothing changed, the note
            // included.
            QCOMPARE(summary.updated, again ? 0 : 2);
            QCOMPARE(summary.unchanged, again ? 2 : 0);
        }
        const QList<QStringList> rows = projects();
        QCOMPARE(rows[0],
                 (QStringList{u"noted"_s, u"Новый заголовок "_s, u"https://freelance.example/p/noted"_s,
                              u"Описание\nМоя заметка"_s, u"2019-12-12 11:00:00"_s, u"30"_s, u"$"_s}));
        QCOMPARE(rows[1][3], u"Другое описание"_s); // a description nobody touched follows the feed
    }

    void userMarksSurviveRuns()
    {
        addSubscription(1, 1);
        Item marked{"marked"};
        serveFeed(1, 1, rss({marked, Item{"plain"}}));
        run();
        const QString answeredAt = u"2019-12-12 09:30:00"_s;
        {
            store::Connection window;
            window.openFile(m_database);
            QSqlQuery ids =
                store::exec(window.database(), u"SELECT id FROM projects WHERE guid = 'marked'"_s);
            QVERIFY(ids.next());
            const std::vector<qint64> id{ids.value(0).toLongLong()};
            // All three marks are set, each with the given time.
            for (const store::ProjectMark mark :
                 {store::ProjectMark::Favourite, store::ProjectMark::Answered, store::ProjectMark::Hidden})
                store::setProjectMark(window.database(), id, mark, true,
                                      QDateTime::fromString(answeredAt, store::sql::kDateTimeFormat));
        }

        // The exchange changes the item, and it comes in every run: refreshed, never new, marks kept.
        marked.title = "Другой заголовок";
        marked.pubDate = "Thu, 12 Dec 2019 08:00:00 GMT";
        serveFeed(1, 1, rss({marked, Item{"plain"}, Item{"fresh"}}));
        for (int again = 0; again < 2; ++again) {
            const harvest::RunSummary summary = run();
            // "fresh" is new in the first pass only, and "marked" is updated once.
            QCOMPARE(summary.newProjects, again ? 0 : 1);
            QCOMPARE(summary.updated, again ? 0 : 1);
        }
        store::Connection connection;
        connection.openFile(m_database);
        QSqlQuery marks =
            store::exec(connection.database(),
                        u"SELECT guid, Favourite, AnsweredAt, Hidden, title FROM projects ORDER BY id"_s);
        QStringList rows;
        while (marks.next())
            rows << QStringList{marks.value(0).toString(), marks.value(1).toString(),
                                marks.value(2).toString(), marks.value(3).toString(),
                                marks.value(4).toString()}
                        .join(u'|');
        // The marks and their time stay after two runs; only the title follows the feed.
        QCOMPARE(rows, (QStringList{u"marked|1|2019-12-12 09:30:00|1|Другой заголовок"_s,
                                    u"plain|0||0|Проект"_s, u"fresh|0||0|Проект"_s}));
    }

    void stopEndsRequestInFlight_data()
    {
        QTest::addColumn<bool>("shutdown"); // stopAndWait rather than requestStop
        QTest::newRow("stop request") << false;
        QTest::newRow("shutdown") << true;
    }

    void stopEndsRequestInFlight()
    {
        QFETCH(bool, shutdown);
        writeIni(30); // without the stop, the request would hold the run for 30 s and more
        addSubscription(1, 1);
        addSubscription(1, 2);
        TestResponse silent;
        silent.neverAnswer = true;
        // (1, 1) never answers, holding the run at its first feed.
        m_server.setResponse(feedTarget(1, 1), silent);
        serveFeed(1, 2, rss({Item{"b"}}));

        auto thread = std::make_unique<harvest::UpdateRunner>(&m_state);
        QSignalSpy finished(thread.get(), &harvest::UpdateRunner::runFinished);
        QVERIFY(thread->start({m_database, m_ini}));
        QVERIFY(!thread->start({m_database, m_ini})); // one run at a time
        // Waits until the request reaches the server, so the stop meets a request in flight.
        QTRY_COMPARE(m_server.hits(feedTarget(1, 1)), 1);
        if (shutdown) {
            // Liveness, not speed: a stop that fails would wait out the 30 s timeout.
            QElapsedTimer clock;
            clock.start();
            // Destroying the runner is the shutdown path.
            thread.reset();
            QVERIFY(clock.elapsed() < 10000);
        } else {
            thread->requestStop();
            QVERIFY(finished.wait(10000));
            QVERIFY(finished.first().first().value<harvest::RunSummary>().stopped);
        }
        // The second feed is never asked for after the stop.
        QCOMPARE(m_server.hits(feedTarget(1, 2)), 0);
        QCOMPARE(m_versions.requests().size(), 0);
    }

    void feedAfterAnAnswerCutShortIsRead_data()
    {
        QTest::addColumn<int>("cut"); // the subscription, of three, whose answer ends early
        QTest::newRow("first answer cut short") << 1;
        QTest::newRow("answer on a kept-alive connection cut short") << 2;
    }

    void feedAfterAnAnswerCutShortIsRead()
    {
        // The next feed is asked for while the cut answer is read; its request still waits for
        // a connection of its own when the server closes the cut one.
        QFETCH(int, cut);
        QStringList guids;
        for (int subcat = 1; subcat <= 3; ++subcat) {
            addSubscription(1, subcat);
            TestResponse answer = TestResponse::ok(rss({Item{QByteArray::number(subcat)}}));
            // Only the chosen subscription's answer is cut short by 100.
            answer.shortBy = subcat == cut ? 100 : 0;
            m_server.setResponse(feedTarget(1, subcat), answer);
            if (subcat != cut)
                guids << QString::number(subcat);
        }

        const harvest::RunSummary summary = run();
        QCOMPARE(summary.feedsFailed, 1);
        QCOMPARE(summary.feedsRead, 2);
        // m_reports counts from 0, so m_reports[cut] is the feed after the cut one: cut 1 checks
        // subcat 2, cut 2 checks subcat 3.
        QVERIFY(!m_reports[cut - 1].fetched);
        QVERIFY2(m_reports[cut].fetched, qPrintable(m_reports[cut].error));
        QCOMPARE(storedGuids(), guids);
        // Each feed is requested exactly once, none sent again.
        for (int subcat = 1; subcat <= 3; ++subcat)
            QCOMPARE(m_server.hits(feedTarget(1, subcat)), 1);
    }

    void droppedRequestIsSentOnceMoreUnlessStopped_data()
    {
        QTest::addColumn<bool>("stop"); // requested after the failure, before the request is taken
        QTest::newRow("sent once more, not again") << false;
        QTest::newRow("not sent again after a stop request") << true;
    }

    void droppedRequestIsSentOnceMoreUnlessStopped()
    {
        // The server drops the request without a byte of an answer, every time. It is taken only
        // once it has failed, so what Qt sent again of its own accord is known.
        QFETCH(bool, stop);
        TestResponse dropped;
        dropped.hangUp = true;
        m_server.setResponse(u"/feed.xml"_s, dropped);
        QNetworkAccessManager network;
        // The flag the fetcher reads; it is set only after the failure, so the first attempt is
        // never stopped.
        std::atomic_bool stopRequested = false;
        harvest::FeedFetcher fetcher(network, HttpsTestServer::caFile(), 5, stopRequested);
        // The manager's finished shows the reply failed before take() is called.
        QSignalSpy failed(&network, &QNetworkAccessManager::finished);
        const std::unique_ptr<harvest::PendingFetch> pending =
            fetcher.start(QUrl(u"https://%1/feed.xml"_s.arg(m_server.host())));
        QVERIFY(failed.wait(10000));
        // Counts what was sent before take(), any resend made on its own included.
        const int sentBefore = m_server.hits(u"/feed.xml"_s);
        QVERIFY(sentBefore > 0);

        stopRequested = stop;
        QVERIFY(!fetcher.take(*pending).ok());
        // take() sends once more only when no stop is requested.
        QCOMPARE(m_server.hits(u"/feed.xml"_s), sentBefore + (stop ? 0 : 1));
    }

    void compressedAnswers_data()
    {
        QTest::addColumn<QByteArray>("encoding"); // the answer's Content-Encoding
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error"); // empty: the feed is read

        const QByteArray feed = rss({Item{"a"}});
        // qCompress puts four bytes of length before the zlib stream; mid(4) leaves the stream
        // that HTTP deflate carries.
        QTest::newRow("deflate") << QByteArray("deflate") << qCompress(feed).mid(4) << QString();
        QTest::newRow("gzip") << QByteArray("gzip") << test::gzip(feed) << QString();
        // Feeds that pack far better than Qt's own unpacking takes (~1000:1): read while they stay
        // within the body limit, also between 16 MB and 16 MiB.
        for (const qint64 size :
             {qint64(10.5 * 1024 * 1024), qint64(15.5 * 1024 * 1024), qint64(16'500'000)}) {
            // Blanks pad the document to about size bytes: 11 010 048, 16 252 928 and 16 500 000
            // once unpacked.
            const QByteArray unpacked = rss(QByteArray(size - feed.size(), ' ') + Item{"a"}.xml());
            QTest::addRow("gzip unpacking to %lld bytes", size)
                << QByteArray("gzip") << test::gzip(unpacked) << QString();
        }
        QTest::newRow("gzip that isn't compressed")
            << QByteArray("gzip") << feed << u"Ответ сервера не распаковывается (gzip)"_s;
        // Not a zlib stream at all.
        QTest::newRow("deflate that isn't compressed")
            << QByteArray("deflate") << QByteArray("\x01\x02 no stream")
            << u"Ответ сервера не распаковывается (deflate)"_s;
        // chopped(12) removes the 8-byte gzip trailer and 4 bytes of the stream before it.
        QTest::newRow("gzip cut short") << QByteArray("gzip") << test::gzip(feed).chopped(12)
                                        << u"Ответ сервера не распаковывается (gzip)"_s;
        // An encoding that wasn't offered fails the feed.
        QTest::newRow("an encoding not asked for")
            << QByteArray("br") << feed << u"Ответ сервера не распаковывается (br)"_s;
    }

    void answerUnpackedBeyondTheLimitFails_data()
    {
        QTest::addColumn<bool>("packsWell"); // blanks alone, or letters among them
        QTest::addColumn<int>("mebibytes");  // unpacked
        // Unpacking stops at the body limit, however well the body packs.
        QTest::newRow("17 MiB of blanks") << true << 17;
        QTest::newRow("17 MiB of text") << false << 17;
        QTest::newRow("a bomb: 64 MiB of blanks") << true << 64;
    }

    void answerUnpackedBeyondTheLimitFails()
    {
        QFETCH(bool, packsWell);
        QFETCH(int, mebibytes);
        // A letter at random among blanks, in blocks longer than deflate looks back: it packs
        // about 6:1; blanks alone pack about 1000:1.
        QByteArray block(40000, ' ');
        // A fixed seed gives the same body on each run.
        QRandomGenerator letters(2013);
        // Every eighth byte becomes a letter unless the row packs well.
        for (qsizetype i = 0; i < block.size() && !packsWell; i += 8)
            block[i] = char('a' + letters.bounded(26));
        // 17 MiB is 17 825 792 / 40 000 + 1 = 446 blocks, 17 840 000 bytes; 64 MiB is 1678 blocks,
        // both past 16 MiB once unpacked.
        const QByteArray body =
            test::gzip(rss(block.repeated(qint64(mebibytes) * 1024 * 1024 / block.size() + 1)));
        // The packed body is itself under the limit, so only the unpacked size can fail it.
        QVERIFY(body.size() < harvest::FeedFetcher::kMaxBodySize);
        addSubscription(1, 1);
        TestResponse answer = TestResponse::ok(body);
        answer.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
        m_server.setResponse(feedTarget(1, 1), answer);

        const harvest::RunSummary summary = run();
        QCOMPARE(summary.feedsFailed, 1);
        QCOMPARE(m_reports[0].error, u"Ответ больше 16 МиБ"_s);
        // A body that unpacks too far counts as NotAFeed.
        QCOMPARE(m_reports[0].errorKind, FailureKind::NotAFeed);
    }

    void answerHeaders_data()
    {
        QTest::addColumn<TestResponse>("response");
        QTest::addColumn<bool>("read"); // else refused at once, not after the timeout

        // The server adds Content-Length after the fields given; ok() gives Content-Type.
        const auto withLines = [](int count, qsizetype size,
                                  TestResponse response = TestResponse::ok(rss({Item{"a"}}))) {
            // Adds count X-Line headers, each with a value of size bytes.
            for (int i = 0; i < count; ++i)
                response.headers.append({"X-Line-" + QByteArray::number(i), QByteArray(size, 'v')});
            return response;
        };
        // One 60 KiB line is read; 100 KiB and above is refused.
        QTest::newRow("a line of 60 KiB") << withLines(1, 60 * 1024) << true;
        QTest::newRow("a line just under 100 KiB") << withLines(1, 100 * 1024 - 64) << true;
        QTest::newRow("a line of 100 KiB") << withLines(1, 100 * 1024) << false;
        QTest::newRow("a line of 1 MiB") << withLines(1, 1024 * 1024) << false;
        // 98 added lines, plus Content-Type and Content-Length, make 100 and are read; 99 make 101
        // and are refused.
        QTest::newRow("100 lines") << withLines(98, 16) << true;
        QTest::newRow("101 lines") << withLines(99, 16) << false;
        QTest::newRow("1000 short lines, 100 KiB in all") << withLines(1000, 80) << false;
        // 4 × 60 KiB = 240 KiB in all is read; 5 × 60 KiB = 300 KiB is refused.
        QTest::newRow("240 KiB in 4 lines") << withLines(4, 60 * 1024) << true;
        QTest::newRow("300 KiB in 5 lines") << withLines(5, 60 * 1024) << false;
        TestResponse malformed = TestResponse::ok(rss({Item{"a"}}));
        // A header name with spaces makes the line malformed.
        malformed.headers.append({QByteArray("Not A Name"), QByteArray("value")});
        QTest::newRow("a malformed line") << malformed << false;
        TestResponse redirect = TestResponse::withStatus(301);
        redirect.headers = {{"Location", "/moved/feed.xml"}};
        // A redirect's header is checked by the same limits: Location, one line and
        // Content-Length.
        QTest::newRow("a redirect") << withLines(1, 16, redirect) << true;
        QTest::newRow("a redirect with a line of 100 KiB") << withLines(1, 100 * 1024, redirect) << false;
        TestResponse packed = TestResponse::ok(test::gzip(rss({Item{"a"}})));
        packed.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
        // 97 lines plus Content-Type, Content-Encoding and Content-Length make 100.
        QTest::newRow("gzip with 100 lines") << withLines(97, 16, packed) << true;
        QTest::newRow("gzip with 101 lines") << withLines(98, 16, packed) << false;
    }

    void answerHeaders()
    {
        // The network library throws away a header beyond its limits and would wait for the body
        // until the timeout: the feed fails as soon as the header is in, and the next one is read.
        QFETCH(TestResponse, response);
        QFETCH(bool, read);
        writeIni(5); // time enough for a header of 1 MiB on a busy machine
        addSubscription(1, 1);
        addSubscription(1, 2);
        m_server.setResponse(feedTarget(1, 1), response);
        m_server.setResponse(u"/moved/feed.xml"_s, TestResponse::ok(rss({Item{"a"}})));
        serveFeed(1, 2, rss({Item{"b"}}));

        const harvest::RunSummary summary = run();
        QCOMPARE(summary.feedsFailed, read ? 0 : 1);
        // A refused header gives headerRefused() as the error, kept in health as lastError too.
        QCOMPARE(m_reports[0].error, read ? QString() : harvest::PendingFetch::headerRefused());
        QCOMPARE(m_reports[0].errorKind, read ? FailureKind::None : FailureKind::NotAFeed);
        QCOMPARE(health(1, 1).lastError, m_reports[0].error);
        QCOMPARE(storedGuids(), read ? (QStringList{u"a"_s, u"b"_s}) : QStringList{u"b"_s});
    }

    void compressedAnswers()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        addSubscription(1, 1);
        addSubscription(1, 2);
        TestResponse answer = TestResponse::ok(body);
        answer.headers.append({"Content-Encoding", encoding});
        m_server.setResponse(feedTarget(1, 1), answer);
        serveFeed(1, 2, rss({Item{"b"}}));

        const harvest::RunSummary summary = run();
        QCOMPARE(summary.feedsFailed, error.isEmpty() ? 0 : 1);
        QCOMPARE(m_reports[0].error, error);
        QCOMPARE(m_reports[0].errorKind, error.isEmpty() ? FailureKind::None : FailureKind::NotAFeed);
        // The request offered gzip in Accept-Encoding.
        QVERIFY(m_server.requests().first().header("Accept-Encoding").contains("gzip"));
        QCOMPARE(storedGuids(), error.isEmpty() ? (QStringList{u"a"_s, u"b"_s}) : QStringList{u"b"_s});
    }

    void slowFeedHoldsUpNoOtherNews()
    {
        // The first section never answers: the others are stored and told of meanwhile, and it
        // fails on its own at the end.
        writeIni(9);
        addSubscription(1, 1, u"Медленный"_s);
        addSubscription(2, 22, u"Быстрый"_s);
        addSubscription(3, 27, u"Ещё один"_s);
        // (1, 1) never answers, so only the 9 s timeout ends it.
        TestResponse silent;
        silent.neverAnswer = true;
        m_server.setResponse(feedTarget(1, 1), silent);
        serveFeed(2, 22, rss({Item{"b1"}}));
        serveFeed(3, 27, rss({Item{"c1"}, Item{"c2"}}));

        harvest::UpdateRunner thread(&m_state);
        QList<harvest::RunSummary> soFar;
        QStringList waitingFor;
        QStringList order;
        // newsSoFar carries the summary so far and the names of the feeds still awaited.
        connect(&thread, &harvest::UpdateRunner::newsSoFar, this,
                [&](const harvest::RunSummary& summary, const QStringList& names) {
                    soFar << summary;
                    waitingFor = names;
                    order << u"news so far"_s;
                });
        connect(&thread, &harvest::UpdateRunner::feedFinished, this,
                [&](const harvest::FeedReport& report) { order << report.name; });
        const harvest::RunSummary summary = run(&thread);

        // The news comes after the fast feeds and before the slow one fails.
        QCOMPARE(order, (QStringList{u"Быстрый"_s, u"Ещё один"_s, u"news so far"_s, u"Медленный"_s}));
        QCOMPARE(soFar.size(), 1);
        QCOMPARE(soFar[0].newProjects, 3);
        QCOMPARE(soFar[0].newProjectIds.size(), 3);
        QCOMPARE(waitingFor, QStringList{u"Медленный"_s});
        QCOMPARE(summary.newProjects, 3);
        QCOMPARE(summary.feedsRead, 2);
        QCOMPARE(summary.feedsFailed, 1);
        QCOMPARE(summary.failedFeeds[0].name, u"Медленный"_s);
        // Its failure is reported as a Timeout.
        QCOMPARE(summary.failedFeeds[0].errorKind, FailureKind::Timeout);
        QCOMPARE(storedGuids(), (QStringList{u"b1"_s, u"c1"_s, u"c2"_s}));
    }

    void feedsThatAnswerInTimeAreNeverSetAside()
    {
        // Without a slow section the run tells nothing early: its end tells all.
        addSubscription(1, 1);
        addSubscription(2, 22);
        serveFeed(1, 1, rss({Item{"a1"}}));
        serveFeed(2, 22, rss({Item{"b1"}}));
        harvest::UpdateRunner thread(&m_state);
        QSignalSpy soFar(&thread, &harvest::UpdateRunner::newsSoFar);
        QCOMPARE(run(&thread).newProjects, 2);
        // newsSoFar is never emitted when every feed answers in time.
        QCOMPARE(soFar.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestUpdateRun)
#include "tst_updaterun.moc"
