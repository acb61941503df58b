// The start-up sequence as the program runs it before its window: the single-instance guard,
// compaction, the database's test, its connection and upgrade, and the settings that survive a
// failed start.
#include "app/Startup.h"
#include "app/UpgradeWindow.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "tests/ui/main/MainWindowTest.h"
#include "ui/main/Tray.h"
#include "ui/main/Workspace.h"

#include <QDir>
#include <QLineEdit>
#include <QSystemTrayIcon>

#include <sys/stat.h>

using namespace kestrova;
using namespace kestrova::test;
using namespace Qt::StringLiterals;

class TestStartup : public MainWindowTest
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void startupFailures_data()
    {
        QTest::addColumn<bool>("databaseInProgramFolder");
        QTest::addColumn<bool>("databaseInCurrentDirectory");
        QTest::addColumn<bool>("firstInstance");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("trayVisible");
        QTest::addColumn<bool>("exitRequested");
        QTest::newRow("no database in the program folder")
            << false << true << true << app::Startup::kNoDatabaseText << false << true;
        QTest::newRow("no database in the current directory")
            << true << false << true << ui::Workspace::kConnectionFailedText << true << true;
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
        QCOMPARE(window->browser()->archiveList()->rowCount(), kept);
    }

    void olderFileStartShowsProgressAndEndsWithWorkingLists()
    {
        // As the previous version left it, with projects of the last hours (the recent list).
        constexpr int kProjects = 3000;
        for (const QString& statement :
             {store::sql::kDropSearchInsertTrigger, store::sql::kDropSearchDeleteTrigger,
              store::sql::kDropSearchUpdateTrigger, store::sql::kDropSearchIndex, store::sql::kDropSearchText,
              u"DROP INDEX projects_title_key"_s, u"ALTER TABLE projects DROP COLUMN TitleSortKey"_s})
            store::exec(db(), statement);
        QSqlQuery fill = store::prepare(
            db(), u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) "
                  "INSERT INTO projects (title, link, description, guid, DateCreate, Budget, Cy) "
                  "SELECT 'Проект ' || i || iif(i % 3 = 0, ' логотип', ''), '', 'Описание ' || i, 'g' || i, "
                  ":date, 0, '' FROM n"_s);
        fill.bindValue(u":count"_s, kProjects);
        fill.bindValue(u":date"_s, m_now.addSecs(-3600).toString(store::sql::kDateTimeFormat));
        store::exec(fill);

        // What the upgrade's window shows, each change of it, from the moment it appears.
        QStringList shown;
        bool visibleAtOnce = false;
        app::StartupOptions startup = options();
        startup.upgradeWindowShown = [&](app::UpgradeWindow* window) {
            visibleAtOnce = window->isVisible();
            QObject::connect(window, &app::UpgradeWindow::changed, [&shown, window] {
                shown << window->stepText() + u" | "_s + window->figureText();
            });
        };
        ui::MainWindow* window = m_fixture.start(startup);

        QVERIFY(visibleAtOnce);
        const QString sorting = store::upgradeStepText(store::UpgradeStep::SortingTitles);
        const QString indexing = store::upgradeStepText(store::UpgradeStep::IndexingSearch);
        QVERIFY2(shown.contains(u"%1… | %2 из %2 (100 %)"_s.arg(sorting).arg(kProjects)),
                 qPrintable(shown.join(u'\n')));
        QVERIFY2(shown.contains(u"%1… | 0 из %2 (0 %)"_s.arg(indexing).arg(kProjects)),
                 qPrintable(shown.join(u'\n')));
        QVERIFY2(shown.last() == u"%1… | %2 из %2 (100 %)"_s.arg(indexing).arg(kProjects),
                 qPrintable(shown.join(u'\n')));
        // Its window is gone; the lists are open, sorted and searchable.
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<app::UpgradeWindow*>(widget));
        QCOMPARE(window->schemaVersion(), store::kSchemaVersion);
        QCOMPARE(window->browser()->recentList()->rowCount(), kProjects);
        QVERIFY(!store::upgradeNeeded(db()));
        window->browser()->searchEdit()->setText(u"логотип"_s);
        QTRY_COMPARE(window->browser()->recentList()->rowCount(), kProjects / 3);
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
        QVERIFY(!window->browser()->recentList()->isOpen());

        m_window.reset();
        const settings::IniFile ini(iniPath());
        QCOMPARE(settings::read(ini, settings::keys::kBudgetBegin), 150);
        QCOMPARE(settings::read(ini, settings::keys::kCurrency), u"Руб"_s);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
