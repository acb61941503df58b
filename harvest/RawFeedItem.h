#pragma once

#include <QString>

namespace kestrova::harvest {

/// One "item" of a feed as the document holds it: the texts of its first "title", "link",
/// "description", "guid" and "pubDate" children and its first "category" child as markup.
/// `fault` says why the item can't be used (an element missing or not readable as text);
/// empty when all six were read. The guid alone may be missing: it is then empty.
struct RawFeedItem
{
    QString title;
    QString link;
    QString description;
    QString guid;
    QString category; ///< "<category>…</category>", serialised with its own tags
    QString pubDate;
    QString fault;
};

} // namespace kestrova::harvest
