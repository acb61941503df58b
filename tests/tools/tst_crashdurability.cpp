// Killed at any moment, a process leaves what it committed whole: the real kestrova-update killed
// with SIGKILL while it stores thousands of items from the HTTPS test server, and a process that
// saves the settings file over and over killed while it saves. Where the kills land varies from
// run to run; what is checked after each holds wherever it lands. And kestrova-update killed while
// it brings an older file up to date: the next start upgrades it again, with nothing lost.

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsError.h"
#include "store/Connection.h"
#include "store/ProjectSearch.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFeeds.h"

#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <iostream>
#include <optional>
#include <sys/types.h>

using namespace kestrova;
using namespace Qt::StringLiterals;
using test::HttpsTestServer;
using test::TestResponse;

namespace {

constexpr int kFeeds = 8;
constexpr int kItemsPerFeed = 400;

/// The test executable started again with "--write-settings FILE FIRST" saves the settings of
/// generation FIRST, FIRST + 1, … to FILE until it is killed, printing each generation once saved.
const QString kWriteSettingsArgument = u"--write-settings"_s;

/// Feed `subcat` as a run of generation `generation` finds it: every item's budget is new, so a
/// run rewrites every row it stored before as well as adding the rows it hasn't.
QByteArray feed(int subcat, int generation)
{
    QByteArray items;
    for (int i = 0; i < kItemsPerFeed; ++i) {
        test::Item item;
        item.guid = 'f' + QByteArray::number(subcat) + '-' + QByteArray::number(i);
        item.title = "Проект " + item.guid + " (Бюджет: " + QByteArray::number(1000 + generation) + " руб.)";
        items += item.xml();
    }
    return test::rss(items);
}

/// What a look at the database finds.
struct DatabaseState
{
    QString integrity;
    QSet<QString> guids;
    int duplicates = 0; ///< guids stored more than once
    int unlinked = 0;   ///< projects without their category: an item half stored
    int stale = 0;      ///< projects without the budget of `generation`
};

DatabaseState inspect(const QString& database, int generation)
{
    store::Connection connection;
    connection.openFile(database);
    const QSqlDatabase db = connection.database();
    DatabaseState state;
    QSqlQuery integrity = store::exec(db, u"PRAGMA integrity_check"_s);
    while (integrity.next())
        state.integrity += integrity.value(0).toString();
    QSqlQuery guids = store::exec(db, u"SELECT guid, count(*) FROM projects GROUP BY guid"_s);
    while (guids.next()) {
        state.guids.insert(guids.value(0).toString());
        state.duplicates += guids.value(1).toInt() > 1 ? 1 : 0;
    }
    QSqlQuery unlinked =
        store::exec(db, u"SELECT count(*) FROM projects WHERE id NOT IN (SELECT project FROM project_cat)"_s);
    state.unlinked = unlinked.next() ? unlinked.value(0).toInt() : -1;
    QSqlQuery stale = store::prepare(db, u"SELECT count(*) FROM projects WHERE Budget <> :budget"_s);
    stale.bindValue(u":budget"_s, 1000 + generation);
    store::exec(stale);
    state.stale = stale.next() ? stale.value(0).toInt() : -1;
    return state;
}

// ---- Settings ----------------------------------------------------------------------------------

/// The values a settings writer saves for `generation`: every one of them tells the generation,
/// and the keywords make the file a few kilobytes long.
struct SettingsGeneration
{
    settings::SavedFilter filter;
    QDate lastCheck;
    settings::WindowPlacement placement;
};

SettingsGeneration settingsOf(int generation)
{
    SettingsGeneration values;
    values.filter.budgetBegin = generation;
    values.filter.budgetEnd = generation * 2;
    values.filter.currency = generation % 2 ? u"Евро"_s : u"Руб"_s;
    values.filter.keywords = u"слово%1;"_s.arg(generation).repeated(150);
    values.filter.acceptWithoutBudget = generation % 3 == 0;
    values.lastCheck = QDate(2020, 1, 1).addDays(generation);
    values.placement = {false, generation, -generation, 800 + generation, 600 + generation, 300 + generation};
    return values;
}

void saveGeneration(settings::IniFile& ini, int generation)
{
    const SettingsGeneration values = settingsOf(generation);
    settings::saveMainWindow(ini, values.filter, values.lastCheck, values.placement, settings::ListOrders{});
}

int writeSettingsUntilKilled(const QString& path, int first)
{
    settings::IniFile ini(path);
    try {
        for (int generation = first;; ++generation) {
            saveGeneration(ini, generation);
            std::cout << generation << std::endl;
        }
    } catch (const settings::SettingsError& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
}

/// The generation whose values the file holds, all of them; -1 when it holds no complete set.
int generationIn(const QString& path)
{
    const settings::IniFile ini(path);
    const settings::SavedFilter filter = settings::loadSavedFilter(ini);
    const SettingsGeneration expected = settingsOf(filter.budgetBegin);
    const bool complete = filter == expected.filter &&
                          settings::loadVersionNotice(ini).lastCheck == expected.lastCheck &&
                          settings::loadWindowPlacement(ini, QPoint()) == expected.placement;
    return complete ? filter.budgetBegin : -1;
}

// ---- Upgrade -----------------------------------------------------------------------------------

constexpr int kOlderProjects = 20000;

/// A file as the previous version left it (no search index, sort keys, unread marks, feed health)
/// with kOlderProjects projects, and settings that keep kestrova-update off the network.
QString makeOlderFile(const QTemporaryDir& dir)
{
    const QString database = test::makeDatabase(dir.path());
    settings::IniFile ini(dir.filePath(u"Kestrova.ini"_s));
    settings::write(ini, settings::keys::kExchangeHost, u"127.0.0.1:1"_s);
    settings::write(ini, settings::keys::kLastVersionCheck, QDate::currentDate());
    store::Connection connection;
    connection.openFile(database);
    for (const QString& statement :
         {store::sql::kDropSearchInsertTrigger, store::sql::kDropSearchDeleteTrigger,
          store::sql::kDropSearchUpdateTrigger, store::sql::kDropSearchIndex, store::sql::kDropSearchText,
          u"DROP INDEX projects_title_key"_s, u"DROP INDEX projects_unread"_s,
          u"ALTER TABLE projects DROP COLUMN TitleSortKey"_s, u"ALTER TABLE projects DROP COLUMN Unread"_s,
          u"ALTER TABLE projects DROP COLUMN DescriptionEdited"_s, u"DROP TABLE feed_health"_s,
          u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
          "INSERT INTO projects (title, link, description, guid, DateCreate, Budget, Cy) "
          "SELECT 'Старый проект ' || i || ' логотип', 'https://freelance.example/' || i, "
          "'Описание проекта ' || i || ' с заметкой пользователя', 'old-' || i, "
          "'2024-01-01 10:00:00', i % 500, 'руб.' FROM n"_s.arg(kOlderProjects)})
        store::exec(connection.database(), statement);
    return database;
}

/// What must survive an upgrade killed halfway: every project with its texts.
QString projectsDigest(const QSqlDatabase& db)
{
    QSqlQuery digest = store::exec(
        db,
        u"SELECT count(*) || ' ' || sum(length(title) + length(description)) || ' ' || max(id) FROM projects"_s);
    return digest.next() ? digest.value(0).toString() : QString();
}

} // namespace

class TestCrashDurability : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void killedUpdateRunsLoseNothingCommitted()
    {
        HttpsTestServer server;
        QVERIFY(server.listen());
        QTemporaryDir dir;
        const QString database = test::makeDatabase(dir.path());
        {
            settings::IniFile ini(dir.filePath(u"Kestrova.ini"_s));
            settings::write(ini, settings::keys::kExchangeHost, server.host());
            settings::write(ini, settings::keys::kCaFile, HttpsTestServer::caFile());
            settings::write(ini, settings::keys::kLastVersionCheck, QDate::currentDate()); // no version check
            store::Connection connection;
            connection.openFile(database);
            QSqlQuery insert = store::prepare(connection.database(), store::sql::kInsertSubscription);
            for (int subcat = 1; subcat <= kFeeds; ++subcat) {
                insert.bindValue(u":cat"_s, 2);
                insert.bindValue(u":subcat"_s, subcat);
                insert.bindValue(u":name"_s, u"Лента %1"_s.arg(subcat));
                store::exec(insert);
            }
        }

