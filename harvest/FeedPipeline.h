#pragma once

#include "harvest/ReceivedFeed.h"

#include <QThreadPool>

#include <atomic>
#include <memory>

namespace kestrova::harvest {

class FeedFetcher;
class PendingFetch;
class RunPlan;

/// The send and receive steps of a run, overlapped: the next due feed is asked for as soon as the
/// current answer's headers are in (so its request carries every cookie set so far), and the
/// current body is parsed on a helper thread while the run stores the feed before it. Lives on
/// the run's thread for one run.
class FeedPipeline
{
public:
    /// `plan`, `fetcher` and `stop` must outlive it.
    FeedPipeline(const RunPlan& plan, FeedFetcher& fetcher, const std::atomic_bool& stop);
    /// Waits for a parse in progress when the run ends early.
    ~FeedPipeline();

    /// Sends the first due feed's request.
    void start() { send(0); }

    /// The plan's feed `index`, as `report` begins it: left alone when it waits for a pause,
    /// else received (its request sent by start() or by the feed before it) with its body on its
    /// way through the parser. Sends the next due feed's request meanwhile.
    ReceivedFeed receive(qsizetype index, FeedReport report);

private:
    /// Sends the request of the first due feed from `index` on, unless one is in flight or a stop
    /// was requested.
    void send(qsizetype index);
    /// Starts parsing a received body on the helper thread.
    std::future<ParsedFeed> parse(QByteArray body);

    const RunPlan& m_plan;
    FeedFetcher& m_fetcher;
    const std::atomic_bool& m_stop;
    std::unique_ptr<PendingFetch> m_next; // the request in flight
    QThreadPool m_parser;
};

} // namespace kestrova::harvest
