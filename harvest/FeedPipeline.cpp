/*
 * Runs a feed run's requests, receiving and parsing side by side. send keeps at most one request
 * in flight in m_next. receive takes that request's answer and sends the next due feed's request,
 * and take turns the fetch result into validators, an error or a parse future. Bodies are parsed
 * on a one-thread pool. With a patience set, a feed still unanswered is kept in m_late with its
 * pending fetch until receiveLate takes it. receive expects due indexes in increasing order, since
 * m_next must hold the request of the feed it is given.
 */
#include "harvest/FeedPipeline.h"

#include "harvest/FeedFetcher.h"
#include "harvest/PendingFetch.h"
#include "harvest/RunPlan.h"

#include <QEventLoop>
#include <QRunnable>
#include <QTimeZone>
#include <QTimer>

namespace kestrova::harvest {

namespace {

/// How often a wait for an answer looks whether it has begun.
constexpr int kLookEveryMs = 5;

} // namespace

FeedPipeline::FeedPipeline(const RunPlan& plan, FeedFetcher& fetcher, const std::atomic_bool& stop,
                           int patienceMs)
    : m_plan(plan)
    , m_fetcher(fetcher)
    , m_stop(stop)
    , m_patienceMs(patienceMs)
{
    // One thread, so bodies are parsed one after another in the order they were received.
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
    // A stop leaves every later feed unsent.
    if (!m_next && index < feeds.size() && !m_stop)
        m_next = m_fetcher.start(feeds[index].address, feeds[index].headers);
}

std::future<ParsedFeed> FeedPipeline::parse(QByteArray body)
{
    // The task is shared so the runnable can hold it; the future yields the parse's result, or
    // rethrows what parseFeed threw.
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
    std::unique_ptr<PendingFetch> current = std::move(m_next);
    // With patience 0 the wait is skipped and take blocks on the answer. A stop makes
    // waitForAnswer return true, so no feed is set aside after a stop.
    if (m_patienceMs > 0 && !waitForAnswer(*current)) {
        feed.late = true;
        // The set-aside entry keeps its own copy of the report and the fetch still in flight;
        // m_next is now empty, so the next request can go out at once.
        m_late.push_back({index, ReceivedFeed{feed.report, {}, {}, {}}, std::move(current)});
        send(index + 1);
        return feed;
    }
    FetchResult fetched = m_fetcher.take(*current, [&] { send(index + 1); });
    // Does nothing when the callback already sent the next request, since m_next is then set.
    send(index + 1);
    take(feed, planned, std::move(fetched));
    return feed;
}

bool FeedPipeline::waitForAnswer(const PendingFetch& fetch) const
{
    if (fetch.answered())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setInterval(kLookEveryMs);
    const auto check = [&] {
        // With patienceMs 2000 the loop quits on the first look at or past 2000 ms, about 5 ms
        // late at most.
        if (fetch.answered() || m_stop || fetch.elapsedMs() >= m_patienceMs)
            loop.quit();
    };
    // The answer wakes the wait at once; the timer only looks at the patience and a stop.
    fetch.onAnswer(&loop, check);
    QObject::connect(&look, &QTimer::timeout, &loop, check);
    look.start();
    loop.exec();
    return fetch.answered() || m_stop;
}

QStringList FeedPipeline::lateFeeds() const
{
    QStringList names;
    for (const LateFeed& late : m_late)
        names << late.feed.report.name;
    return names;
}

std::optional<ReceivedFeed> FeedPipeline::receiveLate()
{
    if (m_late.empty())
        return std::nullopt;
    LateFeed late = std::move(m_late.front());
    m_late.pop_front();
    ReceivedFeed& feed = late.feed;
    take(feed, m_plan.feeds()[late.index], m_fetcher.take(*late.fetch));
    return std::move(feed);
}

void FeedPipeline::take(ReceivedFeed& feed, const PlannedFeed& planned, FetchResult fetched)
{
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
            // A retry time already past sets no wait; a later one is capped at kLongestWaitSeconds
            // from now.
            if (fetched.retryAfter > now)
                feed.report.waitUntil =
                    std::min(fetched.retryAfter, now.addSecs(RunPlan::kLongestWaitSeconds));
        }
    }
    // Recorded on every outcome, a not-modified answer included.
    feed.report.httpStatus = fetched.httpStatus;
}

} // namespace kestrova::harvest
