#pragma once

#include "harvest/FeedItem.h"
#include "settings/Settings.h"

namespace kestrova::harvest {

/// Takes the budget out of the title. The exchange ends a title with a marker such as
/// "(Бюджет: 1000 руб.)": the amount follows "(Бюджет:" (blanks after the colon optional), may
/// be written in digit groups ("1 000"), and the currency is the text between the amount and
/// the ")" that closes the marker (or the title's end). Sets the budget and the currency and cuts the title
/// before the marker (a blank before it stays). An amount that isn't a 32-bit integer (words,
/// a fraction, out of range) leaves the budget 0 and the currency empty; the title is cut all the same.
/// Without the marker nothing changes.
void extractBudget(FeedItem& item);

/// Whether the saved filter takes the item. An item whose title or description holds one of the
/// exclude words (letter case ignored) is never taken. Otherwise, with keywords set, the
/// keywords alone decide: the item is taken when one of them occurs in its title or
/// description, letter case ignored.
/// Otherwise an item without a budget is taken when zero-cost items are wanted, and one with a
/// budget when it lies within the bounds, both sides converted to roubles (an upper bound of 0
/// or less means none; a bound equal to the budget passes).
bool acceptItem(const FeedItem& item, const settings::SavedFilter& filter);

} // namespace kestrova::harvest
