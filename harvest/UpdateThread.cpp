/*
 * Runs update runs on a thread of their own. RunWorker is moved onto that thread and calls
 * runUpdate with the shared state, its own network manager and a stop flag owned by UpdateThread,
 * raising the run's callbacks again as signals. UpdateThread lives on the thread that created it
 * and passes those signals on through queued connections. It hands each run to the worker as a
 * queued call and tracks whether one is in progress. During a run, the stop flag is the only value
 * both threads touch; m_running is set by start and cleared only when runFinished comes back.
 */
#include "harvest/UpdateThread.h"

#include "harvest/UpdateRun.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>

namespace kestrova::harvest {

/// Lives on the update thread and owns what a run uses there.
class RunWorker : public QObject
{
    Q_OBJECT

public:
    RunWorker(SharedState* state, const std::atomic_bool* stop)
        : m_state(state)
        , m_stop(stop)
    {}

    void run(const RunConfig& config)
    {
        if (!m_network) // made on this thread, kept for the thread's life (its cookies too)
            m_network = new QNetworkAccessManager(this);
        // Each callback is called inside runUpdate on the update thread; the queued connections
        // below carry its signal to the listeners' thread.
        RunCallbacks callbacks;
        callbacks.feedStarted = [this](const FeedReport& report) {
            emit feedStarted(report);
        };
        callbacks.feedFinished = [this](const FeedReport& report) {
            emit feedFinished(report);
        };
        callbacks.versionNoticeStored = [this](const settings::VersionNotice& notice) {
            emit versionNoticeStored(notice);
        };
        RunSummary summary;
        try {
            summary = runUpdate(config, *m_state, *m_network, *m_stop, callbacks);
        } catch (...) { // runUpdate catches its own errors; nothing may leave the thread
            summary.error = QString::fromUtf8("Неизвестная ошибка");
            summary.errorKind = FailureKind::Other;
        }
        emit runFinished(summary); // always: the window re-enables its controls on it
    }

signals:
    void feedStarted(const kestrova::harvest::FeedReport& report);
    void feedFinished(const kestrova::harvest::FeedReport& report);
    void versionNoticeStored(const kestrova::settings::VersionNotice& notice);
    void runFinished(const kestrova::harvest::RunSummary& summary);

private:
    SharedState* m_state;
    const std::atomic_bool* m_stop;
    QNetworkAccessManager* m_network = nullptr;
};

UpdateThread::UpdateThread(SharedState* state, QObject* parent)
    : QObject(parent)
    , m_worker(new RunWorker(state, &m_stop))
{
    // Queued connections copy their arguments into events, which needs these types registered.
    qRegisterMetaType<FeedReport>();
    qRegisterMetaType<RunSummary>();
    qRegisterMetaType<settings::VersionNotice>();

    m_thread.setObjectName(QStringLiteral("updateThread"));
    m_worker->moveToThread(&m_thread);
    // The worker is deleted on its own thread, after that thread's event loop has ended.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Queued: the worker lives on the update thread, this object on the window thread.
    connect(m_worker, &RunWorker::feedStarted, this, &UpdateThread::feedStarted);
    connect(m_worker, &RunWorker::feedFinished, this, &UpdateThread::feedFinished);
    connect(m_worker, &RunWorker::versionNoticeStored, this, &UpdateThread::versionNoticeStored);
    // m_running is cleared before runFinished is raised again, so a handler of it may start the
    // next run.
    connect(m_worker, &RunWorker::runFinished, this, [this](const RunSummary& summary) {
        m_running = false;
        emit runFinished(summary);
    });
    m_thread.start();
}

UpdateThread::~UpdateThread()
{
    stopAndWait();
}

bool UpdateThread::start(const RunConfig& config)
{
    if (m_running || !m_thread.isRunning())
        return false;
    m_running = true;
    // Cleared so that a stop asked of the previous run doesn't end this one at once.
    m_stop = false;
    // The call waits in the worker thread's event loop; config is captured by value, so the
    // caller's copy need not outlive start.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, config] { worker->run(config); }, Qt::QueuedConnection);
    return true;
}

void UpdateThread::requestStop()
{
    m_stop = true;
}

void UpdateThread::stopAndWait()
{
    if (!m_thread.isRunning())
        return;
    requestStop();
    // The event loop ends only once a run in progress returns; the stop flag set just before makes
    // that sooner.
    m_thread.quit();
    m_thread.wait();
}

} // namespace kestrova::harvest

#include "UpdateThread.moc"
