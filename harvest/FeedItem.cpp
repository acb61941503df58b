#include "harvest/FeedItem.h"

#include "harvest/BudgetFilter.h"
#include "harvest/FeedDate.h"
#include "harvest/HarvestError.h"

namespace kestrova::harvest {

QString cleanFeedText(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("&#039;"), QStringLiteral("'"), Qt::CaseInsensitive);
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
