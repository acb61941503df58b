/*
 * Counts down to the next auto-update run: a one-second timer calls tick, which measures from the
 * injected clock to m_lastUpdate plus the period and emits runDue once less than a second is left.
 * setOn stores the user's choice and starts or stops the timer; setCounting starts or stops it
 * alone; restartCountdown moves the countdown's start to now. Where the system reports
 * reachability, the network coming back can emit runDue early through networkBack.
 */
#include "ui/AutoUpdate.h"

#include <QNetworkInformation>
#include <QScopedValueRollback>
#include <QTimer>

namespace kestrova::ui {

AutoUpdate::AutoUpdate(std::function<QDateTime()> clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); })
    , m_timer(new QTimer(this))
    , m_lastUpdate(m_clock())
{
    m_timer->setObjectName(QStringLiteral("autoUpdateTimer"));
    m_timer->setInterval(kTickMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &AutoUpdate::tick);
}

void AutoUpdate::setOn(bool on)
{
    m_on = on;
    emit switched(on);
    setCounting(on);
    if (on)
        restartCountdown();
}

void AutoUpdate::setPeriod(int minutes)
{
    if (minutes == m_period)
        return;
    m_period = minutes;
    emit periodChanged(minutes);
}

bool AutoUpdate::isCounting() const
{
    return m_timer->isActive();
}

void AutoUpdate::setCounting(bool counting)
{
    if (!counting)
        m_timer->stop();
    else if (!m_timer->isActive())
        m_timer->start();
    emit nextUpdateChanged(nextUpdate());
}

void AutoUpdate::restartCountdown()
{
    m_lastUpdate = m_clock();
}

QDateTime AutoUpdate::nextUpdate() const
{
    // Example: start 12:00:00, period 5 gives 12:05:00; multiplying as qint64 keeps large periods
    // from overflowing int.
    return isCounting() ? m_lastUpdate.addSecs(qint64(m_period) * 60) : QDateTime();
}

bool AutoUpdate::isDue() const
{
    // Unlike nextUpdate, this ignores whether the timer runs: only the on state and the elapsed
    // period count.
    return m_on && m_lastUpdate.addSecs(qint64(m_period) * 60) <= m_clock();
}

void AutoUpdate::watchNetwork()
{
    // A backend is loaded only when no instance exists yet; an already loaded one is reused.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return; // the system tells nothing: the countdown alone decides
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                if (reachability == QNetworkInformation::Reachability::Online)
                    networkBack();
            });
}

void AutoUpdate::networkBack()
{
    // A run that found no network is retried on reconnection even before its period has passed.
    if (m_on && (m_lastRunOffline || isDue()))
        emit runDue();
}

void AutoUpdate::tick()
{
    if (m_inTick)
        return;
    // The rollback clears the flag however tick leaves, so a tick arriving from a handler's nested
    // event loop returns at once.
    const QScopedValueRollback inTick(m_inTick, true);
    const QDateTime due = m_lastUpdate.addSecs(qint64(m_period) * 60);
    const qint64 remaining = m_clock().msecsTo(due);
    emit countdownChanged(remaining, due);
    // Example: due 12:05:00, clock 12:04:59.400 gives 600 ms, so runDue fires; once overdue,
    // remaining is negative and runDue repeats on each tick while the timer runs.
    if (remaining < 1000)
        emit runDue();
}

} // namespace kestrova::ui
