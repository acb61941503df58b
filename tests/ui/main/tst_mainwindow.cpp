// The main window: its place and size, closing and minimising into the tray, its end, its layout
// at every size, and the runs it starts and reports.
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestFeeds.h"
#include "tests/ui/LayoutCheck.h"
#include "tests/ui/main/MainWindowTest.h"
#include "ui/main/MainRibbon.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/main/Tray.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QSystemTrayIcon>

using namespace kestrova;
using namespace kestrova::test;
using namespace Qt::StringLiterals;

// Checks ui::MainWindow through the MainWindowTest fixture: settings are written to the ini file
// before start or startShown opens the window, and the outcomes of runs are mostly set up by
// emitting the update runner's signals directly instead of fetching feeds.
class TestMainWindow : public MainWindowTest
{
    Q_OBJECT

private slots:
    // Each test runs between a setUp and a tearDown of the fixture.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void settingsPlaceTheWindow_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("placed"); // Left and Top saved
        QTest::newRow("bounds") << false << true;
        QTest::newRow("maximized") << true << true;
        QTest::newRow("first start: in the middle") << false << false;
    }

    void settingsPlaceTheWindow()
    {
        QFETCH(bool, maximized);
        QFETCH(bool, placed);
        {
            settings::IniFile ini(iniPath());
            settings::write(ini, settings::keys::kWindowMaximized, maximized);
            if (placed) {
                settings::write(ini, settings::keys::kWindowLeft, 50);
                settings::write(ini, settings::keys::kWindowTop, 60);
            }
            settings::write(ini, settings::keys::kWindowWidth, 640);
            settings::write(ini, settings::keys::kWindowHeight, 480);
            settings::write(ini, settings::keys::kDetailsPanelWidth, 250);
        }
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        QCOMPARE(window->isMaximized(), maximized);
        if (!maximized) {
            const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
            // On first start the window is centred: with an available area of 1920×1080 at the
            // origin, center() is (959, 539), and 959 − 320 + 1 = 640 = (1920 − 640) / 2; the
            // added point makes up for center() rounding down.
            QCOMPARE(window->pos(), placed ? QPoint(50, 60) : middle - QPoint(320, 240) + QPoint(1, 1));
            QCOMPARE(window->size(), QSize(640, 480));
        }
        // The details panel width is applied in every row, maximized or not.
        QCOMPARE(window->detailsPanelWidth(), 250);
    }

    void closingAndMinimising_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("minimise");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("ends");
        QTest::newRow("close hides into the tray") << true << false << false << false;
        QTest::newRow("minimise hides into the tray") << true << true << false << false;
        QTest::newRow("close without a tray ends") << false << false << false << true;
        QTest::newRow("minimise without a tray minimises") << false << true << true << false;
    }

    void closingAndMinimising()
    {
        QFETCH(bool, tray);
        QFETCH(bool, minimise);
        QFETCH(bool, visible);
        QFETCH(bool, ends);
        // m_tray sets for this row whether a tray is available when the window starts.
        m_tray = tray;
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        // Taken after the start, so only what happens from here on is compared.
        const QByteArray settingsBefore = iniBytes();

        if (minimise)
            window->setWindowState(Qt::WindowMinimized);
        else
            window->close();

        // QTRY_COMPARE keeps processing events until the visibility matches, as hiding may come
        // only after the close or state change is handled.
        QTRY_COMPARE(window->isVisible(), visible);
        QCOMPARE(window->exitRequested(), ends);
        QCOMPARE(window->endRequested(), ends);
        // Without a tray, minimising leaves the window visible in the minimized state.
        if (minimise && !tray)
            QVERIFY(window->isMinimized());
        QCOMPARE(iniBytes(), settingsBefore); // hiding writes nothing

        if (tray) {
            // The tray brings it back, not minimised.
            window->bringToFront();
            QVERIFY(window->isVisible());
            QVERIFY(!window->isMinimized());
        }
    }

    void exitWritesTheWindowPlacement_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("fromTray");
        QTest::newRow("normal window, ribbon exit") << false << false;
        QTest::newRow("maximized window, tray exit while hidden") << true << true;
    }

    void exitWritesTheWindowPlacement()
    {
        QFETCH(bool, maximized);
        QFETCH(bool, fromTray);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        if (maximized) {
            window->showMaximized();
            QTRY_VERIFY(window->isMaximized());
        } else {
            window->move(30, 40);
            window->resize(720, 520);
        }
        // A short wait lets the move, resize or maximize be handled before the geometry is read.
        QTest::qWait(20);
        auto* splitter = window->findChild<QSplitter*>(u"splitter"_s);
        QVERIFY(splitter);
        // The two panes' total stays the same and the right one gets 290: with a total of 700 the
        // sizes become 410 and 290.
        const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
        splitter->setSizes({total - 290, 290});
        // Captured before the exit: Left and Top must equal pos(), Width and Height the geometry's
        // size, maximized or not.
        const QRect bounds = window->geometry();
        const QPoint position = window->pos();
        QCOMPARE(window->detailsPanelWidth(), 290);

        if (fromTray) {
            window->close(); // hides
            QTRY_VERIFY(!window->isVisible());
            // The tray menu's exit action, found by its object name, ends the program while the
            // window is hidden.
            window->tray()->menu()->findChild<QAction*>(u"trayExit"_s)->trigger();
        } else {
            window->findChild<QToolButton*>(u"exitButton"_s)->click();
        }
        QVERIFY(window->exitRequested());
        QVERIFY(window->endRequested());
        // The window is destroyed before the ini file is read.
        m_window.reset();

        const settings::IniFile ini(iniPath());
        QCOMPARE(settings::read(ini, settings::keys::kWindowMaximized), maximized);
        QCOMPARE(settings::read(ini, settings::keys::kWindowLeft), position.x());
        QCOMPARE(settings::read(ini, settings::keys::kWindowTop), position.y());
        QCOMPARE(settings::read(ini, settings::keys::kWindowWidth), bounds.width());
        QCOMPARE(settings::read(ini, settings::keys::kWindowHeight), bounds.height());
        QCOMPARE(settings::read(ini, settings::keys::kDetailsPanelWidth), 290);
        // Exiting also records today as the date of the last version check.
        QCOMPARE(settings::read(ini, settings::keys::kLastVersionCheck), QDate::currentDate());
    }

    void failedSettingsWriteAtExitIsShownAndTheEndGoesOn()
    {
        app::StartupOptions options;
        options.programDir = m_program->path();
        // The ini file sits in a directory that does not exist, so writing it at the end fails.
        options.iniFileName = m_program->filePath(u"missing/Kestrova.ini"_s);
        options.trayAvailable = [] {
            return true;
        };
        addProject(u"A"_s, m_now);
        start(options);
        // Typing into the description gives the end an edit to store besides the settings.
        m_window->browser()->details()->descriptionMemo()->setFocus();
        typeText(m_window->browser()->details()->descriptionMemo(), u"!"_s);
        m_window->exitProgram();

        // Set up before the window is destroyed, as the end and its message box happen then.
        MessageBoxes boxes;
        m_window.reset();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QVERIFY2(boxes.seen[0].text.startsWith(u"Unable to write to "_s), qPrintable(boxes.seen[0].text));
        // The description is stored with the typed character in front, despite the failed settings
        // write.
        QCOMPARE(storedDescription(u"A"_s), u"!Описание A"_s); // the rest of the end still happened
    }

    void searchFieldLeavesTheWindowsMinimumAlone()
    {
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        const QSize with = window->minimumSizeHint();
        window->browser()->searchEdit()->hide();
        const QSize without = window->minimumSizeHint();
        window->browser()->searchEdit()->show();
        QCOMPARE(with.width(), without.width());
        // A 400-character text in the search field must not widen the minimum either.
        window->browser()->searchEdit()->setText(QString(400, u'ш'));
        QCOMPARE(window->minimumSizeHint().width(), without.width());
    }

    void runEndEnablesButtonAndTimer()
    {
        subscribeUnreachable();
        ui::MainWindow* window = start();
        // With auto-update off, the countdown does not run before the first update.
        QVERIFY(!window->autoUpdate()->isOn());
        QVERIFY(!window->autoUpdate()->isCounting());
        // m_now moves on 90 seconds before the click, so lastUpdate equal to it shows that the
        // time is taken for the run and not kept from the start.
        m_now = m_now.addSecs(90);

        window->updateButton()->click();
        // While the run goes, the button is disabled and the countdown stopped.
        QVERIFY(!window->updateButton()->isEnabled());
        QVERIFY(!window->autoUpdate()->isCounting());
        QCOMPARE(window->statusText(), u"Автообновление: идет обновление"_s);

        QVERIFY(waitForRunEnd());
        QVERIFY(window->updateButton()->isEnabled());
        QVERIFY(window->autoUpdate()->isCounting()); // whatever the toggle says
        QCOMPARE(window->autoUpdate()->lastUpdate(), m_now);
        QCOMPARE(window->statusText(), u"Автообновление: идет обновление"_s); // for the next tick
    }

    void balloonAfterRun_data()
    {
        QTest::addColumn<int>("newProjects");
        QTest::addColumn<QStringList>("failedFeeds"); // "name:error"
        QTest::addColumn<QString>("runError");
        QTest::addColumn<QString>("balloon");
        QTest::addColumn<QString>("status"); // what the status bar says went wrong
        QTest::addColumn<bool>("opensWindow");

        QTest::newRow("none") << 0 << QStringList() << QString() << QString() << QString() << false;
        // The count picks the Russian plural form: 1 новый проект, 3 новых проекта, 25 новых
        // проектов.
        QTest::newRow("one") << 1 << QStringList() << QString() << u"Загружено 1 новый проект."_s << QString()
                             << true;
        QTest::newRow("few") << 3 << QStringList() << QString() << u"Загружено 3 новых проекта."_s
                             << QString() << true;
        QTest::newRow("many") << 25 << QStringList() << QString() << u"Загружено 25 новых проектов."_s
                              << QString() << true;
        // The text gives the failed count out of summary.subscriptions, 2 of 3, and names only the
        // first failed feed; the tooltip lists each.
        const QString failed = u"Не получено лент: 2 из 3 — Дизайн • Логотипы: Ответ сервера: HTTP 404"_s;
        QTest::newRow("feeds failed") << 0
                                      << QStringList{u"Дизайн • Логотипы:Ответ сервера: HTTP 404"_s,
                                                     u"Тексты:Сервер не отвечает 30 с"_s}
                                      << QString() << failed << failed << true;
        // The balloon puts the count of new projects first and the failure on the next line; the
        // status bar shows only the failure.
        QTest::newRow("new projects and a failed feed")
            << 2
            << QStringList{u"Дизайн • Логотипы:Ответ сервера: HTTP 404"_s,
                           u"Тексты:Сервер не отвечает 30 с"_s}
            << QString() << u"Загружено 2 новых проекта.\n"_s + failed << failed << true;
        // A run error is reported as an interrupted update, after the new projects in the balloon
        // and alone in the status bar.
        QTest::newRow("ended by a database error")
            << 1 << QStringList() << u"database or disk is full"_s
            << u"Загружено 1 новый проект.\nОбновление прервано: database or disk is full"_s
            << u"Обновление прервано: database or disk is full"_s << true;
    }

    void balloonAfterRun()
    {
        QFETCH(int, newProjects);
        QFETCH(QStringList, failedFeeds);
        QFETCH(QString, runError);
        QFETCH(QString, balloon);
        QFETCH(QString, status);
        QFETCH(bool, opensWindow);
        ui::MainWindow* window = start();
        QSignalSpy balloons(window->tray(), &ui::Tray::balloonShown);
        // The window starts hidden here, so a balloon click is what would show it.
        QVERIFY(!window->isVisible());

        harvest::RunSummary summary;
        summary.newProjects = newProjects;
        summary.subscriptions = 3;
        for (const QString& failed : failedFeeds) {
            harvest::FeedReport report;
            // section splits at the first colon: the name is what lies before it and the error is
            // all the rest, colons included.
            report.name = failed.section(u':', 0, 0);
            report.error = failed.section(u':', 1);
            summary.failedFeeds << report;
        }
        summary.error = runError;
        // The signal is emitted directly, so no run takes place.
        emit window->updateRunner()->runFinished(summary);

        // No balloon at all when nothing is new and nothing failed.
        QCOMPARE(balloons.size(), balloon.isEmpty() ? 0 : 1);
        if (!balloon.isEmpty())
            QCOMPARE(balloons[0][0].toString(), balloon);
        QCOMPARE(window->runProblemsLabel()->plainText(), status);
        // The label hides when there is nothing to report.
        QCOMPARE(window->runProblemsLabel()->isHidden(), status.isEmpty());
        if (!failedFeeds.isEmpty())
            QCOMPARE(window->runProblemsLabel()->toolTip(),
                     u"Дизайн • Логотипы: Ответ сервера: HTTP 404\nТексты: Сервер не отвечает 30 с"_s);
        // Clicking the balloon shows the window when it reported the run's outcome.
        emit window->tray()->icon()->messageClicked();
        QCOMPARE(window->isVisible(), opensWindow);

        // A run that goes through clears the report.
        emit window->updateRunner()->runFinished(harvest::RunSummary());
        QVERIFY(window->runProblemsLabel()->isHidden());
    }

    void waitingFeedsAreShownButNotAnnounced()
    {
        ui::MainWindow* window = start();
        QSignalSpy balloons(window->tray(), &ui::Tray::balloonShown);
        // Tonight's wait shows only the time, 23:59; tomorrow's shows its date before the time.
        const QDateTime tonight(m_now.date(), QTime(23, 59));
        const QDateTime tomorrow(m_now.date().addDays(1), QTime(8, 0));
        harvest::RunSummary summary;
        summary.subscriptions = 4;
        for (const auto& [name, until] :
             {std::pair{u"Дизайн • Логотипы"_s, tonight}, std::pair{u"Тексты • Весь раздел"_s, tomorrow}}) {
            harvest::FeedReport waiting;
            waiting.name = name;
            waiting.deferred = true;
            // waitUntil is held in UTC, while the texts show the local time.
            waiting.waitUntil = until.toUTC();
            summary.deferredFeeds << waiting;
        }
        // The status names the count and the first waiting feed only; the tooltip below has a line
        // per feed.
        const QString waiting = u"Отложено лент: 2 — Дизайн • Логотипы: сервер просил подождать до 23:59"_s;
        const QString waitingDetails = u"Дизайн • Логотипы: сервер просил подождать до 23:59\n"
                                       "Тексты • Весь раздел: сервер просил подождать до "_s +
                                       tomorrow.toString(u"dd.MM.yyyy"_s) + u" 08:00"_s;

        // Feeds that wait as the exchange asked are in the status bar, and in no balloon.
        emit window->updateRunner()->runFinished(summary);
        QCOMPARE(balloons.size(), 0);
        QCOMPARE(window->runProblemsLabel()->plainText(), waiting);
        QCOMPARE(window->runProblemsLabel()->toolTip(), waitingDetails);
        QVERIFY(!window->runProblemsLabel()->isHidden());

        // The run in which the exchange asked for a pause announces that failure with its wait.
        harvest::FeedReport failed;
        failed.name = u"Парсинг данных"_s;
        failed.error = u"Ответ сервера: HTTP 503"_s;
        failed.errorKind = FailureKind::HttpStatus;
        // A failed feed with a wait gets the wait added to its tooltip line, not to the status or
        // the balloon.
        failed.waitUntil = tonight.toUTC();
        summary.failedFeeds << failed;
        emit window->updateRunner()->runFinished(summary);
        const QString failure = u"Не получено лент: 1 из 4 — Парсинг данных: Ответ сервера: HTTP 503"_s;
        QCOMPARE(balloons.size(), 1);
        QCOMPARE(balloons[0][0].toString(), failure);
        // Failures come first, joined to the waiting feeds by a semicolon.
        QCOMPARE(window->runProblemsLabel()->plainText(), failure + u"; "_s + waiting);
        QCOMPARE(window->runProblemsLabel()->toolTip(),
                 u"Парсинг данных: Ответ сервера: HTTP 503; сервер просил подождать до 23:59\n"_s +
                     waitingDetails);
    }

    // Items dropped as unreadable are counted in the status bar's report, in no balloon.
    void unreadableItemsAreCounted_data()
    {
        QTest::addColumn<int>("skipped");
        QTest::addColumn<bool>("feedFailed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("toolTip");
        const QString failed = u"Не получено лент: 1 из 2 — Тексты: Сервер не отвечает 30 с"_s;
        QTest::newRow("none skipped") << 0 << false << QString() << QString();
        // Skipped items alone: the label and its tooltip hold the same count and no balloon is
        // shown.
        QTest::newRow("items skipped") << 21 << false << u"Пропущено нечитаемых элементов: 21"_s
                                       << u"Пропущено нечитаемых элементов: 21"_s;
        // With a failure, the skipped count follows it after a semicolon in the label and on a
        // line of its own in the tooltip.
        QTest::newRow("items skipped and a feed failed")
            << 3 << true << failed + u"; Пропущено нечитаемых элементов: 3"_s
            << u"Тексты: Сервер не отвечает 30 с\nПропущено нечитаемых элементов: 3"_s;
    }

    void unreadableItemsAreCounted()
    {
        QFETCH(int, skipped);
        QFETCH(bool, feedFailed);
        QFETCH(QString, status);
        QFETCH(QString, toolTip);
        ui::MainWindow* window = start();
        QSignalSpy balloons(window->tray(), &ui::Tray::balloonShown);
        harvest::RunSummary summary;
        summary.subscriptions = 2;
        summary.skipped = skipped;
        if (feedFailed) {
            harvest::FeedReport report;
            report.name = u"Тексты"_s;
            report.error = u"Сервер не отвечает 30 с"_s;
            summary.failedFeeds << report;
        }
        emit window->updateRunner()->runFinished(summary);

        QCOMPARE(window->runProblemsLabel()->text(), status);
        QCOMPARE(window->runProblemsLabel()->toolTip(), toolTip);
        QCOMPARE(window->runProblemsLabel()->isHidden(), status.isEmpty());
        // Skipped items bring no balloon; the failed feed does.
        QCOMPARE(balloons.size(), feedFailed ? 1 : 0);
        if (feedFailed)
            QCOMPARE(balloons[0][0].toString(),
                     u"Не получено лент: 1 из 2 — Тексты: Сервер не отвечает 30 с"_s);
    }

    void runProgressInTheStatusBarAndTheTray_data()
    {
        QTest::addColumn<bool>("switchedOff"); // auto-update switched off while the run goes
        QTest::newRow("auto-update left alone") << false;
        QTest::newRow("auto-update switched off during the run") << true;
    }

    void runProgressInTheStatusBarAndTheTray()
    {
        QFETCH(bool, switchedOff);
        test::HttpsTestServer server;
        // A local HTTPS server answers for the exchange; its host and CA file go into the ini file
        // before the window starts.
        QVERIFY(server.listen());
        {
            settings::IniFile ini(iniPath());
            settings::write(ini, settings::keys::kExchangeHost, server.host());
            settings::write(ini, settings::keys::kCaFile, test::HttpsTestServer::caFile());
        }
        // Three subscriptions in category 1, each with a feed of one item, give a run of three
        // feeds.
        for (int subcat = 1; subcat <= 3; ++subcat) {
            QSqlQuery subscribe = store::prepare(db(), store::sql::kInsertSubscription);
            subscribe.bindValue(u":cat"_s, 1);
            subscribe.bindValue(u":subcat"_s, subcat);
            subscribe.bindValue(u":name"_s, u"Подписка %1"_s.arg(subcat));
            store::exec(subscribe);
            server.setResponse(test::feedTarget(1, subcat),
                               test::TestResponse::ok(test::rss({test::Item{QByteArray::number(subcat)}})));
        }
        ui::MainWindow* window = start();
        // In the switched-off row auto-update starts on, so the click at the first feed turns it
        // off; in the other row it stays off.
        window->autoUpdate()->setOn(switchedOff);

        // What the window shows at each feed's turn: it has taken the signal before this does.
        QStringList statuses;
        QStringList hints;
        connect(window->updateRunner(), &harvest::UpdateRunner::feedStarted, this, [&] {
            statuses << window->statusText();
            hints << window->tray()->icon()->toolTip();
            // The click is made once, at the first feed's turn.
            if (switchedOff && statuses.size() == 1)
                window->autoUpdateButton()->click();
        });
        window->updateButton()->click();
        // The click shows the update status at once, before the first feed's turn.
        QCOMPARE(window->statusText(), u"Автообновление: идет обновление"_s);
        QVERIFY(waitForRunEnd());

        const QStringList progress{u"Обновление: 1 из 3"_s, u"Обновление: 2 из 3"_s, u"Обновление: 3 из 3"_s};
        // The tray hint counts the feeds in every row, also after auto-update is switched off.
        QCOMPARE(hints, progress);
        // Switched off, the status bar says so from then on; the run goes on all the same.
        QCOMPARE(statuses, switchedOff ? (QStringList{progress[0], u"Автообновление: отключено"_s,
                                                      u"Автообновление: отключено"_s})
                                       : progress);
        // After the run the status bar keeps saying auto-update is off in the switched-off row.
        QCOMPARE(window->statusText(),
                 switchedOff ? u"Автообновление: отключено"_s : u"Автообновление: идет обновление"_s);
        // The hint is the program's again (with the news and the next update below its name).
        QCOMPARE(window->tray()->icon()->toolTip().section(u'\n', 0, 0), u"Kestrova"_s);
        QVERIFY(!window->tray()->icon()->toolTip().contains(u"Обновление: "_s));
        tick(window);
        QVERIFY(window->statusText().startsWith(u"Автообновление: 0:0"_s));
    }

    void manualUpdateBalloonDoesNothingWhenClicked()
    {
        subscribeUnreachable();
        ui::MainWindow* window = start();
        QSignalSpy balloons(window->tray(), &ui::Tray::balloonShown);
        window->updateButton()->click();
        QCOMPARE(balloons.size(), 1);
        // A run started by the button announces itself in a balloon right away.
        QCOMPARE(balloons[0][0].toString(), u"Обновление проектов..."_s);
        emit window->tray()->icon()->messageClicked();
        // Clicking that balloon leaves the window hidden.
        QVERIFY(!window->isVisible());
        // The run is let end before the test ends.
        QVERIFY(waitForRunEnd());
    }

    void trayIconAndMenu()
    {
        ui::MainWindow* window = start();
        // The tray hint is the program name alone before any run.
        QCOMPARE(window->tray()->icon()->toolTip(), u"Kestrova"_s);
        QVERIFY(window->tray()->icon()->isVisible());
        const QList<QAction*> items = window->tray()->menu()->actions();
        QStringList texts;
        for (const QAction* item : items)
            texts << (item->isSeparator() ? u"-"_s : item->text());
        // Separators are listed as "-" so their places in the menu are checked too.
        QCOMPARE(texts, (QStringList{u"Открыть"_s, u"-"_s, u"Настройки"_s, u"-"_s, u"Выход"_s}));
        // Open is the default action and is shown in bold.
        QCOMPARE(window->tray()->menu()->defaultAction(), items[0]);
        QVERIFY(items[0]->font().bold());
        // The indices 0, 2 and 4 are the three actions, skipping the separators; each has an icon.
        for (const int i : {0, 2, 4})
            QVERIFY(!items[i]->icon().isNull());

        items[0]->trigger();
        QVERIFY(window->isVisible());
    }

    void newVersionEntryShowsWhileANewerReleaseIsKnown_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing stored") << QString() << false;
        QTest::newRow("the running version") << u"1.3.2"_s << false;
        QTest::newRow("a newer version") << u"1.4.0"_s << true;
        // Any stored text other than the running version shows the entry, even one that differs
        // only by a blank.
        QTest::newRow("differs by a blank") << u"\"1.3.2 \""_s << true;
    }

    void newVersionEntryShowsWhileANewerReleaseIsKnown()
    {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        // Nothing is written for the empty row, so the key is absent from the ini file.
        if (!stored.isEmpty()) {
            settings::IniFile ini(iniPath());
            settings::write(ini, settings::keys::kNoticeVersion, stored);
        }
        ui::MainWindow* window = start();
        // The entry is visible exactly in the rows whose stored text differs from the running
        // version.
        QCOMPARE(!window->newVersionEntry()->isHidden(), shown);

        // A notice with another number, stored in the shared state and signalled, shows the entry
        // in every row, also where it was hidden before.
        settings::VersionNotice notice = window->sharedState().versionNotice();
        notice.number = u"2.0"_s;
        window->sharedState().setVersionNotice(notice);
        emit window->updateRunner()->versionNoticeStored(notice);
        QVERIFY(!window->newVersionEntry()->isHidden());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
