/*
 * Writes the feeds of a run into one shared transaction and reports each feed only after that
 * transaction has committed. join() opens the transaction lazily, and the validity of m_open marks
 * it as open. endFeed queues the report in m_waiting and commits once the transaction has been
 * open 500 ms. m_beforeOpen holds the summary as it stood before the transaction's first feed. On
 * a StoreError, settleAfterError keeps what it can and sets m_lost when the engine rolled back, so
 * tellWaiting zeroes the waiting reports and restores that summary. Per feed the order is
 * beginFeed, then a store or record call, then endFeed.
 */
#include "harvest/FeedStorage.h"

#include "harvest/BudgetFilter.h"
#include "harvest/SharedState.h"
#include "store/FeedHealth.h"
#include "store/StoreError.h"

namespace kestrova::harvest {

FeedStorage::FeedStorage(const QSqlDatabase& db, QString fingerprint, SharedState& state,
                         const std::atomic_bool& stop, Tell tell)
    : m_db(db)
    , m_fingerprint(std::move(fingerprint))
    , m_state(state)
    , m_stop(stop)
    , m_tell(std::move(tell))
    , m_writer(db)
{}

void FeedStorage::beginFeed(const RunSummary& summary)
{
    // m_waiting is empty only when this feed will be the first of a new transaction, so later
    // feeds keep the first feed's snapshot.
    if (m_waiting.isEmpty())
        m_beforeOpen = summary;
}

void FeedStorage::join()
{
    // A second call inside the open transaction does nothing, so every feed up to the next commit
    // shares one begin.
    if (m_open.isValid())
        return;
    m_writer.begin();
    m_open.start();
}

void FeedStorage::storeFeed(const ParsedFeed& feed, const QByteArray& etag, const QByteArray& lastModified,
                            const QDateTime& now, FeedReport& report, RunSummary& summary)
{
    try {
        join();
        const bool complete = storeItems(feed, report, summary);
        // When a stop request cut the items short, empty validators are recorded, so the whole
        // feed is asked for next time.
        store::recordFeedRead(m_db, report.cat, report.subcat, now, complete ? etag : QByteArray(),
                              complete ? lastModified : QByteArray(), m_fingerprint);
    } catch (const store::StoreError&) {
        // What was written before the error stays, unless the engine rolled the transaction
        // back (a full disk): then none of it counts, as none of it is stored.
        settleAfterError();
        // A rolled-back feed counts nothing. Otherwise settleAfterError kept its writes, so it
        // counts as read before the error ends the run.
        if (m_lost)
            forget(report);
        else
            ++summary.feedsRead;
        throw;
    }
    ++summary.feedsRead;
}

void FeedStorage::recordUnchanged(const FeedReport& report, const QByteArray& etag,
                                  const QByteArray& lastModified, const QDateTime& now)
{
    try {
        join();
        store::recordFeedRead(m_db, report.cat, report.subcat, now, etag, lastModified, m_fingerprint);
    } catch (const store::StoreError&) {
        settleAfterError();
        throw;
    }
}

void FeedStorage::recordFailure(const FeedReport& report)
{
    try {
        join();
        store::recordFeedFailure(m_db, report.cat, report.subcat, report.error, report.waitUntil);
    } catch (const store::StoreError&) {
        settleAfterError();
        throw;
    }
}

void FeedStorage::endFeed(const FeedReport& report, RunSummary& summary)
{
    m_waiting.append(report);
    // m_open is invalid here after an error has settled the transaction, so this only tells the
    // waiting reports. For example, feeds ending at 120 ms and 380 ms wait, and one ending at 510
    // ms commits all three.
    if (!m_open.isValid() || m_open.elapsed() >= kCommitEveryMs)
        commit(summary);
}

void FeedStorage::commit(RunSummary& summary)
{
    if (m_open.isValid()) {
        try {
            m_writer.commit();
            // Invalidating makes the next join begin a new transaction.
            m_open.invalidate();
        } catch (const store::StoreError& error) {
            settleAfterError();
            if (m_lost) {
                if (!m_waiting.isEmpty()) {
                    // The Database kind keeps tellWaiting from counting this feed among the failed
                    // ones; it is only told as not read.
                    m_waiting.last().error = error.message();
                    m_waiting.last().errorKind = FailureKind::Database;
                }
                tellWaiting(summary, true);
                throw;
            }
        }
    }
    tellWaiting(summary, false);
}

void FeedStorage::endAfterError(RunSummary& summary) noexcept
{
    // m_lost comes from the last settleAfterError, so reports are zeroed only if that error's
    // transaction was rolled back.
    tellWaiting(summary, m_lost);
}

void FeedStorage::settleAfterError() noexcept
{
    // This is set on every error, so an earlier loss doesn't carry over.
    m_lost = !m_writer.commitAfterError();
    m_open.invalidate();
}

void FeedStorage::forget(FeedReport& report)
{
    report.fetched = false;
    report.items = report.skipped = report.accepted = 0;
    report.inserted = report.updated = report.unchanged = 0;
}

void FeedStorage::tellWaiting(RunSummary& summary, bool lost)
{
    if (lost) {
        // The summary as it was before the transaction's feeds; what they were apart from the
        // database (failed to be had, left alone) they stay.
        summary = m_beforeOpen;
        for (FeedReport& report : m_waiting) {
            forget(report);
            if (report.deferred)
                summary.deferredFeeds.append(report);
            else if (!report.error.isEmpty() && report.errorKind != FailureKind::Database) {
                ++summary.feedsFailed;
                summary.failedFeeds.append(report);
            }
        }
    }
    // m_waiting is empty before any callback runs, so the next beginFeed takes a fresh snapshot.
    const QList<FeedReport> told = std::exchange(m_waiting, {});
    for (const FeedReport& report : told)
        m_tell(report);
}

bool FeedStorage::storeItems(const ParsedFeed& feed, FeedReport& report, RunSummary& summary)
{
    for (const std::optional<FeedItem>& item : feed.items) {
        // Checked before each item, so a stop leaves the feed partly stored and returns false.
        if (m_stop) {
            summary.stopped = true;
            return false;
        }
        ++report.items;
        if (!item) {
            ++report.skipped; // a malformed item: nothing stored, the feed goes on
            continue;
        }
        // The filter is read per item, so a change made mid-feed applies to the items after it.
        if (!acceptItem(*item, m_state.savedFilter())) // the filter as it is now
            continue;
        ++report.accepted;
        storeItem(*item, report, summary);
    }
    return true;
}

void FeedStorage::storeItem(const FeedItem& item, FeedReport& report, RunSummary& summary)
{
    const ProjectWriter::Result stored = m_writer.store(item, summary.newProjects);
    switch (stored.stored) {
    case ProjectWriter::Stored::Inserted:
        ++report.inserted;
        summary.newProjectIds.append(stored.project);
        break;
    case ProjectWriter::Stored::Updated:
        ++report.updated;
        break;
    case ProjectWriter::Stored::Unchanged:
        ++report.unchanged;
        break;
    }
    // Categories are linked for every outcome, unchanged items included.
    m_writer.linkCategories(stored, item.categoryLine);
}

} // namespace kestrova::harvest
