// The news of a run: a desktop notification through the freedesktop notification service,
// here a small one of the test's own on a private session bus, with "Открыть" bringing the
// window up at the first new project; the tray balloon where no service answers.

#include "tests/ui/main/WindowFixture.h"
#include "ui/Plural.h"
#include "ui/main/Notifier.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/main/Tray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QLabel>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QTabWidget>

#include <csignal>
#include <cstdio>
#include <sys/types.h>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

/// A session bus of the test's own: dbus-daemon with a configuration that activates no
/// services, so no notification daemon of the machine is ever started on it. Made before the
/// application, since Qt reads the bus address once.
class PrivateBus
{
public:
    // Writes a bus configuration into a temporary folder, starts dbus-daemon on it through popen
    // and reads back the address and process number it prints, then points
    // DBUS_SESSION_BUS_ADDRESS at it; on any failure it returns early with the address left empty,
    // so running() is false and the tests that need the bus skip.
    PrivateBus()
    {
        // Without a folder there is no place for the configuration or the bus's socket, so the bus
        // stays not running.
        if (!m_dir.isValid())
            return;
        const QString config = m_dir.filePath(u"bus.conf"_s);
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // The bus listens on a unix socket inside the temporary folder and lets any connection own
        // any name and send anywhere, which the test's own connection needs in order to take the
        // notification service's name.
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                   "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=" +
                   m_dir.path().toUtf8() +
                   "</listen><auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        // With --fork the command returns once the daemon runs; both --print flags write to
        // standard output, the address first and the process number second, and 2>&1 brings any
        // error text into the same pipe so it can become the skip message.
        const QByteArray command =
            "dbus-daemon --fork --print-address=1 --print-pid=1 --config-file='" + config.toUtf8() + "' 2>&1";
        FILE* out = ::popen(command.constData(), "r");
        if (!out)
            return;
        char line[1024];
        QByteArrayList lines;
        // Every printed line is kept, trimmed of its line end, so the address and the process
        // number can be picked by position.
        while (std::fgets(line, sizeof line, out))
            lines << QByteArray(line).trimmed();
        ::pclose(out);
        // Success needs two lines or more with the first one a unix address; anything else, such
        // as a shell's one-line error when dbus-daemon cannot be run, is joined into m_error for
        // requireBus to show.
        if (lines.size() >= 2 && lines[0].startsWith("unix:")) {
            m_address = QString::fromUtf8(lines[0]);
            m_pid = lines[1].toInt();
            qputenv("DBUS_SESSION_BUS_ADDRESS", lines[0]);
        } else {
            m_error = QString::fromUtf8(lines.join(' '));
        }
    }
    // Ends the daemon this object started; members are destroyed after this body, so the daemon is
    // stopped before the temporary folder holding its socket is removed.
    ~PrivateBus()
    {
        // With a process number of 0 nothing is sent, since kill with 0 would signal the whole
        // process group, the test itself included.
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }

    // Whether the bus runs is judged by the address alone, which is set only together with the
    // process number.
    bool running() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QString m_address;
    QString m_error;
    pid_t m_pid = 0;
};

/// The notification service as a desktop runs it, answering on its own connection and recording
/// every notification asked for.
class NotificationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One record for each Notify call, holding its arguments as received plus the number the
    // service answered with.
    struct Notification
    {
        QString app;
        uint replaces = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        uint id = 0;
    };

    // Both lists are emptied by init before each test, so indexes such as shown[0] count from the
    // test's first notification.
    QList<Notification> shown;
    QList<uint> closed;
    // What GetCapabilities answers; init restores these two, and a test adds "body-markup" to see
    // the notifier escape the body's text.
    QStringList capabilities{u"actions"_s, u"body"_s};
    // When set, Notify answers with a D-Bus error and records nothing, so the notifier gets no
    // number back.
    bool refuse = false;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    // Gives back the number of the notification shown: the one asked to be replaced, or a fresh
    // one from the counter; for example the first new notification gets 41, and a later call
    // replacing 41 answers 41 again.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(icon);
        Q_UNUSED(timeout);
        if (refuse) {
            // The error reply comes from QDBusContext and goes out in place of the return value,
            // so the 0 below never reaches the caller.
            sendErrorReply(QDBusError::Failed, u"refused"_s);
            return 0;
        }
        const uint id = replaces ? replaces : ++m_lastId;
        shown << Notification{app, replaces, summary, body, actions, hints, id};
        return id;
    }
    // Records the number only; the test checks it after "Открыть" closes the notification.
    void CloseNotification(uint id) { closed << id; }

