// A working day with the window: failures told once in plain words, runs that start when they
// are due, read marks as the user means them, notes saved as typed, links kept, the place kept
// across a restart.

#include "store/ProjectDetails.h"
#include "store/Subscriptions.h"
#include "tests/ui/ModalAnswer.h"
#include "tests/ui/main/WindowFixture.h"
#include "ui/main/DescriptionText.h"
#include "ui/main/ProjectActions.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/main/RunReport.h"
#include "ui/main/Tray.h"
#include "ui/main/UndoButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

// Sends a press and a release for each character straight to the widget, with key code 0 so that
// only the event's text carries the character; this is how Cyrillic letters get typed. The final
// processEvents lets posted reactions run before the caller checks anything.
void typeInto(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
    QCoreApplication::processEvents();
}

// Builds the report of one feed that failed, with subcat 0. The caller picks the kind and the HTTP
// status, and the error text is kept as given.
harvest::FeedReport failedFeed(int cat, const QString& name, FailureKind kind, int status,
                               const QString& error)
{
    harvest::FeedReport feed;
    feed.cat = cat;
    feed.subcat = 0;
    feed.name = name;
    feed.errorKind = kind;
    feed.httpStatus = status;
    feed.error = error;
    return feed;
}

} // namespace

// Drives the window through a day's events. Some run ends are emitted by hand, and some tests
// advance `m_fixture.now`. Calling start again stands in for a restart on the same database and
// ini file.
class TestWorkingDay : public QObject
{
    Q_OBJECT

    test::WindowFixture m_fixture;

    /// A run's end as the run thread reports it.
    void runEnds(const QList<harvest::FeedReport>& failed, int subscriptions = 3)
    {
        // The read count is derived from the failures: with the default 3 subscriptions and one
        // failed feed it is 3 - 1 = 2, which is where "1 из 3" in the expected texts comes from.
        // Emitting runFinished directly makes the window react as if a real run had ended, with no
        // network and no thread.
        harvest::RunSummary summary;
        summary.subscriptions = subscriptions;
        summary.failedFeeds = failed;
        summary.feedsFailed = int(failed.size());
        summary.feedsRead = subscriptions - summary.feedsFailed;
        emit m_fixture.window->updateRunner()->runFinished(summary);
    }

private slots:
    void init() { m_fixture.setUp(); }
    void cleanup() { m_fixture.tearDown(); }

    void failureToldOnceADayWhileItLasts()
    {
        ui::MainWindow* window = m_fixture.start();
        QSignalSpy balloons(window->tray(), &ui::Tray::balloonShown);
        const harvest::FeedReport gone =
            failedFeed(5, u"Дизайн"_s, FailureKind::HttpStatus, 404, u"Ответ сервера: HTTP 404"_s);
        const QString told =
            u"Не получено лент: 1 из 3 — Дизайн: Раздел не найден на бирже — возможно, его удалили; "
            "отпишитесь в настройках"_s;

        // Every 5 minutes for an hour: told at the first run only, shown after each.
        for (int run = 0; run < 12; ++run) {
            runEnds({gone});
            m_fixture.now = m_fixture.now.addSecs(5 * 60);
            QCOMPARE(window->runProblemsLabel()->plainText(), told);
            QVERIFY(!window->runProblemsLabel()->isHidden());
        }
        QCOMPARE(balloons.size(), 1);
        QCOMPARE(balloons[0][0].toString(), told);
        QCOMPARE(window->runProblemsLabel()->toolTip(),
                 u"Дизайн: Раздел не найден на бирже — возможно, его удалили; отпишитесь в настройках "
                 "(Ответ сервера: HTTP 404)"_s);

        // It changes: told again.
        const harvest::FeedReport busy =
            failedFeed(5, u"Дизайн"_s, FailureKind::HttpStatus, 503, u"Ответ сервера: HTTP 503"_s);
        runEnds({busy});
        QCOMPARE(balloons.size(), 2);
        QCOMPARE(balloons[1][0].toString(),
                 u"Не получено лент: 1 из 3 — Дизайн: Биржа временно не отвечает"_s);

        // A restart tells it no sooner, and keeps the report in the status bar.
        m_fixture.start();
        window = m_fixture.window.get();
        QSignalSpy afterRestart(window->tray(), &ui::Tray::balloonShown);
        QCOMPARE(window->runProblemsLabel()->plainText(),
                 u"Не получено лент: 1 из 3 — Дизайн: Биржа временно не отвечает"_s);
        QVERIFY(!window->runProblemsLabel()->isHidden());
        runEnds({busy});
        QCOMPARE(afterRestart.size(), 0);

        // A day later while it lasts: told once more.
        m_fixture.now = m_fixture.now.addDays(1);
        runEnds({busy});
        QCOMPARE(afterRestart.size(), 1);
        runEnds({busy});
        QCOMPARE(afterRestart.size(), 1);

        // It ends, and starts again: news again.
        runEnds({});
        QVERIFY(window->runProblemsLabel()->isHidden());
        runEnds({busy});
        QCOMPARE(afterRestart.size(), 2);
    }

