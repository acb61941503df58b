#pragma once

#include "harvest/ReceivedFeed.h"

#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>

namespace kestrova::harvest {

class FeedFetcher;
class PendingFetch;
class RunPlan;
struct FetchResult;
struct PlannedFeed;

/// The send and receive steps of a run, overlapped: the next due feed is asked for as soon as the
/// current answer's headers are in (so its request carries every cookie set so far), and the
/// current body is parsed on a helper thread while the run stores the feed before it. Lives on
/// the run's thread for one run.
///
/// A feed whose answer has not begun within the patience given is set aside, its request still
/// in flight, and the next one is asked for: one slow section holds up no other. The feeds set
/// aside are taken at the end (receiveLate), each within its own timeout.
class FeedPipeline
{
public:
    /// `plan`, `fetcher` and `stop` must outlive it. `patienceMs` 0: no feed is set aside.
    FeedPipeline(const RunPlan& plan, FeedFetcher& fetcher, const std::atomic_bool& stop, int patienceMs = 0);
    /// Waits for a parse in progress when the run ends early.
    ~FeedPipeline();

    /// Sends the first due feed's request.
    void start() { send(0); }

    /// The plan's feed `index`, as `report` begins it: left alone when it waits for a pause,
    /// else received (its request sent by start() or by the feed before it) with its body on its
    /// way through the parser. Sends the next due feed's request meanwhile.
    /// A feed whose answer has not begun within the patience comes back `late`, its report
    /// kept for receiveLate.
    ReceivedFeed receive(qsizetype index, FeedReport report);

    /// The names of the feeds set aside so far, in subscription order.
    QStringList lateFeeds() const;
    /// The first feed set aside, received (waiting for its answer), or none when none is left.
    std::optional<ReceivedFeed> receiveLate();

private:
    /// Sends the request of the first due feed from `index` on, unless one is in flight or a stop
    /// was requested.
    void send(qsizetype index);
    /// `feed` as `fetched` brought it: unchanged, its body on its way through the parser, or failed.
    void take(ReceivedFeed& feed, const PlannedFeed& planned, FetchResult fetched);
    /// Runs the event loop until `fetch` is answered or has been under way for the patience.
    bool waitForAnswer(const PendingFetch& fetch) const;
    /// Starts parsing a received body on the helper thread.
    std::future<ParsedFeed> parse(QByteArray body);

    const RunPlan& m_plan;
    FeedFetcher& m_fetcher;
    const std::atomic_bool& m_stop;
    std::unique_ptr<PendingFetch> m_next; // the request in flight
    int m_patienceMs;
    struct LateFeed
    {
        qsizetype index;
        ReceivedFeed feed;
        std::unique_ptr<PendingFetch> fetch;
    };
    std::deque<LateFeed> m_late; // in subscription order
    QThreadPool m_parser;
};

} // namespace kestrova::harvest
