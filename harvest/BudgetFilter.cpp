#include "harvest/BudgetFilter.h"

#include "base/Logging.h"
#include "harvest/SplitList.h"
#include "harvest/Text.h"
#include "store/CurrencyRates.h"

#include <limits>

namespace kestrova::harvest {

namespace {

using namespace Qt::StringLiterals;

const QString kBudgetMarker = u"(Бюджет:"_s;

/// A blank between the digit groups of an amount: a space, or the no-break and thin spaces
/// that typeset numbers carry.
bool isGroupBlank(QChar c)
{
    return c == u' ' || c == u'\u00a0' || c == u'\u202f' || c == u'\u2009';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

/// Roubles per unit of the exchange's currency names (the titles') ...
qint64 itemFactor(const QString& cy)
{
    for (const store::CurrencyRate& rate : store::kItemCurrencyRates)
        if (cy == rate.name)
            return rate.roubles;
    return 1; // "руб." and anything else
}

/// ... and of the filter bar's.
qint64 filterFactor(const QString& cy)
{
    if (cy == u"USD"_s || cy == u"FM"_s)
        return 30;
    if (cy == u"Евро"_s)
        return 40;
    return 1; // "Руб" and anything else
}

/// The first of the words of `list` (separated by ";", each trimmed) that the item's title or
/// description holds anywhere, letter case ignored; empty when none does. An empty word never
/// matches.
QString firstWordHeld(const FeedItem& item, const QString& list)
{
    const QStringList words = splitList(u";"_s, list);
    for (const QString& listed : words) {
        const QString word = trimBlanks(listed);
        if (!word.isEmpty() && (item.title.contains(word, Qt::CaseInsensitive) ||
                                item.description.contains(word, Qt::CaseInsensitive)))
            return word;
    }
    return {};
}

} // namespace

void extractBudget(FeedItem& item)
{
    const qsizetype marker = item.title.indexOf(kBudgetMarker);
    if (marker < 0)
        return;

    QStringView rest = QStringView(item.title).sliced(marker + kBudgetMarker.size());
    const qsizetype close = rest.indexOf(u')');
    if (close >= 0)
        rest = rest.first(close);
    qsizetype at = 0;
    while (at < rest.size() && rest[at].unicode() <= 32)
        ++at;

    // The amount: an optional sign, then digit groups separated by single runs of blanks.
    const qsizetype start = at;
    if (at < rest.size() && (rest[at] == u'-' || rest[at] == u'+'))
        ++at;
    bool negative = start < at && rest[start] == u'-';
    qint64 amount = 0;
    bool digits = false;
    bool fits = true;
    for (;;) {
        while (at < rest.size() && isDigit(rest[at])) {
            amount = amount * 10 + (rest[at].unicode() - u'0');
            fits = fits && amount <= qint64(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0);
            if (!fits)
                amount = 0;
            digits = true;
            ++at;
        }
        qsizetype next = at;
        while (next < rest.size() && isGroupBlank(rest[next]))
            ++next;
        if (!digits || next == at || next >= rest.size() || !isDigit(rest[next]))
            break;
        at = next;
    }
    // "10.5" or "10,5" is a fraction, not an integer amount.
    const bool fraction =
        at + 1 < rest.size() && (rest[at] == u'.' || rest[at] == u',') && isDigit(rest[at + 1]);

    item.title.truncate(marker);
    if (!digits || !fits || fraction)
        return; // no amount that reads as a 32-bit integer: no budget
    item.budget = qint32(negative ? -amount : amount);
    item.currency = trimBlanks(rest.sliced(at));
}

bool acceptItem(const FeedItem& item, const settings::SavedFilter& filter)
{
    // An exclude word rejects the item whatever the other rules say.
    if (const QString word = firstWordHeld(item, filter.excludeKeywords); !word.isEmpty()) {
        qCDebug(log) << "item" << item.guid << "not stored: it holds the exclude word" << word;
        return false;
    }

    const qint64 budget = qint64(item.budget) * itemFactor(item.currency);
    const qint64 factor = filterFactor(filter.currency);

    bool accept = true;
    if (item.budget == 0 && !filter.acceptWithoutBudget)
        accept = false;
    if (qint64(filter.budgetBegin) * factor > budget)
        accept = false;
    if (filter.budgetEnd > 0 && qint64(filter.budgetEnd) * factor < budget)
        accept = false;
    if (item.budget == 0 && filter.acceptWithoutBudget)
        accept = true;

    if (trimBlanks(filter.keywords).isEmpty())
        return accept;
    // With keywords, they alone decide.
    return !firstWordHeld(item, filter.keywords).isEmpty();
}

} // namespace kestrova::harvest
