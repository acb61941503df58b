#pragma once

#include "harvest/RunTypes.h"
#include "harvest/SharedState.h"
#include "settings/Settings.h"

#include <atomic>
#include <functional>

class QNetworkAccessManager;

namespace kestrova::harvest {

/// What a run reports while it goes, called on the run's thread in this order.
struct RunCallbacks
{
    /// A subscription's turn has come (its name, index and total filled in): its feed is in flight.
    std::function<void(const FeedReport&)> feedStarted;
    std::function<void(const FeedReport&)> feedFinished;
    std::function<void(const settings::VersionNotice&)> versionNoticeStored;
};

/// One update run on the calling thread: the subscriptions' feeds into the database, then the
/// daily version check. `network` is the run thread's manager (its cookies are kept between
/// runs). Checks `stop` between feeds and items. Never throws: an error that ends the run early
/// is in the summary.
RunSummary runUpdate(const RunConfig& config, SharedState& state, QNetworkAccessManager& network,
                     const std::atomic_bool& stop, const RunCallbacks& callbacks);

} // namespace kestrova::harvest
