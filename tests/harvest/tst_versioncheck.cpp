// The daily version check against a real plain-HTTP server on 127.0.0.1, with a real settings file.

#include "harvest/FeedFetcher.h"
#include "harvest/SharedState.h"
#include "harvest/VersionCheck.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/support/HttpsTestServer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kestrova;
using namespace Qt::StringLiterals;
using test::HttpsTestServer;
using test::TestResponse;

namespace {

// The full target the check is expected to request. Responses are registered under the path alone,
// but hits are counted against this path plus the query, so the query must carry the running
// version 1.3.2 that the rows compare against.
const QString kTarget = u"/kestrova/update.php?ver=1.3.2"_s;
// The day each check runs unless a row passes another. kPrevious, four days earlier, is the stored
// notice's last check, so the first check on kToday is due.
const QDate kToday(2026, 3, 14);
const QDate kPrevious(2026, 3, 10);

// Builds the document the server serves: Version, Text and Path inside an update element. The
// version is spliced in as raw bytes, so rows can pass blanks, CDATA sections or nested markup in
// its place.
QByteArray answer(const QByteArray& version, const QByteArray& text = "Исправления",
                  const QByteArray& path = "https://kestrova.example/get")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<update>\n  <Version>" + version +
           "</Version>\n  <Text>" + text + "</Text>\n  <Path>" + path + "</Path>\n</update>\n";
}

} // namespace

class TestVersionCheck : public QObject
{
    Q_OBJECT

private:
    // A plain-HTTP server, started once in initTestCase. Its responses and request log are cleared
    // before each test function.
    HttpsTestServer m_server{HttpsTestServer::Mode::Http};
    // Recreated in init(), so every test function starts with no settings file at m_ini until a
    // notice is saved.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_ini;
    harvest::SharedState m_state;
    // Every notice handed to the callback of dailyVersionCheck. Its size tells whether a check
    // reported a new version.
    QList<settings::VersionNotice> m_stored;

    // Runs one check with a fresh network manager and a fetcher whose stop flag is never raised.
    // askedOnceADay passes later days to simulate later starts.
    void check(QDate today = kToday)
    {
        QNetworkAccessManager network;
        const std::atomic_bool stop = false;
        harvest::FeedFetcher fetcher(network, QString(), 1, stop);
        harvest::dailyVersionCheck(m_state, fetcher, m_server.host(), m_ini, today,
                                   [this](const settings::VersionNotice& notice) { m_stored << notice; });
    }

    // Returns an empty string when the file can't be opened, so a contains() check on a missing
    // file fails instead of erroring.
    QString iniText()
    {
        QFile file(m_ini);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        // Qt's test mode points the standard locations at test folders, so nothing the check
        // touches through QStandardPaths lands in the user's real ones.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_server.listen());
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_ini = m_dir->filePath(u"Kestrova.ini"_s);
        m_server.clearRequests();
        m_server.clearResponses();
        m_stored.clear();
        // A notice that differs from every answer in the rows. Rows without a new notice expect
        // this number to survive, and its lastCheck of kPrevious makes the first check due.
        settings::VersionNotice notice;
        notice.number = u"1.3.5"_s; // a notice stored before
        notice.text = u"Старое"_s;
        notice.path = u"old"_s;
        notice.lastCheck = kPrevious;
        m_state.setVersionNotice(notice);
    }

    void answers_data()
    {
        QTest::addColumn<TestResponse>("response");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<QString>("version");

        // The rows expect a notice for a version that differs from 1.3.2 in any way, even by a
        // trailing blank or by being empty. The older " 1.1 " gives none, so its blanks are not
        // what decides.
        QTest::newRow("newer version") << TestResponse::ok(answer("1.4")) << true << u"1.4"_s;
        QTest::newRow("the running version") << TestResponse::ok(answer("1.3.2")) << false << QString();
        QTest::newRow("1.1 with blanks") << TestResponse::ok(answer(" 1.1 ")) << false << QString();
        QTest::newRow("running version and a blank")
            << TestResponse::ok(answer("1.3.2 ")) << true << u"1.3.2 "_s;
        QTest::newRow("empty version") << TestResponse::ok(answer("")) << true << QString();
        // A version split over CDATA sections and plain text is joined into one string, here "2."
        // + "0" + ".1" = "2.0.1".
        QTest::newRow("version as CDATA") << TestResponse::ok(answer("<![CDATA[2.0]]>")) << true << u"2.0"_s;
        QTest::newRow("version as CDATA and text")
            << TestResponse::ok(answer("<![CDATA[2.]]>0<![CDATA[.1]]>")) << true << u"2.0.1"_s;
        // The document element's name is not checked, the elements may come in any order, and only
        // the first Version counts (1.5, not 9).
        QTest::newRow("document element of any name")
            << TestResponse::ok("<x><Path>p</Path><Text/><Version>1.5</Version><Version>9</Version></x>")
            << true << u"1.5"_s;
        // Without a Path element the answer is dropped, although the version 1.4 is new.
        QTest::newRow("no Path element")
            << TestResponse::ok("<update><Version>1.4</Version><Text>t</Text></update>") << false
            << QString();
        QTest::newRow("version not text") << TestResponse::ok(answer("<b>1.4</b>")) << false << QString();
        QTest::newRow("not XML") << TestResponse::ok("<html>Нет такой страницы", "text/html") << false
                                 << QString();
        QTest::newRow("HTTP error") << TestResponse::withStatus(500, answer("1.4")) << false << QString();
        TestResponse silent;
        silent.neverAnswer = true;
        // A response the server never sends, so the check must give up on its own and still count
        // as done for the day.
        QTest::newRow("no answer") << silent << false << QString();
    }