private:
    // Fresh numbers start at 41, so none is ever 0, the value Notify reads as "replaces nothing".
    uint m_lastId = 40;
};

// Set in main before any test runs and left null never after; requireBus skips when it is null or
// the bus did not start.
PrivateBus* g_bus = nullptr;

/// Counts the warnings of the program's own categories ("kestrova.…") while it lives; Qt Test
/// still gets every message.
class OwnWarnings
{
public:
    // Restarts the count and installs its handler, keeping the one before it so every message is
    // passed on.
    OwnWarnings()
    {
        s_count = 0;
        s_previous = qInstallMessageHandler(&handle);
    }
    // Puts the earlier handler back, so warnings after this object's end are no longer counted.
    ~OwnWarnings() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    // Counts only warnings whose category starts with "kestrova.", and hands every message,
    // counted or not, to the handler that was installed before.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && context.category &&
            QByteArrayView(context.category).startsWith("kestrova."))
            ++s_count;
        s_previous(type, context, message);
    }

    // Static because a Qt message handler is a plain function with no object to reach.
    static inline int s_count = 0;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

class TestNotifications : public QObject
{
    Q_OBJECT

    test::WindowFixture m_fixture;
    // Starts as a named connection that is never connected; initTestCase replaces it when the
    // private bus runs, and every later use first checks isConnected.
    QDBusConnection m_serviceBus{u"unset"_s};
    // Lives for the whole test case and is registered once; init resets what it recorded and how
    // it answers.
    NotificationService m_service;

    void requireBus()
    {
        if (!g_bus || !g_bus->running())
            QSKIP(qPrintable(u"no private session bus: dbus-daemon did not start (Debian's dbus package, "
                             "which scripts/setup installs): "_s +
                             (g_bus ? g_bus->error() : QString())));
    }

    /// The service signals as a desktop's does when the user clicks.
    void emitFromService(const QString& name, const QVariantList& arguments)
    {
        // Sent from the service's own connection at the notifier's path and interface, so the
        // notifier receives it as it would from a desktop's service.
        QDBusMessage signal = QDBusMessage::createSignal(ui::Notifier::kPath, ui::Notifier::kInterface, name);
        signal.setArguments(arguments);
        QVERIFY(m_serviceBus.send(signal));
    }

    /// Projects n1 … n`count`, as a run has just stored them; their keys in order.
    QList<qint64> newProjects(int count)
    {
        // Project n1 is the newest, published a minute ago, and the only one with a budget, 1500
        // руб.; n2, n3 and so on are each a minute older.
        QList<qint64> ids;
        for (int i = 1; i <= count; ++i)
            ids << m_fixture.addProject(u"n%1"_s.arg(i), m_fixture.now.addSecs(-60 * i), i == 1 ? 1500 : 0,
                                        i == 1 ? u"руб."_s : QString());
        return ids;
    }

    // Emits the runner's own end-of-run signal with just the count and the keys filled in, as if
    // an update run had ended.
    void runEnds(int count, const QList<qint64>& ids)
    {
        harvest::RunSummary summary;
        summary.newProjects = count;
        summary.newProjectIds = ids;
        emit m_fixture.window->updateRunner()->runFinished(summary);
    }

private slots:
    // Connects a second connection to the private bus and exports every public slot of the service
    // at the notifier's path; the service name is taken per test in init.
    void initTestCase()
    {
        // Without the bus, only the tests that call requireBus skip; the text tests still run.
        if (!g_bus || !g_bus->running())
            return;
        m_serviceBus = QDBusConnection::connectToBus(g_bus->address(), u"notificationService"_s);
        QVERIFY(m_serviceBus.isConnected());
        QVERIFY(
            m_serviceBus.registerObject(ui::Notifier::kPath, &m_service, QDBusConnection::ExportAllSlots));
    }

