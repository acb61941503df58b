#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

class QTimer;

namespace kestrova::ui {

/// Auto-update: whether it is on, its period, the time the countdown runs from and the timer that
/// ticks once a second while it counts down. The ribbon's toggle, the status bar, the tray and the
/// settings dialog follow its signals; none of them keeps a state of its own.
///
/// "On" is what the user chose (the toggle, "Active"); counting is whether the timer runs. They
/// differ while a run goes (the countdown waits for its end) and after a run, which starts the
/// countdown whatever the toggle says. Writing the settings file is the callers' part. Window
/// thread only.
class AutoUpdate : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultPeriod = 5;
    static constexpr int kTickMilliseconds = 1000;

    /// `clock` gives the time of the countdown; unset: QDateTime::currentDateTime.
    explicit AutoUpdate(std::function<QDateTime()> clock = {}, QObject* parent = nullptr);

    bool isOn() const { return m_on; }
    /// Switches auto-update on (the countdown starts from now) or off (it stops). Applied even
    /// when the state doesn't change, so that whoever follows it shows it.
    void setOn(bool on);

    /// The period in minutes; read on every tick, so a new one counts at once.
    int period() const { return m_period; }
    void setPeriod(int minutes);

    bool isCounting() const;
    /// Starts or stops the countdown without touching the on/off state (a run, a run's end).
    void setCounting(bool counting);

    /// The time the countdown runs from: the last run's end, or when auto-update was switched on.
    QDateTime lastUpdate() const { return m_lastUpdate; }
    /// The countdown runs from now.
    void restartCountdown();
    /// The countdown runs from `moment`: the end of the last run, kept across a restart.
    void setLastUpdate(const QDateTime& moment) { m_lastUpdate = moment; }
    /// Whether a run is due: auto-update is on and a period has passed since the countdown's start.
    bool isDue() const;
    /// Whether the last run found no network (every feed failed for want of a connection): a
    /// run is due as soon as the network is back.
    void setLastRunOffline(bool offline) { m_lastRunOffline = offline; }
    /// Follows the system's network state (QNetworkInformation, where the system tells it):
    /// when the network comes back, networkBack() decides.
    void watchNetwork();
    /// When the countdown next starts a run; invalid while it doesn't count.
    QDateTime nextUpdate() const;
    QDateTime now() const { return m_clock(); }

public slots:
    /// One tick of the countdown (the timer's, or a test's): tells the time left, then that a run
    /// is due when less than a second is. A tick that comes while the handlers of the last one
    /// still run (a message box's own loop) is dropped.
    void tick();
    /// The network is back (or the machine woke with it): runDue when auto-update is on and a
    /// run fell due meanwhile, or the last one found no network.
    void networkBack();

signals:
    /// setOn was called: the toggle and the dialog's check box show `on`.
    void switched(bool on);
    void periodChanged(int minutes);
    /// The countdown started or stopped; `next` is invalid when it stopped.
    void nextUpdateChanged(const QDateTime& next);
    /// The time left on a tick, fractions of a second included, and when the run is due.
    void countdownChanged(qint64 remainingMs, const QDateTime& due);
    /// The countdown has run out: a run should start.
    void runDue();

private:
    std::function<QDateTime()> m_clock;
    QTimer* m_timer;
    QDateTime m_lastUpdate;
    int m_period = kDefaultPeriod;
    bool m_on = false;
    bool m_inTick = false;
    bool m_lastRunOffline = false;
};

} // namespace kestrova::ui