        // Killed once the run has asked for its n-th feed (storing the one before last, as a rule),
        // and then some milliseconds later; the last rounds reach into the end of the run.
        struct Kill
        {
            int request;
            int delayMs;
        };
        const QList<Kill> kills = {{1, 0}, {2, 0},  {3, 1}, {4, 3},  {5, 0},
                                   {6, 6}, {7, 10}, {8, 0}, {8, 15}, {8, 40}};
        QProcess process;
        int generation = 0;
        int requests = 0;
        std::optional<Kill> kill;
        const auto killRun = [&](int ofGeneration) {
            // A child that has ended but isn't reaped yet keeps its id: it can't be another's.
            if (ofGeneration == generation && process.state() == QProcess::Running)
                ::kill(pid_t(process.processId()), SIGKILL);
        };
        server.setHandler([&](const test::TestRequest& request) {
            ++requests;
            if (kill && requests == kill->request) {
                if (kill->delayMs == 0)
                    killRun(generation);
                else
                    QTimer::singleShot(kill->delayMs, &process, [&, of = generation] { killRun(of); });
            }
            const int subcat = request.target.section(u"subcategory="_s, 1).section(u'&', 0, 0).toInt();
            return TestResponse::ok(feed(subcat, generation));
        });

        QSet<QString> committed; // every guid seen stored after an earlier kill
        for (qsizetype round = 0; round <= kills.size(); ++round) {
            generation = int(round) + 1;
            requests = 0;
            kill = round < kills.size() ? std::optional(kills[round]) : std::nullopt;
            QSignalSpy finished(&process, &QProcess::finished);
            process.start(QStringLiteral(KESTROVA_UPDATE_EXE), {u"--dir"_s, dir.path()});
            QVERIFY(finished.wait(30000));
            const QString errors = QString::fromUtf8(process.readAllStandardError());
            if (!kill) {
                QCOMPARE(process.exitStatus(), QProcess::NormalExit);
                QVERIFY2(process.exitCode() == 0, qPrintable(errors));
            } else if (kill->delayMs == 0) {
                QCOMPARE(process.exitStatus(), QProcess::CrashExit); // killed before its answer came
            }

            const DatabaseState state = inspect(database, generation);
            const QString where = u"round %1"_s.arg(round + 1);
            QVERIFY2(state.integrity == u"ok"_s, qPrintable(where + u": "_s + state.integrity));
            QVERIFY2(state.duplicates == 0, qPrintable(where));
            QVERIFY2(state.unlinked == 0, qPrintable(where));
            QVERIFY2(state.guids.contains(committed), qPrintable(where + u": a committed project is gone"_s));
            committed = state.guids;
        }
        // The run that wasn't killed stored everything, each project once, as the feeds are now.
        QCOMPARE(committed.size(), kFeeds * kItemsPerFeed);
        QCOMPARE(inspect(database, generation).stale, 0);
    }

