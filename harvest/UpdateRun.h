#pragma once

#include "harvest/RunTypes.h"
#include "settings/Settings.h"

#include <QObject>

#include <atomic>

class QNetworkAccessManager;

namespace kestrova::harvest {

class FeedFetcher;
class FeedStorage;
class SharedState;
struct ReceivedFeed;

/// The update run's worker: lives on the run's thread (see UpdateRunner) and owns what a run uses
/// there, its network manager and cookies kept between runs. A run reads as its steps: plan
/// (RunPlan), send and receive (FeedPipeline), store and record (FeedStorage), then the daily
/// version check. Its signals are raised on the run's thread, in this order, and are its reports:
/// nothing else stands between them and whoever listens.
class UpdateRun : public QObject
{
    Q_OBJECT

public:
    /// `state` and `stop` must outlive it.
    UpdateRun(SharedState* state, const std::atomic_bool* stop);

    /// One run on this thread: the subscriptions' feeds into the database, then the daily version
    /// check. Checks the stop flag between feeds and items. Never throws: an error that ends the
    /// run early is in the summary, and runFinished always comes.
    void run(const RunConfig& config);

signals:
    /// A subscription's turn has come (its name, index and total filled in): its feed is in flight.
    void feedStarted(const kestrova::harvest::FeedReport& report);
    void feedFinished(const kestrova::harvest::FeedReport& report);
    /// Every feed is in but the slow ones, `waitingFor` (their names): what the run has stored so
    /// far is in `soFar`, to be shown and told now. The slow feeds follow, each reported as it
    /// comes; runFinished sums up the whole run as ever.
    void newsSoFar(const kestrova::harvest::RunSummary& soFar, const QStringList& waitingFor);
    void versionNoticeStored(const kestrova::settings::VersionNotice& notice);
    void runFinished(const kestrova::harvest::RunSummary& summary);

private:
    /// The run's steps; catches every error into the summary.
    RunSummary runSteps(const RunConfig& config);
    /// Plan, send, receive, store and record, feed by feed in subscription order. Throws on an
    /// error that ends the run.
    void harvest(const RunConfig& config, const QString& host, FeedFetcher& fetcher, int patienceMs,
                 RunSummary& summary);
    /// The last steps of a received feed (store, record); its report is told once its writes are
    /// committed. Throws store::StoreError on a database error, after reporting the feed with it.
    void finish(ReceivedFeed& feed, FeedStorage& storage, RunSummary& summary);
    /// Stores or records a feed, as it came; false when the stop request cut its request off.
    bool storeOrRecord(ReceivedFeed& feed, FeedStorage& storage, RunSummary& summary);

    /// How long a feed may keep its answer before the others go ahead of it.
    static constexpr int kPatienceMs = 5000;
    static constexpr int kShortestPatienceMs = 2000;

    SharedState* m_state;
    const std::atomic_bool* m_stop;
    QNetworkAccessManager* m_network = nullptr; // made on the run's thread at the first run
};

} // namespace kestrova::harvest
