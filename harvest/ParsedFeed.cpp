/*
 * Turns the read document's items into FeedItems one by one. An item whose conversion throws
 * HarvestError becomes nullopt in its place, so order and count match the document and storage can
 * count it as skipped.
 */
#include "harvest/ParsedFeed.h"

#include "harvest/FeedReader.h"
#include "harvest/HarvestError.h"
#include "base/Logging.h"

namespace kestrova::harvest {

ParsedFeed parseFeed(const QByteArray& body)
{
    const FeedDocument document = readFeed(body);
    ParsedFeed parsed;
    parsed.wellFormed = document.wellFormed;
    parsed.error = document.error;
    parsed.items.reserve(document.items.size());
    for (const RawFeedItem& raw : document.items) {
        try {
            parsed.items.append(makeFeedItem(raw));
        } catch (const HarvestError& error) {
            qCWarning(log) << "item skipped:" << error.message();
            parsed.items.append(std::nullopt);
        }
    }
    return parsed;
}

} // namespace kestrova::harvest
