// The program's windows wired together: what the main window, the filter bar, the settings
// dialog, the new-version dialog and the update run do to each other.

#include "app/Program.h"
#include "harvest/UpdateRunner.h"
#include "settings/IniFile.h"
#include "settings/SettingsKeys.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFeeds.h"
#include "tests/ui/ModalAnswer.h"
#include "ui/AutoUpdate.h"
#include "ui/main/FilterBar.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProjectBrowser.h"
#include "ui/main/ProjectListModel.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/settings/SubscriptionModel.h"
#include "ui/version/NewVersionDialog.h"
#include "ui/widgets/NumberEdit.h"
#include "ui/widgets/TickSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace kestrova;
using namespace Qt::StringLiterals;
using test::HttpsTestServer;
using test::Item;
using test::TestResponse;

namespace {

/// One tick of the auto-update countdown, as the window's timer gives it.
void tick(ui::MainWindow* window)
{
    // Calls the countdown step directly, so a test can see what a tick does without waiting for
    // the timer.
    window->autoUpdate()->tick();
}

} // namespace

// Each test gets a fresh folder from init with a database, one subscription and an ini that points
// at two local servers. Those servers listen once for the whole case, and their answers are
// cleared before each test.
class TestProgram : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Serves the subscription feeds over HTTPS, and init writes the CA file that the program needs
    // to accept it.
    HttpsTestServer m_exchange{HttpsTestServer::Mode::Https};
    HttpsTestServer m_versions{HttpsTestServer::Mode::Http};

    // start passes this same folder as programDir, so the program reads and writes this ini and
    // the db.mdb beside it.
    QString iniPath() const { return m_dir->filePath(u"Kestrova.ini"_s); }

    std::unique_ptr<app::Program> start()
    {
        app::StartupOptions options;
        options.programDir = m_dir->path();
        // Reports a tray as available, whatever the machine running the tests offers.
        options.trayAvailable = [] {
            return true;
        };
        return std::make_unique<app::Program>(options);
    }

    // Opens a separate connection to see what a run stored, and sorts by guid so the comparison
    // does not depend on insertion order.
    QStringList storedGuids()
    {
        store::Connection connection;
        connection.openFile(m_dir->filePath(u"db.mdb"_s));
        QSqlQuery query = store::exec(connection.database(), u"SELECT guid FROM projects ORDER BY guid"_s);
        QStringList guids;
        while (query.next())
            guids << query.value(0).toString();
        return guids;
    }

    static void runUpdate(ui::MainWindow& main)
    {
        // The spy is made before the click so that it cannot miss the runFinished signal.
        QSignalSpy finished(main.updateRunner(), &harvest::UpdateRunner::runFinished);
        main.updateButton()->click();
        // Waits up to 20 s, well above the timeout of 2 that init writes, so a failing feed still
        // finishes in time.
        QVERIFY(finished.wait(20000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_exchange.listen());
        QVERIFY(m_versions.listen());
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        test::makeDatabase(m_dir->path());
        settings::IniFile ini(iniPath());
        // The hosts of both servers are written before any Program starts, so every start contacts
        // the local servers only.
        settings::write(ini, settings::keys::kExchangeHost, m_exchange.host());
        settings::write(ini, settings::keys::kVersionHost, m_versions.host());
        settings::write(ini, settings::keys::kCaFile, HttpsTestServer::caFile());
        settings::write(ini, settings::keys::kTimeout, 2);
        settings::write(ini, settings::keys::kLastVersionCheck, QDate::currentDate()); // no version check

        store::Connection connection;
        connection.openFile(m_dir->filePath(u"db.mdb"_s));
        // Subscribes to subcategory 1 of category 1, the target that test::feedTarget(1, 1) serves
        // in the tests below.
        QSqlQuery insert = store::prepare(connection.database(), store::sql::kInsertSubscription);
        insert.bindValue(u":subcat"_s, 1);
        insert.bindValue(u":cat"_s, 1);
        insert.bindValue(u":name"_s, u"Разработка сайтов • Веб-программирование"_s);
        store::exec(insert);
        // Without this, an answer that one test set up would still be served in the next test.
        m_exchange.clearResponses();
        m_versions.clearResponses();
    }

    void startUpPlacesTheStoredValues()
    {
        settings::IniFile ini(iniPath());
        // The checks below show the field order: budget from 100, currency Руб, keywords php,
        // without-budget unchecked, exclude words реферат. In the list orders, {1, false} gives
        // the recent list column 1 ascending, and {2, true} gives the archive column 2 descending.
        settings::saveMainWindow(ini, settings::SavedFilter{100, 0, u"Руб"_s, u"php"_s, false, u"реферат"_s},
                                 QDate::currentDate(),
                                 settings::WindowPlacement{false, 10, 20, 900, 600, 300},
                                 settings::ListOrders{{1, false}, {2, true}, {0, true}});
        settings::saveAutoUpdate(ini, {10, true});

        const auto program = start();
        ui::FilterBar* bar = program->mainWindow().filterBar();
        QCOMPARE(bar->budgetFromEdit()->value(), std::optional<double>(100));
        QCOMPARE(bar->currencyCombo()->currentText(), u"Руб"_s);
        QCOMPARE(bar->keywordsEdit()->text(), u"php"_s);
        QVERIFY(!bar->withoutBudgetCheck()->isChecked());
        QCOMPARE(bar->excludeWordsEdit()->text(), u"реферат"_s);
        // The bar shows exactly the saved filter, so there is nothing to save yet.
        QVERIFY(!bar->saveButton()->isEnabled());
        QCOMPARE(program->mainWindow().browser()->recentList()->sortColumn(), 1);
        QCOMPARE(program->mainWindow().browser()->recentList()->sortOrder(), Qt::AscendingOrder);
        QCOMPARE(program->mainWindow().browser()->archiveList()->sortColumn(), 2);
        QCOMPARE(program->mainWindow().browser()->archiveList()->sortOrder(), Qt::DescendingOrder);

        QCOMPARE(program->settingsDialog().period(), 10);
        QCOMPARE(program->mainWindow().autoUpdate()->period(), 10);
        QVERIFY(program->mainWindow().autoUpdate()->isOn());
        QVERIFY(program->mainWindow().autoUpdateButton()->isChecked());
        QVERIFY(program->mainWindow().autoUpdate()->isCounting());
    }

    void theToggleWritesAutoUpdateThroughTheSettingsDialog()
    {
        settings::IniFile ini(iniPath());
        settings::saveAutoUpdate(ini, {10, true});
        const auto program = start();
        // The moved slider is never confirmed, yet the click below writes its 20 to the ini
        // together with Active=false.
        program->settingsDialog().periodSlider()->setValue(20); // moved, dialog left by its close box

        program->mainWindow().autoUpdateButton()->click();
        QVERIFY(!program->mainWindow().autoUpdate()->isOn());
        QVERIFY(!program->mainWindow().autoUpdateButton()->isChecked());
        QVERIFY(!program->settingsDialog().autoUpdateCheck()->isChecked());
        QCOMPARE(program->mainWindow().statusText(), u"Автообновление: отключено"_s);
        QCOMPARE(ini.readInteger(u"AutoUpdate"_s, u"Period"_s, 0), 20);
        QCOMPARE(ini.readBool(u"AutoUpdate"_s, u"Active"_s, true), false);
    }

    void aSavedFilterReachesTheNextRunWhileTheListsStay()
    {
        // Two items at 500 and 5000 roubles; with a saved budget-from of 1000 in Руб, only "dear"
        // gets stored.
        m_exchange.setResponse(test::feedTarget(1, 1),
                               TestResponse::ok(test::rss({Item{"cheap", "Сайт (Бюджет: 500 руб.)"},
                                                           Item{"dear", "Портал (Бюджет: 5000 руб.)"}})));
        const auto program = start();
        ui::MainWindow& main = program->mainWindow();
        ui::FilterBar* bar = main.filterBar();
        bar->budgetFromEdit()->setValue(1000);
        bar->currencyCombo()->setCurrentText(u"Руб"_s);
        // Saving hands the filter to the shared state that the next run reads, and disables the
        // button again.
        bar->saveButton()->click();
        QVERIFY(!bar->saveButton()->isEnabled());
        QCOMPARE(main.sharedState().savedFilter().budgetBegin, 1000);

        runUpdate(main);
        QCOMPARE(storedGuids(), QStringList{u"dear"_s});
        // The run stores the project, but the lists reload only on the next countdown tick.
        QCOMPARE(main.browser()->recentList()->rowCount(), 0); // until the first tick after the run
        QVERIFY(main.updateButton()->isEnabled());
        QVERIFY(main.autoUpdate()->isCounting());
        tick(&main);
        // The sum is checked because the project may land in either list.
        QCOMPARE(main.browser()->archiveList()->rowCount() + main.browser()->recentList()->rowCount(), 1);
    }

    void aRunShowsInTheSubscriptionsGrid()
    {
        m_exchange.setResponse(test::feedTarget(1, 1), TestResponse::withStatus(500));
        const auto program = start();
        ui::SubscriptionModel* grid = program->settingsDialog().subscriptions();
        const auto state = [grid] {
            return grid
                ->data(grid->index(0, ui::SubscriptionModel::StatusColumn),
                       ui::SubscriptionModel::FeedStateRole)
                .value<ui::SubscriptionModel::FeedState>();
        };
        // Before any run the status is NeverRead, then it becomes Failing after the HTTP 500, and
        // Ok after a good feed.
        QCOMPARE(state(), ui::SubscriptionModel::FeedState::NeverRead);

        runUpdate(program->mainWindow());
        QCOMPARE(state(), ui::SubscriptionModel::FeedState::Failing);
        m_exchange.setResponse(test::feedTarget(1, 1), TestResponse::ok(test::rss({Item{"a"}})));
        runUpdate(program->mainWindow());
        QCOMPARE(state(), ui::SubscriptionModel::FeedState::Ok);
    }

    void theDailyCheckShowsTheNotice()
    {
        settings::IniFile ini(iniPath());
        // An old date makes the daily check due. The version server answers only the path that
        // carries the program's version, 1.3.2.
        settings::write(ini, settings::keys::kLastVersionCheck, QDate(2012, 10, 1));
        m_versions.setResponse(u"/kestrova/update.php?ver=1.3.2"_s,
                               TestResponse::ok("<update><Version>1.4</Version><Text>Быстрее\nНадёжнее</Text>"
                                                "<Path>https://kestrova.example/get</Path></update>"));
        const auto program = start();
        QVERIFY(program->mainWindow().newVersionEntry()->isHidden());

        runUpdate(program->mainWindow());
        QVERIFY(!program->mainWindow().newVersionEntry()->isHidden());
        ui::NewVersionDialog& dialog = program->newVersionDialog();
        // The dialog pads its header with spaces in front of the name and version.
        QCOMPARE(dialog.headerLabel()->text(), u"            Kestrova v.1.4"_s);
        QCOMPARE(dialog.notesMemo()->toPlainText(), u"Быстрее\nНадёжнее"_s);
        QCOMPARE(dialog.downloadLinkEdit()->text(), u"https://kestrova.example/get"_s);
        // In the ini the note's newline is stored as the two characters backslash and r.
        QCOMPARE(ini.readString(u"NewVersion"_s, u"Text"_s, QString()), u"Быстрее\\rНадёжнее"_s);
    }

    void theEndWritesTheSettingsDialogsKeysAndTheWindows()
    {
        {
            const auto program = start();
            program->settingsDialog().periodSlider()->setValue(25);
            program->settingsDialog().autoUpdateCheck()->setChecked(
                false); // not confirmed: the end confirms it
            ui::FilterBar* bar = program->mainWindow().filterBar();
            bar->keywordsEdit()->setText(u"не сохранено"_s); // edited, never saved
            // Answers the single unsaved-filter prompt with "Не сохранять", so the edited keywords
            // never reach the ini.
            test::ModalAnswer declined(u"Не сохранять"_s);
            program->mainWindow().exitProgram();
            QCOMPARE(declined.texts.size(), 1);
        }
        const settings::IniFile ini(iniPath());
        QCOMPARE(ini.readInteger(u"AutoUpdate"_s, u"Period"_s, 0), 25);
        QCOMPARE(ini.readBool(u"AutoUpdate"_s, u"Active"_s, true), false);
        QCOMPARE(ini.readString(u"Filter"_s, u"Keywords"_s, u"missing"_s), QString());
        // init stores no window placement, so this 355 is the details panel width that the window
        // itself wrote at the end.
        QCOMPARE(ini.readInteger(u"WindowPos"_s, u"PanelProjectInfo"_s, 0), 355);
    }
};

// QTEST_MAIN creates the application object that the widgets need and runs every private slot in
// order.
QTEST_MAIN(TestProgram)
#include "tst_program.moc"
