#include "harvest/UpdateRunner.h"

#include "harvest/UpdateRun.h"

namespace kestrova::harvest {

UpdateRunner::UpdateRunner(SharedState* state, QObject* parent)
    : QObject(parent)
    , m_worker(new UpdateRun(state, &m_stop))
{
    qRegisterMetaType<FeedReport>();
    qRegisterMetaType<RunSummary>();
    qRegisterMetaType<settings::VersionNotice>();

    m_thread.setObjectName(QStringLiteral("updateThread"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Queued: the worker raises its reports on the run's thread, this object lives on the window
    // thread. They reach the listeners in the order the run raised them.
    connect(m_worker, &UpdateRun::feedStarted, this, &UpdateRunner::feedStarted);
    connect(m_worker, &UpdateRun::feedFinished, this, &UpdateRunner::feedFinished);
    connect(m_worker, &UpdateRun::newsSoFar, this, &UpdateRunner::newsSoFar);
    connect(m_worker, &UpdateRun::versionNoticeStored, this, &UpdateRunner::versionNoticeStored);
    connect(m_worker, &UpdateRun::runFinished, this, [this](const RunSummary& summary) {
        m_running = false; // a listener may start the next run
        emit runFinished(summary);
    });
    m_thread.start();
}

UpdateRunner::~UpdateRunner()
{
    stopAndWait();
}

bool UpdateRunner::start(const RunConfig& config)
{
    if (m_running || !m_thread.isRunning())
        return false;
    m_running = true;
    m_stop = false;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, config] { worker->run(config); }, Qt::QueuedConnection);
    return true;
}

void UpdateRunner::requestStop()
{
    m_stop = true;
}

void UpdateRunner::stopAndWait()
{
    if (!m_thread.isRunning())
        return;
    requestStop();
    m_thread.quit();
    m_thread.wait();
}

} // namespace kestrova::harvest
