#pragma once

#include "harvest/RawFeedItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kestrova::harvest {

/// A feed document after one pass over it.
struct FeedDocument
{
    bool wellFormed = false; ///< false: a failed feed, whatever was read before the fault
    QString error;           ///< why it failed
    QList<RawFeedItem> items;
};

/// Reads a feed from its bytes (the XML declaration's encoding is honoured, windows-1251 too).
/// The channel is the document element's first child node, whatever its name; its children
/// named exactly "item" are the items, in document order; everything else is passed over. A
/// document that isn't well-formed, or whose document element has no child node, fails.
/// Linear in the document's size, whatever its nesting.
FeedDocument readFeed(const QByteArray& body);

} // namespace kestrova::harvest