    void answers()
    {
        QFETCH(TestResponse, response);
        QFETCH(bool, notice);
        QFETCH(QString, version);
        m_server.setResponse(u"/kestrova/update.php"_s, response);

        check();
        // Exactly one request per check in every row, including the one the server never answers.
        QCOMPARE(m_server.hits(kTarget), 1);
        QCOMPARE(m_stored.size(), notice ? 1 : 0);
        const settings::VersionNotice state = m_state.versionNotice();
        // lastCheck moves to today whatever the outcome, so a failing server is not asked again
        // the same day.
        QCOMPARE(state.lastCheck, kToday); // after every outcome
        const settings::VersionNotice file = settings::loadVersionNotice(settings::IniFile(m_ini));
        if (!notice) {
            QCOMPARE(state.number, u"1.3.5"_s); // the stored notice stays
            // With no new notice, the new lastCheck stays in shared state only and no file is
            // created.
            QVERIFY(!QFile::exists(m_ini));     // nothing written
            return;
        }
        QCOMPARE(state.number, version);
        QCOMPARE(m_stored.first().number, version);
        QCOMPARE(file.number, version);      // as the server wrote it, blanks around it included
        QCOMPARE(file.lastCheck, kPrevious); // "LastUpdate" keeps the previous check's day
    }

    void notesOnOneLine()
    {
        m_server.setResponse(u"/kestrova/update.php"_s,
                             TestResponse::ok(answer("1.4", "Первая строка\r\nВторая\nТретья")));
        check();
        QCOMPARE(m_stored.size(), 1);
        // The stored notice normalises every break to CRLF: "\r\n" stays, and the bare "\n"
        // becomes "\r\n".
        const QString notes = u"Первая строка\r\nВторая\r\nТретья"_s;
        QCOMPARE(m_stored.first().text, notes);
        QCOMPARE(m_state.versionNotice().text, notes);
        QCOMPARE(m_stored.first().path, u"https://kestrova.example/get"_s);
        // In the file the breaks become the two characters backslash and r, so the whole text
        // stays on one Text line.
        QVERIFY(iniText().contains(u"Text=Первая строка\\rВторая\\rТретья\n"_s));
        QCOMPARE(settings::loadVersionNotice(settings::IniFile(m_ini)).text, notes);
    }

    void carriageReturnCantBreakTheFile()
    {
        // A character reference keeps a lone carriage return from the parser's line-end rule.
        m_server.setResponse(u"/kestrova/update.php"_s,
                             TestResponse::ok(answer("1.4", "a&#13;[Filter]&#13;Keywords=x")));
        // The &#13; references decode to lone CRs. They are written as escapes, so the "[Filter]"
        // inside the text never starts a section.
        check();
        QVERIFY(iniText().contains(u"Text=a\\r[Filter]\\rKeywords=x\n"_s));
        // Reading the file back finds no Filter section, so the keywords keep their empty default.
        QCOMPARE(settings::loadSavedFilter(settings::IniFile(m_ini)).keywords, QString());
    }

    void askedOnceADay_data()
    {
        QTest::addColumn<QDate>("lastCheck");
        QTest::addColumn<int>("requests");
        // lastCheck is the day seeded before the checks; requests is how many the two same-day
        // checks make. A date after today counts as already checked.
        QTest::newRow("checked yesterday") << kToday.addDays(-1) << 1;
        QTest::newRow("never checked") << QDate(2012, 10, 1) << 1;
        QTest::newRow("checked today") << kToday << 0;
        QTest::newRow("check date in the future") << kToday.addDays(3) << 0;
    }

    void askedOnceADay()
    {
        QFETCH(QDate, lastCheck);
        QFETCH(int, requests);
        m_server.setResponse(u"/kestrova/update.php"_s, TestResponse::ok(answer("1.3.2")));
        settings::VersionNotice notice = m_state.versionNotice();
        notice.lastCheck = lastCheck;
        m_state.setVersionNotice(notice);

        check();
        // The first check in a due row updates lastCheck in memory, so this second call makes no
        // request.
        check(); // a second run the same day
        QCOMPARE(m_server.requests().size(), requests);
        // Forty days on is after every seeded date, including the one three days in the future, so
        // each row gains exactly one request.
        check(kToday.addDays(40)); // the first run of a later day asks again
        QCOMPARE(m_server.requests().size(), requests + 1);
    }
};

QTEST_GUILESS_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
