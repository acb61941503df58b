#include "harvest/FeedStorage.h"

#include "harvest/BudgetFilter.h"
#include "harvest/SharedState.h"
#include "store/FeedHealth.h"
#include "store/StoreError.h"

namespace kestrova::harvest {

FeedStorage::FeedStorage(const QSqlDatabase& db, QString fingerprint, SharedState& state,
                         const std::atomic_bool& stop)
    : m_db(db)
    , m_fingerprint(std::move(fingerprint))
    , m_state(state)
    , m_stop(stop)
    , m_writer(db)
{}

void FeedStorage::storeFeed(const ParsedFeed& feed, const QByteArray& etag, const QByteArray& lastModified,
                            const QDateTime& now, FeedReport& report, RunSummary& summary)
{
    const Counted before{summary.newProjects, summary.newProjectIds.size()};
    try {
        const bool complete = storeItems(feed, report, summary);
        m_writer.begin();
        store::recordFeedRead(m_db, report.cat, report.subcat, now, complete ? etag : QByteArray(),
                              complete ? lastModified : QByteArray(), m_fingerprint);
        m_writer.commit();
    } catch (const store::StoreError&) {
        // What was written before the error stays, unless the engine rolled the feed's
        // transaction back (a full disk): then none of it counts, as none of it is stored.
        if (m_writer.commitAfterError())
            ++summary.feedsRead;
        else
            forget(report, summary, before);
        throw;
    }
    ++summary.feedsRead;
}

void FeedStorage::forget(FeedReport& report, RunSummary& summary, const Counted& before)
{
    report.fetched = false;
    report.items = report.skipped = report.accepted = 0;
    report.inserted = report.updated = report.unchanged = 0;
    summary.newProjects = before.newProjects;
    summary.newProjectIds.resize(before.newProjectIds);
}

void FeedStorage::recordUnchanged(const FeedReport& report, const QByteArray& etag,
                                  const QByteArray& lastModified, const QDateTime& now)
{
    store::recordFeedRead(m_db, report.cat, report.subcat, now, etag, lastModified, m_fingerprint);
}

void FeedStorage::recordFailure(const FeedReport& report)
{
    store::recordFeedFailure(m_db, report.cat, report.subcat, report.error, report.waitUntil);
}

bool FeedStorage::storeItems(const ParsedFeed& feed, FeedReport& report, RunSummary& summary)
{
    for (const std::optional<FeedItem>& item : feed.items) {
        if (m_stop) {
            summary.stopped = true;
            return false;
        }
        ++report.items;
        if (!item) {
            ++report.skipped; // a malformed item: nothing stored, the feed goes on
            continue;
        }
        if (!acceptItem(*item, m_state.savedFilter())) // the filter as it is now
            continue;
        ++report.accepted;
        m_writer.begin();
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
    m_writer.linkCategories(stored, item.categoryLine);
}

} // namespace kestrova::harvest
