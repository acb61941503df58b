/*
 * Announces a run's new projects, either as a desktop notification on the bus or as a tray
 * balloon. announceRun reads up to kNamedProjects headlines and passes them to
 * announceNewProjects. That falls back to the balloon without a connected bus; otherwise it asks
 * the service's capabilities once and then sends Notify. Only one call is under way at a time:
 * news arriving meanwhile waits in m_waiting, and onSent replays it after each answer or failure.
 * The id the service returns, kept in m_shownId, makes the next Notify replace the shown
 * notification and lets the action and close signals be matched to m_shownProject.
 */
#include "ui/main/Notifier.h"

#include "base/Logging.h"
#include "harvest/RunTypes.h"
#include "store/Connection.h"
#include "store/StoreError.h"
#include "ui/Plural.h"
#include "ui/main/Tray.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <utility>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

// The notification service's bus name, object path and interface, as the freedesktop notification
// standard names them.
const QString Notifier::kService = u"org.freedesktop.Notifications"_s;
const QString Notifier::kPath = u"/org/freedesktop/Notifications"_s;
const QString Notifier::kInterface = u"org.freedesktop.Notifications"_s;
const QString Notifier::kOpen = u"Открыть"_s;

namespace {

// The three Russian plural forms that pluralForm chooses from by count.
const QString kNewOne = u"%1 новый проект"_s;
const QString kNewFew = u"%1 новых проекта"_s;
const QString kNewMany = u"%1 новых проектов"_s;
const QString kLoaded = u"Загружено %1."_s;
const QString kWithBudget = u"%1 — %2"_s;
const QString kMore = u"…и ещё %1"_s;

const QString kAppName = u"Kestrova"_s;
/// The installed icon and desktop entry, by name.
const QString kAppIcon = u"kestrova"_s;
const QString kDesktopEntry = u"kestrova"_s;
/// "default" is a click on the notification itself.
const QString kDefaultAction = u"default"_s;
const QString kOpenAction = u"open"_s;
const QString kBodyMarkup = u"body-markup"_s;
/// A service that hasn't answered by then is taken as absent: the balloon is shown instead.
constexpr int kCallTimeoutMs = 5000;

/// The budget as the details panel shows it: none when the amount is 0 without a currency.
QString shownBudget(const QString& budget)
{
    const QString trimmed = budget.trimmed();
    // Only a bare "0" counts as no budget: " 0 " trims to "0" and gives an empty string, while
    // "500" stays "500".
    return trimmed == u"0" ? QString() : trimmed;
}

} // namespace

Notifier::Notifier(Tray* tray, std::optional<QDBusConnection> bus, QObject* parent)
    : QObject(parent)
    , m_tray(tray)
    , m_bus(std::move(bus))
{
    // Clicks on balloons of other kinds, such as Problems, open nothing.
    connect(m_tray, &Tray::balloonClicked, this, [this](Tray::Balloon kind) {
        if (kind == Tray::Balloon::NewProjects)
            emit openRequested(m_balloonProject);
    });
}

QDBusConnection& Notifier::bus()
{
    // The session bus is taken only on first use, so constructing the notifier never connects to
    // it.
    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    // The service's signals are subscribed to only once, and only on a connected bus; an
    // unconnected bus is tried again at the next use.
    if (!m_listening && m_bus->isConnected()) {
        m_listening = true;
        // QDBusConnection takes its slots by signature only.
        m_bus->connect(kService, kPath, kInterface, u"ActionInvoked"_s, this,
                       SLOT(onActionInvoked(uint, QString)));
        m_bus->connect(kService, kPath, kInterface, u"NotificationClosed"_s, this,
                       SLOT(onNotificationClosed(uint, uint)));
    }
    return *m_bus;
}

QString Notifier::summaryText(int count)
{
    // A count of 3 takes kNewFew and gives "3 новых проекта".
    return pluralForm(count, kNewOne, kNewFew, kNewMany).arg(count);
}

QString Notifier::balloonText(int count, const QString& problems)
{
    // A count of 5 gives "Загружено 5 новых проектов.", with any problems on the line below.
    QString text = kLoaded.arg(summaryText(count));
    if (!problems.isEmpty())
        text += u'\n' + problems;
    return text;
}

QString Notifier::bodyText(int count, const QList<store::ProjectHeadline>& named, const QString& problems)
{
    QStringList lines;
    // Capped at kNamedProjects lines even if the caller passes more headlines.
    for (const store::ProjectHeadline& project : named.mid(0, kNamedProjects)) {
        const QString budget = shownBudget(project.budget);
        // Titles may end with blanks (the exchange cut the budget off behind them): one blank only
        // before the dash.
        const QString title = project.title.trimmed();
        lines << (budget.isEmpty() ? title : kWithBudget.arg(title, budget));
    }
    // With 8 new projects and 5 named, "…и ещё 3" is added. With none named there is no such line,
    // and the summary alone carries the count.
    if (count > lines.size() && !lines.isEmpty())
        lines << kMore.arg(count - lines.size());
    if (!problems.isEmpty())
        lines << problems;
    return lines.join(u'\n');
}

