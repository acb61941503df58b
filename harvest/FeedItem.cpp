#include "harvest/FeedItem.h"

#include "harvest/BudgetFilter.h"
#include "harvest/FeedDate.h"
#include "harvest/HarvestError.h"
#include "harvest/Text.h"

#include <algorithm>
#include <cstring>

namespace kestrova::harvest {

using namespace Qt::StringLiterals;

QString cleanFeedText(QString text)
{
    // One pass does what the replacements one after the other do: a replacement never makes a
    // new "&" or double quote and never lengthens the text, so the text is rewritten where it
    // stands, the runs between the two characters moved as a whole. No other character folds
    // to the entities' letters.
    static const struct
    {
        QLatin1StringView entity;
        QChar character;
    } kEntities[] = {{"&lt;"_L1, u'<'}, {"&gt;"_L1, u'>'}, {"&#039;"_L1, u'\''}};
    qsizetype ampersand = text.indexOf(u'&');
    qsizetype quote = text.indexOf(u'"');
    if (ampersand < 0 && quote < 0)
        return text;
    QChar* const data = text.data();
    const QStringView source(data, text.size()); // read at and after `at`, written before it
    qsizetype at = 0;
    qsizetype to = 0; // where the next character of the result goes
    for (;;) {
        const qsizetype next = ampersand < 0 ? quote : quote < 0 ? ampersand : std::min(ampersand, quote);
        const qsizetype run = (next < 0 ? source.size() : next) - at;
        if (to != at)
            std::memmove(data + to, data + at, size_t(run) * sizeof(QChar));
        to += run;
        at += run;
        if (next < 0)
            break;
        if (next == quote) {
            data[to++] = u'\'';
            quote = source.indexOf(u'"', ++at);
            continue;
        }
        QChar character = u'&';
        qsizetype length = 1;
        for (const auto& entity : kEntities) {
            if (matchesCaselessAt(source, at, entity.entity)) {
                character = entity.character;
                length = entity.entity.size();
                break;
            }
        }
        data[to++] = character;
        at += length;
        ampersand = source.indexOf(u'&', at); // no entity holds a double quote: `quote` stays
    }
    text.truncate(to);
    return text;
}

QString cleanCategoryLine(QString markup)
{
    markup = replacedCaseless(markup, "<category>"_L1, {});
    markup = replacedCaseless(markup, "</category>"_L1, {});
    markup = replacedCaseless(markup, "<br/>"_L1, u";");
    markup = replacedCaseless(markup, "<br />"_L1, u";");
    // Some feeds wrap the entries in CDATA, where a break may be HTML's "<br>", or write the
    // break as text, which the markup holds escaped.
    if (markup.contains(u'&') || markup.contains(u'<')) {
        markup = replacedCaseless(markup, "<![cdata["_L1, {});
        markup = replacedCaseless(markup, "]]>"_L1, {});
        for (const QLatin1StringView brk : {"<br>"_L1, "&lt;br/&gt;"_L1, "&lt;br /&gt;"_L1, "&lt;br&gt;"_L1})
            markup = replacedCaseless(markup, brk, u";");
    }
    return markup;
}

namespace {

/// The width of the guid column, in characters.
constexpr qsizetype kMaxGuidLength = 255;

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    for (const QChar c : text)
        count += !c.isLowSurrogate(); // a pair of surrogates is one character
    return count;
}

/// The key a project is found again by: the guid, or, for an item without one, its link (as
/// feed readers do). Throws HarvestError when there is neither, or when it is too long to be
/// stored.
QString projectKey(const RawFeedItem& raw)
{
    const bool noGuid = trimBlanks(raw.guid).isEmpty();
    const QString& key = noGuid ? raw.link : raw.guid;
    if (trimBlanks(key).isEmpty())
        throw HarvestError(QString::fromUtf8("У элемента нет ни guid, ни ссылки"));
    if (characterCount(key) > kMaxGuidLength)
        throw HarvestError(QString::fromUtf8("%1 длиннее %2 символов")
                               .arg(noGuid ? u"Ссылка"_s : u"guid"_s)
                               .arg(kMaxGuidLength));
    return key;
}

} // namespace

FeedItem makeFeedItem(const RawFeedItem& raw)
{
    if (!raw.fault.isEmpty())
        throw HarvestError(raw.fault);
    FeedItem item;
    item.link = raw.link;
    item.guid = projectKey(raw);
    item.categoryLine = cleanCategoryLine(raw.category);
    item.dateCreate = parseFeedDate(raw.pubDate);
    item.title = cleanFeedText(raw.title);
    item.description = cleanFeedText(raw.description);
    extractBudget(item);
    return item;
}

} // namespace kestrova::harvest
