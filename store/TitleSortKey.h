#pragma once

#include <QString>

namespace kestrova::store {

/// What titles sort by: letter case folded in every alphabet and "ё" taken as "е", so that a
/// Russian reader finds "сайт" beside "Сайт" and "ёлка" beside "Елка". Keys compare as plain
/// text, letter by letter in code point order, which is alphabetical order within Latin and
/// within Russian Cyrillic (Latin before Cyrillic). Numbers sort by their value ("№2" before
/// "№11" before "№101"): each run of digits is written with its length in front.
QString titleSortKey(const QString& title);

} // namespace kestrova::store
