#pragma once

#include "harvest/ParsedFeed.h"
#include "harvest/RunTypes.h"

#include <QByteArray>

#include <future>

namespace kestrova::harvest {

/// A feed on its way from the network to the database: received (or failed, or left alone), its
/// body being parsed on the run's helper thread while the feed before it is stored.
struct ReceivedFeed
{
    FeedReport report;
    std::future<ParsedFeed> parsed; ///< invalid when the fetch failed or found the feed unchanged
    QByteArray etag;                ///< the validators to keep once it is read
    QByteArray lastModified;
    /// Its answer had not begun within the run's patience: it is taken after the other feeds
    /// (FeedPipeline::receiveLate), so that one slow section holds none of them up.
    bool late = false;
};

} // namespace kestrova::harvest
