// Auto-update: its countdown and the runs it starts, its period, switching it on and off, and
// the toggle, the status bar and the tray that follow it.
#include "tests/ui/main/MainWindowTest.h"
#include "ui/main/UpdateStatus.h"

using namespace kestrova;
using namespace kestrova::test;
using namespace Qt::StringLiterals;

class TestAutoUpdate : public MainWindowTest
{
    Q_OBJECT

private slots:
    // QtTest calls init before and cleanup after every test function and every data row, so each
    // row starts from what setUp makes and leaves nothing behind for the next.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Each row starts the countdown at m_now, moves the clock by elapsedMs and ticks once. The
    // remaining time is cut to whole seconds: 10 minutes less 1500 ms leaves 598500 ms, shown as
    // 0:09:58. Once less than a second is left, the run starts instead of a 0:00:00 reading: 5
    // minutes less 299500 ms leaves 500 ms.
    void countdownAndTrigger_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<QString>("status");
        QTest::newRow("first tick, 10 minutes") << 10 << 1000 << u"Автообновление: 0:09:59"_s;
        QTest::newRow("fractions dropped") << 10 << 1500 << u"Автообновление: 0:09:58"_s;
        QTest::newRow("60 minutes") << 60 << 1000 << u"Автообновление: 0:59:59"_s;
        QTest::newRow("one second left") << 5 << 299000 << u"Автообновление: 0:00:01"_s;
        QTest::newRow("reads 0:00:00") << 5 << 299500 << u"Автообновление: идет обновление"_s;
        QTest::newRow("past due") << 5 << 3600000 << u"Автообновление: идет обновление"_s;
    }

    void countdownAndTrigger()
    {
        QFETCH(int, period);
        QFETCH(int, elapsedMs);
        QFETCH(QString, status);
        ui::MainWindow* window = start();
        window->autoUpdate()->setPeriod(period);
        window->autoUpdate()->setOn(true); // the countdown runs from now
        m_now = m_now.addMSecs(elapsedMs);

        tick(window);

        QCOMPARE(window->statusText(), status);
        // kRunning is the whole status text of a running update, so the expected status alone
        // tells whether this row started a run; while it runs, the manual update button is off and
        // the countdown stopped.
        const bool started = status == ui::UpdateStatus::kRunning;
        QCOMPARE(window->updateButton()->isEnabled(), !started);
        QCOMPARE(window->autoUpdate()->isCounting(), !started);
        // Waits for the started run to end before the row finishes.
        if (started)
            QVERIFY(waitForRunEnd());
    }

    // The clock never moves here, so each tick shows a full period. The next update is worked out
    // from the current period on every tick, not fixed when the countdown started, so a shorter
    // period shows at once.
    void countdownReadsThePeriodOnEveryTick()
    {
        ui::MainWindow* window = start();
        window->autoUpdate()->setPeriod(30);
        window->autoUpdate()->restartCountdown();
        tick(window);
        QCOMPARE(window->statusText(), u"Автообновление: 0:30:00"_s);
        window->autoUpdate()->setPeriod(15); // the settings dialog's slider moved
        tick(window);
        QCOMPARE(window->statusText(), u"Автообновление: 0:15:00"_s);
    }

    // The clock moves 30 seconds before the click, so a last update equal to m_now proves that
    // switching on stamps the click's time.
    void autoUpdateToggleWritesTheSettings()
    {
        ui::MainWindow* window = start();
        QToolButton* toggle = window->autoUpdateButton();
        m_now = m_now.addSecs(30);

        toggle->click();
        QVERIFY(window->autoUpdate()->isOn());
        QVERIFY(window->autoUpdate()->isCounting());
        QCOMPARE(window->autoUpdate()->lastUpdate(), m_now);
        {
            // The reader lives in its own block, so its lifetime ends before the next click writes
            // the file.
            const settings::IniFile ini(iniPath());
            QCOMPARE(settings::read(ini, settings::keys::kActive), true);
            // 5 is the period a new auto-update starts with, as switchingOnAndOff checks.
            QCOMPARE(settings::read(ini, settings::keys::kPeriod), 5);
        }

        toggle->click();
        QVERIFY(!window->autoUpdate()->isCounting());
        QCOMPARE(window->statusText(), u"Автообновление: отключено"_s);
        QCOMPARE(settings::read(settings::IniFile(iniPath()), settings::keys::kActive), false);

        // The period written is the auto-update's, which the settings dialog's slider sets.
        window->autoUpdate()->setPeriod(25);
        // With the file gone, both keys read back can only come from this click, so switching on
        // writes the period as well as the state.
        QFile::remove(iniPath());
        toggle->click();
        QVERIFY(window->autoUpdate()->isCounting());
        QCOMPARE(settings::read(settings::IniFile(iniPath()), settings::keys::kPeriod), 25);
        QCOMPARE(settings::read(settings::IniFile(iniPath()), settings::keys::kActive), true);
    }

    void aToggleThatCannotWriteLeavesTheAutoUpdateAlone()
    {
        // The ini file lies in a directory that isn't there, so the toggle's write fails and an
        // error box shows; the toggle, the state and the status must stay off.
        app::StartupOptions startup = options();
        startup.iniFileName = m_program->filePath(u"missing/Kestrova.ini"_s);
        ui::MainWindow* window = start(startup);
        QToolButton* toggle = window->autoUpdateButton();
        {
            MessageBoxes boxes;
            toggle->click();
            // QTRY_COMPARE processes events while it waits for the box to be seen.
            QTRY_COMPARE(boxes.seen.size(), 1);
            QVERIFY(boxes.seen[0].text.startsWith(u"Unable to write to "_s));
        }
        QVERIFY(!toggle->isChecked());
        QVERIFY(!window->autoUpdate()->isOn());
        QVERIFY(!window->autoUpdate()->isCounting());
        QCOMPARE(window->statusText(), u"Автообновление: отключено"_s);
        window->exitProgram();
        MessageBoxes atEnd; // the end can't write the window's settings either
        // The window is released while atEnd is still in scope, so nothing of the end outlives the
        // box catcher.
        m_window.reset();
    }

    // ---- The auto-update on its own ------------------------------------------------------

    void switchingOnAndOff()
    {
        // Built on its own with the test's clock, so its state and signals can be checked without
        // a window.
        ui::AutoUpdate autoUpdate([this] { return m_now; });
        QStringList signalled;
        connect(&autoUpdate, &ui::AutoUpdate::switched, this,
                [&](bool on) { signalled << u"on %1"_s.arg(on); });
        connect(&autoUpdate, &ui::AutoUpdate::nextUpdateChanged, this,
                [&](const QDateTime& next) { signalled << u"next "_s + next.toString(Qt::ISODate); });
        QVERIFY(!autoUpdate.isOn());
        QVERIFY(!autoUpdate.isCounting());
        QCOMPARE(autoUpdate.period(), 5);
        QVERIFY(!autoUpdate.nextUpdate().isValid());

        m_now = m_now.addSecs(100);
        autoUpdate.setPeriod(10);
        autoUpdate.setOn(true);
        QVERIFY(autoUpdate.isOn());
        QVERIFY(autoUpdate.isCounting());
        QCOMPARE(autoUpdate.lastUpdate(), m_now);
        // The next update is the last update plus the period: 10 minutes puts it 600 seconds after
        // m_now.
        QCOMPARE(autoUpdate.nextUpdate(), m_now.addSecs(600));
        auto* timer = autoUpdate.findChild<QTimer*>(u"autoUpdateTimer"_s);
        QVERIFY(timer && timer->isActive());
        // The countdown's timer is a child found by its object name and fires every second.
        QCOMPARE(timer->interval(), 1000);

        // A run stops the countdown and leaves the state alone; its end starts it whatever that is.
        autoUpdate.setCounting(false);
        QVERIFY(autoUpdate.isOn());
        QVERIFY(!autoUpdate.nextUpdate().isValid());
        autoUpdate.setOn(false);
        QVERIFY(!autoUpdate.isCounting());
        autoUpdate.setCounting(true);
        QVERIFY(!autoUpdate.isOn());
        QVERIFY(autoUpdate.isCounting());
        // Only the ends of the log are pinned: the first entry is the switch on and the fourth the
        // switch off, six in all.
        QCOMPARE(signalled.first(), u"on 1"_s);
        QCOMPARE(signalled.size(), 6);
        QCOMPARE(signalled[3], u"on 0"_s);
    }

    // The auto-update is never switched on here, yet a tick still reports the countdown from the
    // last update and the period. With the 5-minute default, 300000 ms less elapsedMs is left, and
    // the run is due once under 1000 ms is left: 1000 ms left is not due, but 999 ms is. Past due,
    // the remaining time goes negative and is still reported.
    void tickCountsDownToTheRun_data()
    {
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<qint64>("remainingMs");
        QTest::addColumn<bool>("due");
        QTest::newRow("first tick") << 1000 << qint64(299000) << false;
        QTest::newRow("a second and a half left") << 298500 << qint64(1500) << false;
        QTest::newRow("one second left") << 299000 << qint64(1000) << false;
        QTest::newRow("less than a second") << 299001 << qint64(999) << true;
        QTest::newRow("past due") << 400000 << qint64(-100000) << true;
    }

    void tickCountsDownToTheRun()
    {
        QFETCH(int, elapsedMs);
        QFETCH(qint64, remainingMs);
        QFETCH(bool, due);
        ui::AutoUpdate autoUpdate([this] { return m_now; });
        const QDateTime start = m_now;
        QSignalSpy countdown(&autoUpdate, &ui::AutoUpdate::countdownChanged);
        QSignalSpy runs(&autoUpdate, &ui::AutoUpdate::runDue);
        m_now = m_now.addMSecs(elapsedMs);
        autoUpdate.tick();
        QCOMPARE(countdown.size(), 1);
        QCOMPARE(countdown[0][0].toLongLong(), remainingMs);
        // The second argument is the next update: the construction time, taken as the last update,
        // plus 300 seconds.
        QCOMPARE(countdown[0][1].toDateTime(), start.addSecs(300));
        QCOMPARE(runs.size(), due ? 1 : 0);
    }

    void aTickDuringATickIsDropped()
    {
        // A handler's message box runs its own event loop, in which the timer goes on ticking.
        ui::AutoUpdate autoUpdate([this] { return m_now; });
        int ticks = 0;
        connect(&autoUpdate, &ui::AutoUpdate::countdownChanged, this, [&] {
            ++ticks;
            autoUpdate.tick();
        });
        // The nested tick inside the handler is dropped, so one change is counted. The second
        // outer tick counts again, so the guard is released after each tick.
        autoUpdate.tick();
        QCOMPARE(ticks, 1);
        autoUpdate.tick();
        QCOMPARE(ticks, 2);
    }
};

// QTEST_MAIN makes the application object that the widgets need and runs every private slot as a
// test.
QTEST_MAIN(TestAutoUpdate)
#include "tst_autoupdate.moc"
