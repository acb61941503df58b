#pragma once

#include "harvest/ParsedFeed.h"
#include "harvest/ProjectWriter.h"
#include "harvest/RunTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <atomic>

namespace kestrova::harvest {

class SharedState;

/// The store and record steps of a run, on its own connection: a feed's items into projects
/// (those the saved filter takes, as it is at each item) and how the feed fared into its health.
/// Every method throws store::StoreError on a database error, which ends the run; what was
/// written before it stays.
class FeedStorage
{
public:
    /// `fingerprint` is what the validators of the feeds read are recorded with
    /// (RunPlan::fingerprint). `state` and `stop` must outlive it.
    FeedStorage(const QSqlDatabase& db, QString fingerprint, SharedState& state,
                const std::atomic_bool& stop);

    /// A feed read at `now`: its items and its health in one transaction, counted in `report` and
    /// `summary` (the feed as read, too). A feed that a stop request cut short keeps no
    /// validators: all of it is asked for next time. On a database error that rolled the
    /// transaction back nothing of the feed is counted.
    void storeFeed(const ParsedFeed& feed, const QByteArray& etag, const QByteArray& lastModified,
                   const QDateTime& now, FeedReport& report, RunSummary& summary);
    /// A feed found unchanged at `now` (an answer 304): it counts as read, with these validators.
    void recordUnchanged(const FeedReport& report, const QByteArray& etag, const QByteArray& lastModified,
                         const QDateTime& now);
    /// A feed that could not be had: one more failed run, and the pause the exchange asked for.
    void recordFailure(const FeedReport& report);

private:
    /// The feed's items into the open transaction; false when a stop request cut it short.
    bool storeItems(const ParsedFeed& feed, FeedReport& report, RunSummary& summary);
    /// What a run had counted of new projects before a feed.
    struct Counted
    {
        int newProjects;
        qsizetype newProjectIds;
    };
    /// Takes back what a feed whose transaction was rolled back counted: nothing read, and the
    /// new projects as `before` it.
    static void forget(FeedReport& report, RunSummary& summary, const Counted& before);
    /// One item that passed the filter.
    void storeItem(const FeedItem& item, FeedReport& report, RunSummary& summary);

    QSqlDatabase m_db;
    QString m_fingerprint;
    SharedState& m_state;
    const std::atomic_bool& m_stop;
    ProjectWriter m_writer;
};

} // namespace kestrova::harvest