    // The kind is stored as an int because it goes through a test-data column. The 500 and timeout
    // rows share the same words, and only the "other" row passes the error text through unchanged.
    void plainWordsByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("words");
        QTest::newRow("404")
            << int(FailureKind::HttpStatus) << 404
            << u"Раздел не найден на бирже — возможно, его удалили; отпишитесь в настройках"_s;
        QTest::newRow("500") << int(FailureKind::HttpStatus) << 500 << u"Биржа временно не отвечает"_s;
        QTest::newRow("timeout") << int(FailureKind::Timeout) << 0 << u"Биржа временно не отвечает"_s;
        QTest::newRow("certificate") << int(FailureKind::Tls) << 0
                                     << u"Сертификат биржи не прошёл проверку — соединение небезопасно"_s;
        QTest::newRow("other: the error as it is") << int(FailureKind::Other) << 0 << u"технический текст"_s;
    }

    void plainWordsByKind()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, words);
        ui::MainWindow* window = m_fixture.start();
        // The wording of the error decides nothing.
        runEnds({failedFeed(5, u"Раздел"_s, FailureKind(kind), status, u"технический текст"_s)});
        QCOMPARE(window->runProblemsLabel()->plainText(), u"Не получено лент: 1 из 3 — Раздел: "_s + words);
    }

    void unsubscribeFromTheReport()
    {
        m_fixture.subscribe(5, 0, u"Дизайн"_s);
        m_fixture.subscribe(6, 0, u"Тексты"_s);
        ui::MainWindow* window = m_fixture.start();
        // Two subscriptions exist but only "Дизайн" fails, so the report offers exactly one
        // unsubscribe link.
        runEnds({failedFeed(5, u"Дизайн"_s, FailureKind::HttpStatus, 404, u"HTTP 404"_s)});
        QCOMPARE(window->runProblemsLabel()->failingSections().size(), 1);
        QVERIFY(window->runProblemsLabel()->text().contains(u"Отписаться от «Дизайн»"_s));
        {
            // The link "0" is the index into failingSections. ModalAnswer answers the confirmation
            // with kUnsubscribeAnswer and records the question it was asked, and the check shows
            // that only the failing section's subscription (cat 5) is removed.
            test::ModalAnswer answer(ui::MainWindow::kUnsubscribeAnswer);
            emit window->runProblemsLabel()->linkActivated(u"0"_s);
            QCOMPARE(answer.texts, QStringList{ui::MainWindow::kUnsubscribeQuestion.arg(u"Дизайн"_s)});
        }
        const QList<store::Subscription> left = store::readSubscriptions(m_fixture.db());
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].cat, 6);
    }

    // The period works out as 5 minutes, judging by the countdown check below. A run 7 minutes ago
    // is overdue, while a run 1 minute ago is not, even when the window starts hidden.
    void runAtStartUpWhenDue_data()
    {
        QTest::addColumn<int>("minutesSinceRun");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("runs");
        QTest::newRow("older than the period") << 7 << false << true;
        QTest::newRow("older than the period, hidden at login") << 7 << true << true;
        QTest::newRow("a run a minute ago, hidden at login") << 1 << true << false;
    }

    void runAtStartUpWhenDue()
    {
        QFETCH(int, minutesSinceRun);
        QFETCH(bool, hidden);
        QFETCH(bool, runs);
        m_fixture.subscribe(5, 0, u"Дизайн"_s);
        {
            settings::IniFile ini(m_fixture.iniPath());
            // The last run is stored as a UTC ISO date, `minutesSinceRun` minutes before the
            // fixture's clock.
            settings::write(ini, settings::keys::kLastRun,
                            m_fixture.now.addSecs(-60 * minutesSinceRun).toUTC().toString(Qt::ISODate));
        }
        app::StartupOptions options = m_fixture.options();
        options.startHidden = hidden;
        ui::MainWindow* window = m_fixture.start(options);
        // Auto-update is turned on before showAtStart because the decision to start a run is made
        // there.
        window->autoUpdate()->setOn(true); // as the settings say at start
        QSignalSpy started(window->updateRunner(), &harvest::UpdateRunner::feedStarted);
        window->showAtStart();
        // The run has to be under way as soon as showAtStart returns. waitForRunEnd follows
        // whether or not a run started.
        QCOMPARE(window->updateRunner()->isRunning(), runs);
        QVERIFY(m_fixture.waitForRunEnd());
        if (!runs) // the countdown goes on from the last run, not from the start
            QVERIFY(qAbs(window->autoUpdate()->nextUpdate().secsTo(
                        m_fixture.now.addSecs(60 * (5 - minutesSinceRun)))) <= 1);
    }

    void runAfterSubscribing()
    {
        ui::MainWindow* window = m_fixture.start();
        QDialog settings;
        window->setDialogs(&settings, nullptr, nullptr);
        // The zero-delay timer fires from the event loop while the dialog opened by the click is
        // running. It subscribes and then accepts, just as a user would.
        QTimer::singleShot(0, &settings, [&] {
            m_fixture.subscribe(5, 0, u"Дизайн"_s);
            settings.accept();
        });
        window->ribbon()->settingsButton()->click();
        QVERIFY(window->updateRunner()->isRunning());
        QVERIFY(m_fixture.waitForRunEnd());

        // The dialog closed without a change: no run.
        QTimer::singleShot(0, &settings, &QDialog::accept);
        window->ribbon()->settingsButton()->click();
        QVERIFY(!window->updateRunner()->isRunning());
    }

    void rowMenuAndSearchMarkNothingRead()
    {
        m_fixture.addProject(u"a"_s, m_fixture.now.addSecs(-60));
        m_fixture.addProject(u"b"_s, m_fixture.now.addSecs(-120));
        m_fixture.addProject(u"магазин"_s, m_fixture.now.addSecs(-180));
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        ui::ProjectBrowser* browser = window->browser();
        ui::GridView* view = browser->recentGrid()->view();
        // The first row becomes current at start and is marked read after the delay. This also
        // proves that the read delay works, so the waits below mean something.
        QTRY_VERIFY(!m_fixture.storedUnread(u"a"_s)); // the first row, rested on at start

        // A right click on "b": its menu makes it current but it stays unread.
        const QRect rowB = view->visualRect(browser->recentList()->index(1, 0));
        // A context-menu event at the centre of row "b" makes that row current. Waiting 300 ms
        // past kReadAfterMs shows the row is still not marked read.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, rowB.center(),
                               view->viewport()->mapToGlobal(rowB.center()));
        QApplication::sendEvent(view->viewport(), &menu);
        QCOMPARE(m_fixture.currentGuid(browser->recentGrid()), u"b"_s);
        QTest::qWait(ui::ProjectBrowser::kReadAfterMs + 300);
        QVERIFY(m_fixture.storedUnread(u"b"_s));
        // The menu, if it opened, is closed so that it does not take the typing meant for the
        // search.
        if (browser->projectActions()->rowMenu())
            browser->projectActions()->rowMenu()->close();

        // The search's own choice is not read either.
        typeInto(browser->searchEdit(), u"магаз"_s);
        QTRY_COMPARE(m_fixture.currentGuid(browser->recentGrid()), u"магазин"_s);
        QTest::qWait(ui::ProjectBrowser::kReadAfterMs + 300);
        QVERIFY(m_fixture.storedUnread(u"магазин"_s));
    }

    void markAllReadCanBeUndone()
    {
        // There are 30 unread projects. Undo must restore the count, and the stored flag of a
        // single project (p7) must show that the undo reached the database.
        for (int i = 0; i < 30; ++i)
            m_fixture.addProject(u"p%1"_s.arg(i), m_fixture.now.addSecs(-60 * (i + 1)));
        ui::MainWindow* window = m_fixture.start();
        QCOMPARE(window->browser()->unreadCount(), 30);
        window->browser()->projectActions()->markAllRead();
        QCOMPARE(window->browser()->unreadCount(), 0);
        QVERIFY(!window->undoButton()->isHidden());
        window->undoButton()->click();
        QVERIFY(window->undoButton()->isHidden());
        QCOMPARE(window->browser()->unreadCount(), 30);
        QVERIFY(m_fixture.storedUnread(u"p7"_s));
    }

    void nextUnreadKey()
    {
        m_fixture.addProject(u"r1"_s, m_fixture.now.addSecs(-60));
        m_fixture.addProject(u"r2"_s, m_fixture.now.addSecs(-120));
        m_fixture.addProject(u"old"_s, m_fixture.now.addDays(-5));
        // Only r2 and old are left unread, and r1 is read.
        m_fixture.markAllStoredRead();
        store::exec(m_fixture.db(), u"UPDATE projects SET Unread = 1 WHERE guid IN ('r2', 'old')"_s);
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        ui::ProjectBrowser* browser = window->browser();
        browser->recentGrid()->view()->setFocus();
        // N jumps to the next unread row in the recent grid, which is r2. Space then moves on to
        // the archive page (index 1) and its unread row "old", which is 5 days old.
        QTest::keyClick(browser->recentGrid()->view(), Qt::Key_N);
        QCOMPARE(m_fixture.currentGuid(browser->recentGrid()), u"r2"_s);
        QTest::keyClick(browser->recentGrid()->view(), Qt::Key_Space);
        QCOMPARE(browser->pages()->currentIndex(), 1);
        QCOMPARE(m_fixture.currentGuid(browser->archiveGrid()), u"old"_s);
    }

    void noteSavedWithoutLeavingTheRow()
    {
        const qint64 id = m_fixture.addProject(u"a"_s, m_fixture.now.addSecs(-60));
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        QPlainTextEdit* memo = window->browser()->details()->descriptionMemo();
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        typeInto(memo, u" заметка"_s);
        // The note is saved while the memo keeps focus, after kSaveNoteAfterMs plus 3 s of slack.
        // "Описание a" is the description that the fixture gives project a, and the saved text
        // also sets the edited flag.
        QTRY_COMPARE_WITH_TIMEOUT(store::readProjectDetails(m_fixture.db(), id).description,
                                  u"Описание a заметка"_s, ui::ProjectBrowser::kSaveNoteAfterMs + 3000);
        QVERIFY(store::readProjectDetails(m_fixture.db(), id).descriptionEdited);
    }

    void linksKeptThroughAnEdit()
    {
        const qint64 id = m_fixture.addProject(u"a"_s, m_fixture.now.addSecs(-60));
        store::exec(
            m_fixture.db(),
            u"UPDATE projects SET description = 'Смотрите <a href=\"https://example.org/tz.pdf\">ТЗ</a>"
            "<ul><li>вёрстка</li></ul>' WHERE guid = 'a'"_s);
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        ui::ProjectDetailsPanel* details = window->browser()->details();
        // The HTML description is shown as plain text: the link becomes its caption followed by
        // the address in parentheses, and the list item becomes a "•" line.
        QCOMPARE(details->description(), u"Смотрите ТЗ (https://example.org/tz.pdf)\n• вёрстка"_s);
        // The address is a link where it is shown.
        QPlainTextEdit* memo = details->descriptionMemo();
        const QRect first = memo->cursorRect(memo->document()->find(u"example"_s));
        // addressAt maps a point in the memo to the link under it. Here the point is the centre of
        // the first "example".
        QCOMPARE(details->addressAt(first.center()), u"https://example.org/tz.pdf"_s);

        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        typeInto(memo, u"!"_s);
        // After a one-character edit, the saved description is the plain form with the address
        // kept, not the original markup.
        window->browser()->saveDescription();
        QCOMPARE(store::readProjectDetails(m_fixture.db(), id).description,
                 u"Смотрите ТЗ (https://example.org/tz.pdf)\n• вёрстка!"_s);
    }

    void placeKeptAcrossARestart()
    {
        // Five recent projects are minutes old and five archived ones are days old, which gives
        // two grids to place the cursor in.
        for (int i = 0; i < 5; ++i)
            m_fixture.addProject(u"r%1"_s.arg(i), m_fixture.now.addSecs(-60 * (i + 1)));
        for (int i = 0; i < 5; ++i)
            m_fixture.addProject(u"a%1"_s.arg(i), m_fixture.now.addDays(-3 - i));
        ui::MainWindow* window = m_fixture.start();
        window->browser()->recentGrid()->view()->setCurrentRow(3);
        window->browser()->pages()->setCurrentIndex(1);
        window->browser()->archiveGrid()->view()->setCurrentRow(2);
        // The rows and the page are saved explicitly before the second start reads them back.
        window->saveSettings();

        window = m_fixture.start();
        QCOMPARE(window->browser()->pages()->currentIndex(), 1);
        QCOMPARE(m_fixture.currentGuid(window->browser()->recentGrid()), u"r3"_s);
        QCOMPARE(m_fixture.currentGuid(window->browser()->archiveGrid()), u"a2"_s);
        // The details follow the archive page, which is the current one, so they show a2.
        QCOMPARE(window->browser()->details()->titleLabel()->text(), u"Проект a2"_s);
    }

    void stopCommandWhileARunGoes()
    {
        m_fixture.subscribe(5, 0, u"Дизайн"_s);
        ui::MainWindow* window = m_fixture.start();
        // The stop button is hidden until a run starts, shown while it runs, and hidden again once
        // the stopped run has ended.
        QVERIFY(window->stopButton()->isHidden());
        window->updateButton()->click();
        QVERIFY(!window->stopButton()->isHidden());
        window->stopButton()->click();
        QVERIFY(m_fixture.waitForRunEnd());
        QVERIFY(window->stopButton()->isHidden());
    }
};

QTEST_MAIN(TestWorkingDay)
#include "tst_workingday.moc"
