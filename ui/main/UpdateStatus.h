#pragma once

#include <QLabel>

namespace kestrova::ui {

/// The status bar's panel of auto-update and runs: "Автообновление: отключено", the countdown
/// ("Автообновление: 0:04:59"), "Автообновление: идет обновление" when a run starts, and the run's
/// progress ("Обновление: 3 из 12") for as long as nothing else is written there.
class UpdateStatus : public QLabel
{
    Q_OBJECT

public:
    static const QString kOff;
    static const QString kRunning;
    static const QString kCountdownPrefix;
    /// The status while a run goes: the subscription in flight and their number.
    static const QString kProgress;

    explicit UpdateStatus(QWidget* parent = nullptr);

    void showOff();
    /// The time left, as "H:MM:SS", fractions of a second dropped, nothing below zero.
    void showCountdown(qint64 remainingMs);
    /// A run has started: the panel follows its progress from now.
    void showRunStarted();
    /// The progress of the run, unless something else was written since it started.
    void showProgress(const QString& progress);
    /// The run has ended: its start's text again, until the next tick.
    void showRunEnded();

private:
    void showText(const QString& text);

    /// The panel shows the run (its start, its progress) rather than the countdown or "off".
    bool m_showsRun = false;
};

} // namespace kestrova::ui
