#include "harvest/FeedPipeline.h"

#include "harvest/FeedFetcher.h"
#include "harvest/PendingFetch.h"
#include "harvest/RunPlan.h"

#include <QRunnable>
#include <QTimeZone>

namespace kestrova::harvest {

FeedPipeline::FeedPipeline(const RunPlan& plan, FeedFetcher& fetcher, const std::atomic_bool& stop)
    : m_plan(plan)
    , m_fetcher(fetcher)
    , m_stop(stop)
{
    m_parser.setMaxThreadCount(1);
}

FeedPipeline::~FeedPipeline()
{
    m_parser.waitForDone();
}

void FeedPipeline::send(qsizetype index)
{
    const QList<PlannedFeed>& feeds = m_plan.feeds();
    while (index < feeds.size() && !feeds[index].isDue())
        ++index; // not asked for
    if (!m_next && index < feeds.size() && !m_stop)
        m_next = m_fetcher.start(feeds[index].address, feeds[index].headers);
}

std::future<ParsedFeed> FeedPipeline::parse(QByteArray body)
{
    auto job = std::make_shared<std::packaged_task<ParsedFeed()>>(
        [body = std::move(body)] { return parseFeed(body); });
    std::future<ParsedFeed> parsed = job->get_future();
    m_parser.start(QRunnable::create([job] { (*job)(); }));
    return parsed;
}

ReceivedFeed FeedPipeline::receive(qsizetype index, FeedReport report)
{
    const PlannedFeed& planned = m_plan.feeds()[index];
    ReceivedFeed feed{std::move(report), {}, {}, {}};
    if (!planned.isDue()) {
        feed.report.deferred = true;
        feed.report.waitUntil = planned.waitUntil;
        return feed;
    }
    const std::unique_ptr<PendingFetch> current = std::move(m_next);
    FetchResult fetched = m_fetcher.take(*current, [&] { send(index + 1); });
    send(index + 1);
    if (fetched.notModified) {
        // The validators sent stay unless the answer gave new ones.
        feed.report.notModified = true;
        feed.etag = fetched.etag.isEmpty() ? planned.etag : fetched.etag;
        feed.lastModified = fetched.lastModified.isEmpty() ? planned.lastModified : fetched.lastModified;
    } else if (fetched.ok()) {
        feed.etag = fetched.etag;
        feed.lastModified = fetched.lastModified;
        feed.parsed = parse(std::move(fetched.body));
    } else {
        feed.report.error = fetched.error;
        feed.report.errorKind = fetched.errorKind;
        if (fetched.retryAfter.isValid()) {
            // Whole seconds, as the health keeps it.
            const QDateTime now =
                QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());
            if (fetched.retryAfter > now)
                feed.report.waitUntil =
                    std::min(fetched.retryAfter, now.addSecs(RunPlan::kLongestWaitSeconds));
        }
    }
    feed.report.httpStatus = fetched.httpStatus;
    return feed;
}

} // namespace kestrova::harvest
