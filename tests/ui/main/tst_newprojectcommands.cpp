// The command for new projects as the window runs it: once for each project a run stored new,
// after the run's end and without holding it up; its failures in the status bar's report (kept
// across a restart) and in a balloon.

#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFeeds.h"
#include "tests/ui/main/WindowFixture.h"
#include "ui/main/NewProjectCommands.h"
#include "ui/main/RunReport.h"
#include "ui/main/Tray.h"

#include <QDir>
#include <QFile>

using namespace kestrova;
using namespace Qt::StringLiterals;
using kestrova::test::fileText;

class TestNewProjectCommands : public QObject
{
    Q_OBJECT

private:
    test::WindowFixture m_fixture;

    void setCommand(const QString& command)
    {
        settings::IniFile ini(m_fixture.iniPath());
        settings::write(ini, settings::keys::kProjectCommand, command);
    }

    ui::NewProjectCommands* commands(ui::MainWindow* window) const
    {
        return window->findChild<ui::NewProjectCommands*>();
    }

private slots:
    void init() { m_fixture.setUp(); }
    void cleanup() { m_fixture.tearDown(); }

    void aRealRunRunsTheCommandForEachNewProject()
    {
        test::HttpsTestServer server;
        QVERIFY(server.listen());
        const QString out = m_fixture.dir->filePath(u"out"_s);
        QVERIFY(QDir().mkpath(out));
        const QString canary = m_fixture.dir->filePath(u"canary"_s);
        {
            settings::IniFile ini(m_fixture.iniPath());
            settings::write(ini, settings::keys::kExchangeHost, server.host());
            settings::write(ini, settings::keys::kCaFile, test::HttpsTestServer::caFile());
            settings::write(ini, settings::keys::kExcludeKeywords, u"спам"_s);
        }
        // Each command notes its project under the project's key (the link's end), a while after
        // it started, so that the run has long ended by then.
        setCommand(u"sleep 0.5; cd '%1' && printenv KESTROVA_TITLE > \"${KESTROVA_LINK##*/}\""_s.arg(out));
        m_fixture.subscribe(1, 0, u"Разработка сайтов • Весь раздел"_s);
        m_fixture.addProject(u"known"_s, m_fixture.now.addSecs(-7200));
        test::Item tricky{"n1"};
        tricky.title = "Сайт \"под ключ\" $(touch " + canary.toUtf8() + ") `touch " + canary.toUtf8() + "`";
        test::Item plain{"n2"};
        plain.title = "Логотип";
        test::Item refused{"n3"};
        refused.title = "Спам";
        server.setResponse(test::feedTarget(1, 0),
                           test::TestResponse::ok(test::rss({tricky, test::Item{"known"}, plain, refused})));

        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        window->updateButton()->click();
        QVERIFY(m_fixture.waitForRunEnd());
        // The run's end went on without them.
        QVERIFY(window->updateButton()->isEnabled());
        QVERIFY(!commands(window)->isIdle());

        QTRY_VERIFY_WITH_TIMEOUT(commands(window)->isIdle(), 20000);
        QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), (QStringList{u"n1"_s, u"n2"_s}));
        // The title as stored (the exchange's double quotes become single ones), $() and all.
        QSqlQuery stored = store::exec(m_fixture.db(), u"SELECT title FROM projects WHERE guid = 'n1'"_s);
        QVERIFY(stored.next());
        QVERIFY(stored.value(0).toString().contains(u"$(touch"_s));
        QCOMPARE(fileText(QDir(out).filePath(u"n1"_s)), stored.value(0).toString() + u'\n');
        QCOMPARE(fileText(QDir(out).filePath(u"n2"_s)), u"Логотип\n"_s);
        QVERIFY2(!QFile::exists(canary), "a project's title was run by the shell");
        QVERIFY(window->runProblemsLabel()->isHidden());
    }

    void failuresReachTheReportAndTheBalloon_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("feedFailed"); // the run's own report comes first
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("details");
        QTest::newRow("success") << u"true"_s << false << QString() << QString();
        QTest::newRow("exit status")
            << u"echo 'бот не отвечает' >&2; [ \"$KESTROVA_TITLE\" = 'Проект b' ] || exit 3"_s << false
            << u"Команда для новых проектов не выполнена: 1 из 2 — «Проект a»: код выхода 3"_s
            << u"Команда для «Проект a»: код выхода 3: бот не отвечает"_s;
        QTest::newRow("time limit")
            << u"sleep 20"_s << false
            << u"Команда для новых проектов не выполнена: 2 из 2 — «Проект a»: остановлена через 0.5 с"_s
            << u"Команда для «Проект a»: остановлена через 0.5 с\nКоманда для «Проект b»: остановлена через 0.5 с"_s;
        QTest::newRow("after a failed feed")
            << u"exit 1"_s << true
            << u"Не получено лент: 1 из 1 — Раздел: Биржа временно не отвечает; Команда для новых проектов "
               u"не "
               "выполнена: 2 из 2 — «Проект a»: код выхода 1"_s
            << u"Раздел: Биржа временно не отвечает (HTTP 503)\nКоманда для «Проект a»: код выхода 1\n"
               "Команда для «Проект b»: код выхода 1"_s;
    }

    void failuresReachTheReportAndTheBalloon()
    {
        QFETCH(QString, command);
        QFETCH(bool, feedFailed);
        QFETCH(QString, report);
        QFETCH(QString, details);
        setCommand(command);
        // One project after the other, so that the first to end is known.
        const qint64 a = m_fixture.addProject(u"a"_s, m_fixture.now.addSecs(-60));
        const qint64 b = m_fixture.addProject(u"b"_s, m_fixture.now.addSecs(-30));
        app::StartupOptions options = m_fixture.options();
        options.commandTimeLimit = std::chrono::milliseconds(500);
        ui::MainWindow* window = m_fixture.start(options);
        QSignalSpy balloons(window->tray(), &ui::Tray::balloonShown);

        harvest::RunSummary summary;
        summary.newProjects = 2;
        summary.newProjectIds = {a, b};
        summary.subscriptions = 1;
        if (feedFailed) {
            harvest::FeedReport feed;
            feed.name = u"Раздел"_s;
            feed.error = u"HTTP 503"_s;
            feed.errorKind = FailureKind::HttpStatus;
            feed.httpStatus = 503;
            summary.failedFeeds = {feed};
            summary.feedsFailed = 1;
        }
        emit window->updateRunner()->runFinished(summary);
        QTRY_VERIFY_WITH_TIMEOUT(commands(window)->isIdle(), 20000);
        QTest::qWait(50); // nothing more follows

        const QString told = report.section(u"; "_s, -1);
        QCOMPARE(window->runProblemsLabel()->plainText(), report);
        QCOMPARE(window->runProblemsLabel()->isHidden(), report.isEmpty());
        QCOMPARE(window->runProblemsLabel()->toolTip(), details);
        // The news of the projects, then the commands' failure on its own.
        QCOMPARE(balloons.size(), report.isEmpty() ? 1 : 2);
        if (!report.isEmpty()) {
            QCOMPARE(balloons.last()[0].toString(), told);
            QCOMPARE(window->tray()->balloonKind(), ui::Tray::Balloon::Problems);
        }
        // Kept for the next start, as the run's own report.
        const settings::IniFile ini(m_fixture.iniPath());
        QCOMPARE(settings::read(ini, settings::keys::kReportText), report);
    }
};

QTEST_MAIN(TestNewProjectCommands)
#include "tst_newprojectcommands.moc"
