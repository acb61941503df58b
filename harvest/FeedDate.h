#pragma once

#include <QDateTime>
#include <QString>

namespace kestrova::harvest {

/// The local time of an RSS "pubDate" text such as "Wed, 11 Dec 2013 16:40:00 GMT". The 20
/// characters from the 6th on are read (the day name and the zone fall away; the time is taken
/// as UTC), the English month name becomes its number, and the result is read in the fixed form
/// day.month.year hours:minutes[:seconds]. Throws HarvestError when the text can't be read.
QDateTime parseFeedDate(const QString& text);

/// `utc` as local time, with the offset that the system's zone has at that moment (daylight
/// saving included, so summer times are not an hour off).
QDateTime utcToLocal(const QDateTime& utc);

} // namespace kestrova::harvest