    void init()
    {
        if (qstrcmp(QTest::currentTestFunction(), "pluralForms") != 0) // texts alone need no folder
            m_fixture.setUp();
        m_service.shown.clear();
        m_service.closed.clear();
        m_service.capabilities = {u"actions"_s, u"body"_s};
        m_service.refuse = false;
        // Takes the notification service's name for each test, so the notifier finds a service
        // unless a test gives the name up again.
        if (m_serviceBus.isConnected())
            QVERIFY(m_serviceBus.registerService(ui::Notifier::kService));
    }

    void cleanup()
    {
        // The service name is given up after the fixture's teardown, so the next init can take it
        // afresh.
        m_fixture.tearDown();
        if (m_serviceBus.isConnected())
            m_serviceBus.unregisterService(ui::Notifier::kService);
    }

    // The title is trimmed and one " — " joins it to the budget; a budget of "0 " leaves the title
    // alone.
    void bodyHasOneBlankBeforeTheDash_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("budget");
        QTest::addColumn<QString>("line");
        QTest::newRow("title ending with a blank") << u"WordPress "_s << u"40000 руб."_s << u"WordPress — 40000 руб."_s;
        QTest::newRow("with blanks around") << u"  Лендинг  "_s << u"500 USD"_s << u"Лендинг — 500 USD"_s;
        QTest::newRow("no budget") << u"Сайт "_s << u"0 "_s << u"Сайт"_s;
    }

    void bodyHasOneBlankBeforeTheDash()
    {
        QFETCH(QString, title);
        QFETCH(QString, budget);
        QFETCH(QString, line);
        store::ProjectHeadline headline;
        headline.title = title;
        headline.budget = budget;
        // With a single headline the body is just that headline's one line.
        QCOMPARE(ui::Notifier::bodyText(1, {headline}, QString()), line);
    }

    void pluralForms_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("summary");
        // The rows follow the Russian plural rules: a last digit of 1 takes "one" unless the
        // number ends in 11, 2 to 4 take "few" unless it ends in 12 to 14, and all else takes
        // "many"; so 21 and 101 are "one", 111 is "many" and 122 is "few".
        const QList<std::tuple<int, QString, QString>> rows{
            {0, u"many"_s, u"0 новых проектов"_s},     {1, u"one"_s, u"1 новый проект"_s},
            {2, u"few"_s, u"2 новых проекта"_s},       {4, u"few"_s, u"4 новых проекта"_s},
            {5, u"many"_s, u"5 новых проектов"_s},     {10, u"many"_s, u"10 новых проектов"_s},
            {11, u"many"_s, u"11 новых проектов"_s},   {12, u"many"_s, u"12 новых проектов"_s},
            {14, u"many"_s, u"14 новых проектов"_s},   {15, u"many"_s, u"15 новых проектов"_s},
            {20, u"many"_s, u"20 новых проектов"_s},   {21, u"one"_s, u"21 новый проект"_s},
            {22, u"few"_s, u"22 новых проекта"_s},     {25, u"many"_s, u"25 новых проектов"_s},
            {101, u"one"_s, u"101 новый проект"_s},    {111, u"many"_s, u"111 новых проектов"_s},
            {112, u"many"_s, u"112 новых проектов"_s}, {122, u"few"_s, u"122 новых проекта"_s},
            {1001, u"one"_s, u"1001 новый проект"_s},  {1014, u"many"_s, u"1014 новых проектов"_s},
        };
        for (const auto& [count, form, summary] : rows)
            QTest::addRow("%d", count) << count << form << summary;
    }

    void pluralForms()
    {
        QFETCH(int, count);
        QFETCH(QString, form);
        QFETCH(QString, summary);
        QCOMPARE(ui::pluralForm(count, u"one"_s, u"few"_s, u"many"_s), form);
        QCOMPARE(ui::Notifier::summaryText(count), summary);
        // The balloon's text wraps the same summary as "Загружено … .".
        QCOMPARE(ui::Notifier::balloonText(count, {}), u"Загружено "_s + summary + u'.');
    }

    void notificationNamesTheNewProjects_data()
    {
        QTest::addColumn<bool>("markup");
        QTest::newRow("plain body") << false;
        QTest::newRow("body markup") << true;
    }

    void notificationNamesTheNewProjects()
    {
        requireBus();
        QFETCH(bool, markup);
        // Once the service claims body markup, the notifier is expected to escape <, > and & in
        // the body.
        if (markup)
            m_service.capabilities << u"body-markup"_s;
        const QList<qint64> ids = newProjects(7);
        store::exec(m_fixture.db(),
                    u"UPDATE projects SET title = 'Сайт <b>под ключ</b> & SEO' WHERE guid = 'n2'"_s);
        ui::MainWindow* window = m_fixture.start();
        QSignalSpy balloons(window->tray(), &ui::Tray::balloonShown);

        runEnds(7, ids);
        QTRY_COMPARE(m_service.shown.size(), 1);
        const NotificationService::Notification& shown = m_service.shown[0];
        QCOMPARE(shown.app, u"Kestrova"_s);
        QCOMPARE(shown.replaces, 0u);
        QCOMPARE(shown.summary, u"7 новых проектов"_s);
        const QString second =
            markup ? u"Сайт &lt;b&gt;под ключ&lt;/b&gt; &amp; SEO"_s : u"Сайт <b>под ключ</b> & SEO"_s;
        // Seven projects give five lines in order from n1, the first with its budget, then "…и ещё
        // 2" for the two left out.
        QCOMPARE(shown.body,
                 u"Проект n1 — 1500 руб.\n"_s + second + u"\nПроект n3\nПроект n4\nПроект n5\n…и ещё 2"_s);
        // The actions come as key and label pairs: "default" for a click on the notification
        // itself and "open" for the button.
        QCOMPARE(shown.actions, (QStringList{u"default"_s, u"Открыть"_s, u"open"_s, u"Открыть"_s}));
        QCOMPARE(shown.hints.value(u"desktop-entry"_s).toString(), u"kestrova"_s);
        QCOMPARE(balloons.size(), 0); // the notification instead of the balloon

        // The next run's news takes the place of this one while it is shown, not after.
        runEnds(1, {ids[0]});
        QTRY_COMPARE(m_service.shown.size(), 2);
        // The second run's news reuses the number of the notification still shown.
        QCOMPARE(m_service.shown[1].replaces, shown.id);
        QCOMPARE(m_service.shown[1].summary, u"1 новый проект"_s);
        QCOMPARE(m_service.shown[1].body, u"Проект n1 — 1500 руб."_s);
        // Once the service reports the shown notification closed, the next run's news is a new
        // notification, as shown[2] replacing nothing confirms.
        emitFromService(u"NotificationClosed"_s, {m_service.shown[1].id, 2u});
        // Lets the closing signal reach the notifier before the next two runs end.
        QTest::qWait(50);
        runEnds(2, ids.mid(0, 2));
        // Two runs ending before the service has answered for the first: the second waits for
        // the first's number and replaces it, rather than showing a notification beside it.
        runEnds(3, ids.mid(0, 3));
        QTRY_COMPARE(m_service.shown.size(), 4);
        QCOMPARE(m_service.shown[2].replaces, 0u);
        QCOMPARE(m_service.shown[3].replaces, m_service.shown[2].id);
        QCOMPARE(m_service.shown[3].summary, u"3 новых проекта"_s);
    }

    void openBringsUpTheFirstNewProject_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("opens");
        QTest::newRow("\"Открыть\"") << u"open"_s << true;
        QTest::newRow("a click on the notification") << u"default"_s << true;
        QTest::newRow("an action of another kind") << u"other"_s << false;
    }

    void openBringsUpTheFirstNewProject()
    {
        requireBus();
        QFETCH(QString, action);
        QFETCH(bool, opens);
        // One recent and one archived project exist before the start, so each list has a row
        // before the run adds another.
        m_fixture.addProject(u"r1"_s, m_fixture.now.addSecs(-60));
        m_fixture.addProject(u"a1"_s, m_fixture.now.addDays(-4));
        ui::MainWindow* window = m_fixture.start();
        // The run stores an older project first, then a recent one: the lists show them only
        // after a refresh, which "Открыть" makes when it comes first.
        const QList<qint64> ids{m_fixture.addProject(u"first"_s, m_fixture.now.addDays(-3)),
                                m_fixture.addProject(u"second"_s, m_fixture.now)};
        runEnds(2, ids);
        QTRY_COMPARE(m_service.shown.size(), 1);
        // The window was started hidden, so only the action can bring it up.
        QVERIFY(!window->isVisible());

        // An action for a number other than the notification's own is ignored, so only the next
        // signal decides.
        emitFromService(u"ActionInvoked"_s, {m_service.shown[0].id + 1, u"open"_s}); // another's
        emitFromService(u"ActionInvoked"_s, {m_service.shown[0].id, action});
        if (!opens) {
            QTest::qWait(100);
            QVERIFY(!window->isVisible());
            return;
        }
        QTRY_VERIFY(window->isVisible());
        // The first new project is three days old, so the window opens on the archive page.
        QCOMPARE(window->browser()->pages()->currentIndex(), 1);
        QCOMPARE(m_fixture.currentGuid(window->browser()->archiveGrid()), u"first"_s);
        QCOMPARE(window->browser()->details()->titleLabel()->text(), u"Проект first"_s);
        // Two rows in each list show the refresh happened before the project was chosen.
        QCOMPARE(window->browser()->archiveGrid()->model()->rowCount(), 2);
        QCOMPARE(window->browser()->recentGrid()->model()->rowCount(), 2);
    }

    void newsSoFarIsToldBeforeTheSlowSectionEnds()
    {
        // The run waits for a slow section: what the others brought is told at once, and the
        // run's end tells only what came after.
        requireBus();
        ui::MainWindow* window = m_fixture.start();
        const QList<qint64> early = newProjects(2);
        harvest::RunSummary soFar;
        soFar.newProjects = 2;
        soFar.newProjectIds = early;
        // The slow section's name goes with the news so far; the two early projects are announced
        // at once.
        emit window->updateRunner()->newsSoFar(soFar, {u"Медленный"_s});
        QTRY_COMPARE(m_service.shown.size(), 1);
        QCOMPARE(m_service.shown[0].summary, u"2 новых проекта"_s);

        const qint64 late = m_fixture.addProject(u"late"_s, m_fixture.now);
        // The end's summary counts all three projects, yet only the one not told yet is announced.
        runEnds(3, early + QList<qint64>{late});
        QTRY_COMPARE(m_service.shown.size(), 2);
        QCOMPARE(m_service.shown[1].summary, u"1 новый проект"_s);
        QVERIFY(m_service.shown[1].body.contains(u"Проект late"_s));
        QVERIFY(!m_service.shown[1].body.contains(u"Проект n1"_s));
    }

    void openLandsOnTheProjectDespiteASearch()
    {
        // A search typed meanwhile hides the new project: "Открыть" clears it, shows the project
        // and closes the notification.
        requireBus();
        m_fixture.addProject(u"магазин"_s, m_fixture.now.addSecs(-120));
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        ui::ProjectBrowser* browser = window->browser();
        // The search narrows the recent page to the one project found.
        browser->searchEdit()->setText(u"магазин"_s);
        QTRY_COMPARE(browser->recentGrid()->model()->rowCount(), 1);
        const QList<qint64> ids{m_fixture.addProject(u"лендинг"_s, m_fixture.now.addSecs(-60))};
        runEnds(1, ids);
        QTRY_COMPARE(m_service.shown.size(), 1);
        // Hidden, so that bringing the window up is the action's doing.
        window->hide();

        emitFromService(u"ActionInvoked"_s, {m_service.shown[0].id, u"open"_s});
        QTRY_VERIFY(window->isVisible());
        QVERIFY(browser->searchEdit()->text().isEmpty());
        // The new project is a minute old, so it opens on the recent page, found once the search
        // is cleared.
        QCOMPARE(browser->pages()->currentIndex(), 0);
        QCOMPARE(m_fixture.currentGuid(browser->recentGrid()), u"лендинг"_s);
        QCOMPARE(browser->details()->titleLabel()->text(), u"Проект лендинг"_s);
        QTRY_COMPARE(m_service.closed, QList<uint>{m_service.shown[0].id});
    }

    void balloonWhereNoServiceAnswers_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("warned"); // a desktop without the service is no fault
        QTest::newRow("no session bus") << u"no bus"_s << false;
        QTest::newRow("no notification service") << u"none"_s << false;
        QTest::newRow("the service refuses") << u"refuses"_s << true;
    }

    void balloonWhereNoServiceAnswers()
    {
        QFETCH(QString, service);
        QFETCH(bool, warned);
        if (service != u"no bus"_s)
            requireBus();
        if (service == u"none"_s)
            QVERIFY(m_serviceBus.unregisterService(ui::Notifier::kService));
        m_service.refuse = service == u"refuses"_s;
        m_fixture.addProject(u"old"_s, m_fixture.now.addSecs(-600));
        ui::MainWindow* window = m_fixture.start();
        ui::Notifier* notifier = window->notifier();
        // For "no bus" a separate notifier is built on a connection that was never connected, and
        // wired to openProject like the window's own; the unique_ptr deletes it at the test's end.
        std::unique_ptr<ui::Notifier> unconnected;
        if (service == u"no bus"_s) {
            unconnected = std::make_unique<ui::Notifier>(window->tray(), QDBusConnection(u"no bus"_s));
            notifier = unconnected.get();
            connect(notifier, &ui::Notifier::openRequested, window, &ui::MainWindow::openProject);
        }
        const QList<qint64> ids = newProjects(3);
        QSignalSpy balloons(window->tray(), &ui::Tray::balloonShown);

        // Made after the window's start, so only warnings from the announcement below are counted.
        const OwnWarnings warnings;
        // Announces three projects with n2 as the first to open, and the problem text goes into
        // the balloon as a second line.
        notifier->announceNewProjects(3, ids[1], {}, u"Не получено лент: 1 из 2"_s);
        QTRY_COMPARE(balloons.size(), 1);
        QCOMPARE(warnings.count() > 0, warned);
        QCOMPARE(balloons[0][0].toString(), u"Загружено 3 новых проекта.\nНе получено лент: 1 из 2"_s);
        QCOMPARE(window->tray()->balloonKind(), ui::Tray::Balloon::NewProjects);
        // The service recorded nothing: a refusing service stores no notification, and in the
        // other cases none was asked for.
        QCOMPARE(m_service.shown.size(), 0);

        // A click on the balloon brings the window up at the first new project.
        window->browser()->recentList()->open(m_fixture.db(), m_fixture.now); // as the refresh after the run
        // Emitted as the tray icon would emit it when the balloon is clicked.
        emit window->tray()->icon()->messageClicked();
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(m_fixture.currentGuid(window->browser()->recentGrid()), u"n2"_s);
    }
};

// The bus is made first so its address is in the environment when QApplication connects, and it is
// destroyed last, after the application has let go of its connections.
int main(int argc, char** argv)
{
    PrivateBus bus; // before the application: Qt reads the bus address once
    g_bus = &bus;
    QApplication app(argc, argv);
    // Fixes text and widget sizes at 96 dpi, whatever the screen reports.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestNotifications test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notifications.moc"