    void killedUpgradeIsDoneAgainWithNothingLost_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("sorting titles") << store::upgradeStepText(store::UpgradeStep::SortingTitles) << 0;
        QTest::newRow("indexing, at once") << store::upgradeStepText(store::UpgradeStep::IndexingSearch) << 0;
        QTest::newRow("indexing, later") << store::upgradeStepText(store::UpgradeStep::IndexingSearch) << 40;
    }

    void killedUpgradeIsDoneAgainWithNothingLost()
    {
        QFETCH(QString, step);
        QFETCH(int, delayMs);
        QTemporaryDir dir;
        const QString database = makeOlderFile(dir);
        QString before;
        {
            store::Connection connection;
            connection.openFile(database);
            before = projectsDigest(connection.database());
        }

        // Killed once it tells the step (its progress is printed as it goes).
        QProcess process;
        process.setReadChannel(QProcess::StandardError);
        process.start(QStringLiteral(KESTROVA_UPDATE_EXE), {u"--dir"_s, dir.path()});
        QByteArray printed;
        while (!QString::fromUtf8(printed).contains(step)) {
            QVERIFY2(process.waitForReadyRead(60000), printed.constData());
            printed += process.readAllStandardError();
        }
        QThread::msleep(unsigned(delayMs));
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        {
            store::Connection connection;
            connection.openFile(database);
            QSqlQuery integrity = store::exec(connection.database(), u"PRAGMA integrity_check"_s);
            QVERIFY(integrity.next());
            QCOMPARE(integrity.value(0).toString(), u"ok"_s);
            QCOMPARE(projectsDigest(connection.database()), before);
        }

        // The next start does it all, and the file is as an upgrade leaves it.
        process.start(QStringLiteral(KESTROVA_UPDATE_EXE), {u"--dir"_s, dir.path()});
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const QString output = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(output.contains(store::upgradeStepText(store::UpgradeStep::IndexingSearch)),
                 qPrintable(output));
        QVERIFY2(output.contains(u"%1 из %1 (100 %)"_s.arg(kOlderProjects)), qPrintable(output));
        store::Connection connection;
        connection.openFile(database);
        QVERIFY(!store::upgradeNeeded(connection.database()));
        QCOMPARE(projectsDigest(connection.database()), before);
        QCOMPARE(store::findProjects(connection.database(), store::searchExpression(u"логотип"_s)).size(),
                 size_t(kOlderProjects));
        QCOMPARE(
            store::findProjects(connection.database(), store::searchExpression(u"777 заметкой"_s)).size(),
            size_t(1));
    }

    void killedSettingsWritesLeaveACompleteFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Kestrova.ini"_s);
        settings::IniFile ini(path);
        settings::write(ini, settings::keys::kExchangeName, u"биржа"_s);
        saveGeneration(ini, 0);
        int held = 0; // the generation the file holds

        // Killed after the n-th save was reported, at once or a little later: inside a later save.
        const QList<int> kills = {1, 2, 3, 4, 6, 8, 11, 15, 20, 26};
        for (qsizetype round = 0; round < kills.size(); ++round) {
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(),
                         {kWriteSettingsArgument, path, QString::number(held + 1)});
            QVERIFY(writer.waitForStarted(10000));
            QByteArray printed;
            while (printed.count('\n') < kills[round]) {
                QVERIFY2(writer.waitForReadyRead(10000), writer.readAllStandardError().constData());
                printed += writer.readAllStandardOutput();
            }
            QThread::usleep(unsigned(round % 4) * 400);
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(10000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
            printed += writer.readAllStandardOutput();

            // Saved and reported: at least that one is there; the next may have been replaced too.
            const QList<QByteArray> lines = printed.left(printed.lastIndexOf('\n')).split('\n');
            const int saved = lines.last().toInt();
            const int found = generationIn(path);
            QVERIFY2(
                found == saved || found == saved + 1,
                qPrintable(u"round %1: saved %2, the file holds %3"_s.arg(round + 1).arg(saved).arg(found)));
            QCOMPARE(settings::loadExchangeName(ini), u"биржа"_s);
            held = found;
        }
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QString::fromLocal8Bit(argv[1]) == kWriteSettingsArgument)
        return writeSettingsUntilKilled(QString::fromLocal8Bit(argv[2]),
                                        QString::fromLocal8Bit(argv[3]).toInt());
    TestCrashDurability test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashdurability.moc"
