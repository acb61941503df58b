#include "harvest/FeedItem.h"

#include "harvest/BudgetFilter.h"
#include "harvest/FeedDate.h"
#include "harvest/HarvestError.h"
#include "harvest/Text.h"

namespace kestrova::harvest {

using namespace Qt::StringLiterals;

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
                if (matchesCaselessAt(source, at, entity)) {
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
    markup = replacedCaseless(markup, "<category>"_L1, {});
    markup = replacedCaseless(markup, "</category>"_L1, {});
    markup = replacedCaseless(markup, "<br/>"_L1, u";");
    return replacedCaseless(markup, "<br />"_L1, u";");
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
