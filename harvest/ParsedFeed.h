#pragma once

#include "harvest/FeedItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kestrova::harvest {

/// A feed read and its items turned into FeedItems (nullopt: an item that can't be read).
struct ParsedFeed
{
    bool wellFormed = false;
    QString error;
    QList<std::optional<FeedItem>> items;
};

/// Reads a feed's body (readFeed) and makes its items (makeFeedItem). Runs on a helper thread
/// of the run.
ParsedFeed parseFeed(const QByteArray& body);

} // namespace kestrova::harvest
