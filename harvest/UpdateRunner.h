#pragma once

#include "harvest/RunTypes.h"
#include "settings/Settings.h"

#include <QObject>
#include <QThread>

#include <atomic>

namespace kestrova::harvest {

class SharedState;
class UpdateRun;

/// Runs update runs on a thread of their own. Owns that thread, which lives as long as this
/// object, and the worker on it (UpdateRun, with the run's network manager and cookies); a run
/// is one job on it, and a start while a run is in progress does nothing. Lives on the thread
/// that created it (the window thread): the worker's reports are raised again here as they
/// arrive, in the order the run raised them.
class UpdateRunner : public QObject
{
    Q_OBJECT

public:
    /// `state` must outlive this object.
    explicit UpdateRunner(SharedState* state, QObject* parent = nullptr);
    /// Asks a run in progress to stop at its next feed or item and waits for the thread.
    ~UpdateRunner() override;

    /// Starts a run; false (and nothing happens) while one is in progress.
    bool start(const RunConfig& config);
    bool isRunning() const { return m_running; }

    /// Asks the run in progress to stop at its next feed or item. Safe in a signal handler.
    void requestStop();
    /// Stops the run in progress, if any, and waits for the thread to end (shutdown).
    void stopAndWait();

signals:
    /// A subscription's feed is asked for: `report` holds its name, index and the run's total.
    void feedStarted(const kestrova::harvest::FeedReport& report);
    void feedFinished(const kestrova::harvest::FeedReport& report);
    /// Every feed is in but the slow ones (their names in `waitingFor`): see UpdateRun::newsSoFar.
    void newsSoFar(const kestrova::harvest::RunSummary& soFar, const QStringList& waitingFor);
    /// The daily version check stored a notice: the new-version dialog takes its texts.
    void versionNoticeStored(const kestrova::settings::VersionNotice& notice);
    /// The run ended, normally or by an error: the remaining end-of-run duties follow
    /// (the timer and the update button enabled, the time of the last update, the balloon).
    void runFinished(const kestrova::harvest::RunSummary& summary);

private:
    QThread m_thread;
    UpdateRun* m_worker = nullptr; // lives on m_thread, deleted when it ends
    std::atomic_bool m_stop = false;
    bool m_running = false;
};

} // namespace kestrova::harvest