void Notifier::announceRun(const harvest::RunSummary& summary, const QString& problems,
                           const store::Connection& connection)
{
    if (summary.newProjects > 0) {
        // The news goes out whatever the headlines; without them it says the count alone.
        QList<store::ProjectHeadline> named;
        // With the connection closed, or on a store error, the headlines stay empty and the body
        // names no project.
        if (connection.isOpen()) {
            try {
                named = store::readProjectHeadlines(connection.database(),
                                                    summary.newProjectIds.mid(0, kNamedProjects));
            } catch (const store::StoreError& error) {
                qCWarning(log) << "new projects' titles not read:" << error.message();
            }
        }
        // value(0, -1) gives -1 when no ids are known, so an open request then shows just the
        // window.
        announceNewProjects(summary.newProjects, summary.newProjectIds.value(0, -1), named, problems);
    } else if (!problems.isEmpty()) {
        m_tray->showBalloon(Tray::Balloon::Problems, problems);
    }
}

void Notifier::announceNewProjects(int count, qint64 project, const QList<store::ProjectHeadline>& named,
                                   const QString& problems)
{
    const Announcement news{count, project, named, problems};
    // bus() also connects lazily and subscribes, so this test covers the first use as well.
    if (!bus().isConnected()) {
        showBalloon(news);
        return;
    }
    // Only the latest waiting news is kept; an earlier one that hadn't gone out is replaced, since
    // it would only be replaced on screen anyway.
    if (m_sending) {
        m_waiting = news;
        return;
    }
    m_sending = true;
    // Capabilities are asked for only until known; they are forgotten after a failed Notify.
    if (!m_capabilities)
        askCapabilities(news);
    else
        sendNotification(news);
}

void Notifier::onSent()
{
    // m_sending is cleared before the replay, so the replayed news is sent rather than queued
    // again.
    m_sending = false;
    if (!m_waiting)
        return;
    // Emptying m_waiting first keeps the replay from picking itself up again.
    const Announcement news = *std::exchange(m_waiting, std::nullopt);
    announceNewProjects(news.count, news.project, news.named, news.problems);
}

void Notifier::askCapabilities(const Announcement& news)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, u"GetCapabilities"_s);
    // The watcher is owned by the notifier and deletes itself once finished.
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, news](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QStringList> reply = *done;
        // A call that exceeds kCallTimeoutMs also ends here as an error.
        if (reply.isError()) {
            // A desktop without the service is no fault: the balloon is its way, as without a bus.
            if (reply.error().type() == QDBusError::ServiceUnknown)
                qCInfo(log) << "no notification service, the tray balloon instead";
            else
                qCWarning(log) << "notification service not answering, the tray balloon instead:"
                               << reply.error().message();
            showBalloon(news);
            // The balloon ends this call too: news queued meanwhile goes out now.
            onSent();
            return;
        }
        m_capabilities = reply.value();
        sendNotification(news);
    });
}

void Notifier::sendNotification(const Announcement& news)
{
    QString body = bodyText(news.count, news.named, news.problems);
    // Where the body is markup, a title's "&" or "<" must stay text.
    if (m_capabilities && m_capabilities->contains(kBodyMarkup))
        body = body.toHtmlEscaped();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Notify"_s);
    // Notify's arguments in order are: app name, the id to replace (0 for a new one), icon,
    // summary, body, the actions as key and label pairs, the hints and the expiry. The default
    // click and "open" both carry the label kOpen, and -1 leaves the expiry to the server.
    call << kAppName << m_shownId << kAppIcon << summaryText(news.count) << body
         << QStringList{kDefaultAction, kOpen, kOpenAction, kOpen}
         << QVariantMap{{u"desktop-entry"_s, kDesktopEntry}} << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, news](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError()) {
            qCWarning(log) << "notification not shown, the tray balloon instead:" << reply.error().message();
            m_capabilities.reset(); // the service may be another one next time
            showBalloon(news);
            onSent();
            return;
        }
        // Kept so the next Notify replaces this notification, and so its actions can be
        // recognised.
        m_shownId = reply.value();
        m_shownProject = news.project;
        onSent();
    });
}

void Notifier::showBalloon(const Announcement& news)
{
    // Kept apart from m_shownProject, since a balloon and a notification may both be on screen.
    m_balloonProject = news.project;
    m_tray->showBalloon(Tray::Balloon::NewProjects, balloonText(news.count, news.problems));
}

void Notifier::onActionInvoked(uint id, const QString& action)
{
    // Other applications' notifications arrive on the same signal; id 0 is never ours, and any
    // other action key is ignored.
    if (id == 0 || id != m_shownId || (action != kDefaultAction && action != kOpenAction))
        return;
    emit openRequested(m_shownProject);
    // Its work is done: it doesn't stay on screen (or in the desktop's list) once acted on.
    bus().asyncCall(QDBusMessage::createMethodCall(kService, kPath, kInterface, u"CloseNotification"_s) << id,
                    kCallTimeoutMs);
    // After the close request the next news makes a new notification instead of replacing this
    // one.
    m_shownId = 0;
}

void Notifier::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    // Closing for any reason frees the id; a close of another notification changes nothing.
    if (id == m_shownId)
        m_shownId = 0;
}

} // namespace kestrova::ui
