#include "harvest/FeedItem.h"

#include "harvest/BudgetFilter.h"
#include "harvest/FeedDate.h"
#include "harvest/HarvestError.h"

namespace kestrova::harvest {

namespace {

/// Whether `text` holds `pattern` (ASCII, in small letters) at `at`, letter case ignored.
bool matchesAt(QStringView text, qsizetype at, QLatin1StringView pattern)
{
    if (text.size() - at < pattern.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        char16_t c = text[at + i].unicode();
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != char16_t(pattern[i].unicode()))
            return false;
    }
    return true;
}

} // namespace

QString cleanFeedText(QString text)
{
    // One pass does what replacing the three entities one after the other does: a replacement
    // never makes a new "&". No other character folds to the patterns' letters.
    if (text.contains(u'&')) {
        static const struct
        {
            QLatin1StringView entity;
            QChar character;
        } kEntities[] = {{QLatin1StringView("&lt;"), u'<'},
                         {QLatin1StringView("&gt;"), u'>'},
                         {QLatin1StringView("&#039;"), u'\''}};
        const QStringView source(text);
        QString cleaned;
        cleaned.reserve(text.size());
        qsizetype from = 0; // the start of what is still to be copied
        for (qsizetype at = source.indexOf(u'&'); at >= 0; at = source.indexOf(u'&', at + 1)) {
            for (const auto& [entity, character] : kEntities) {
                if (matchesAt(source, at, entity)) {
                    cleaned.append(source.sliced(from, at - from)).append(character);
                    from = at + entity.size();
                    break;
                }
            }
        }
        cleaned.append(source.sliced(from));
        text = std::move(cleaned);
    }
    text.replace(u'"', u'\'');
    return text;
}

QString cleanCategoryLine(QString markup)
{
    markup.remove(QStringLiteral("<category>"), Qt::CaseInsensitive);
    markup.remove(QStringLiteral("</category>"), Qt::CaseInsensitive);
    markup.replace(QStringLiteral("<br/>"), QStringLiteral(";"), Qt::CaseInsensitive);
    markup.replace(QStringLiteral("<br />"), QStringLiteral(";"), Qt::CaseInsensitive);
    return markup;
}

FeedItem makeFeedItem(const RawFeedItem& raw)
{
    if (!raw.fault.isEmpty())
        throw HarvestError(raw.fault);
    FeedItem item;
    item.Link = raw.link;
    item.GUID = raw.guid;
    item.CategoryLine = cleanCategoryLine(raw.category);
    item.DateCreate = ParseFeedDate(raw.pubDate);
    item.Title = cleanFeedText(raw.title);
    item.Description = cleanFeedText(raw.description);
    ExtractBudget(item);
    return item;
}

} // namespace kestrova::harvest
