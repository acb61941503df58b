#pragma once

#include "harvest/RawFeedItem.h"

#include <QDateTime>
#include <QString>

namespace kestrova::harvest {

/// The fields the run takes out of one feed item and writes to one row of projects.
struct FeedItem
{
    QString title;        ///< cleaned, then cut before the budget marker
    QString link;         ///< as the feed gives it
    QString description;  ///< cleaned
    QString guid;         ///< the key a project is found again by: as the feed gives it, or the link
                          ///< of an item without one
    QString categoryLine; ///< category entries separated by ";"
    QDateTime dateCreate; ///< local time
    qint32 budget = 0;    ///< 0: the title states no budget
    QString currency;           ///< the budget's currency; empty without a budget
};

/// The texts of an item as stored: "&lt;", "&gt;" and "&#039;" decoded (letter case ignored),
/// then every double quote turned into an apostrophe. The exchange escapes these three twice;
/// nothing else is decoded ("&amp;" stays).
QString cleanFeedText(QString text);

/// The category markup as entries separated by ";": the element's own tags removed and every
/// line break tag ("<br/>", "<br />") made a separator, letter case ignored; likewise breaks in
/// CDATA sections and breaks written as escaped text ("&lt;br/&gt;").
QString cleanCategoryLine(QString markup);

/// A FeedItem from a raw item: the category line, the date, the cleaned texts, and the budget
/// taken out of the title (extractBudget). Throws HarvestError when the item has a fault, its
/// date can't be read, or it has neither guid nor link, or a key longer than 255 characters.
FeedItem makeFeedItem(const RawFeedItem& raw);

} // namespace kestrova::harvest
