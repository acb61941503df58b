#pragma once

#include "harvest/ParsedFeed.h"
#include "harvest/ProjectWriter.h"
#include "harvest/RunTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>

namespace kestrova::harvest {

class SharedState;

/// The store and record steps of a run, on its own connection: a feed's items into projects
/// (those the saved filter takes, as it is at each item) and how the feed fared into its health.
///
/// Several feeds share a transaction: a commit rewrites every index page its feeds touched, so a
/// run committed every half second writes half the bytes of one committed feed by feed. A feed is
/// told (through `tell`) once its transaction has committed, so nothing is reported that a lost
/// transaction takes back. Every method throws store::StoreError on a database error, which ends
/// the run; what was written before it stays unless the engine rolled the transaction back.
class FeedStorage
{
public:
    using Tell = std::function<void(const FeedReport&)>;

    /// `fingerprint` is what the validators of the feeds read are recorded with
    /// (RunPlan::fingerprint). `state` and `stop` must outlive it.
    FeedStorage(const QSqlDatabase& db, QString fingerprint, SharedState& state, const std::atomic_bool& stop,
                Tell tell);

    /// Before a feed's steps: the summary as it stands, which a lost transaction returns to.
    void beginFeed(const RunSummary& summary);
    /// A feed read at `now`: its items and its health, counted in `report` and `summary` (the
    /// feed as read, too). A feed that a stop request cut short keeps no validators: all of it is
    /// asked for next time.
    void storeFeed(const ParsedFeed& feed, const QByteArray& etag, const QByteArray& lastModified,
                   const QDateTime& now, FeedReport& report, RunSummary& summary);
    /// A feed found unchanged at `now` (an answer 304): it counts as read, with these validators.
    void recordUnchanged(const FeedReport& report, const QByteArray& etag, const QByteArray& lastModified,
                         const QDateTime& now);
    /// A feed that could not be had: one more failed run, and the pause the exchange asked for.
    void recordFailure(const FeedReport& report);
    /// The feed's steps are done and `report` is whole: it is told when its transaction has
    /// committed, which happens now when the transaction is due.
    void endFeed(const FeedReport& report, RunSummary& summary);
    /// Commits what is written and tells its feeds: before the news of a run, and at its end.
    void commit(RunSummary& summary);
    /// After a database error in the steps of `report`'s feed: the feeds of the transaction are
    /// told as kept, or, when the engine rolled the transaction back (a full disk), as not read,
    /// and the summary goes back to what it was before them. The failing feed is left to the
    /// caller. Never throws.
    void endAfterError(RunSummary& summary) noexcept;

private:
    /// The feed's items into the open transaction; false when a stop request cut it short.
    bool storeItems(const ParsedFeed& feed, FeedReport& report, RunSummary& summary);
    /// One item that passed the filter.
    void storeItem(const FeedItem& item, FeedReport& report, RunSummary& summary);
    /// Opens the shared transaction unless it is open.
    void join();
    /// After a failed statement or commit: keeps what the transaction wrote, if the engine still
    /// allows it. Remembers whether it was lost.
    void settleAfterError() noexcept;
    /// What a feed whose writes were lost counted: nothing read.
    static void forget(FeedReport& report);
    /// Tells the feeds waiting for the commit; after a lost transaction, as not read.
    void tellWaiting(RunSummary& summary, bool lost);

    /// How long a transaction stays open before the feed that ends it commits it.
    static constexpr int kCommitEveryMs = 500;

    QSqlDatabase m_db;
    QString m_fingerprint;
    SharedState& m_state;
    const std::atomic_bool& m_stop;
    Tell m_tell;
    ProjectWriter m_writer;
    QElapsedTimer m_open;        ///< since the transaction began; invalid while none is open
    RunSummary m_beforeOpen;     ///< the summary before the transaction's first feed
    QList<FeedReport> m_waiting; ///< feeds written in the open transaction, in order
    bool m_lost = false;         ///< the last error's transaction was rolled back by the engine
};

} // namespace kestrova::harvest
