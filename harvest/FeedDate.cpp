#include "harvest/FeedDate.h"

#include "harvest/HarvestError.h"
#include "harvest/Text.h"

#include <QRegularExpression>

#include <array>

namespace kestrova::harvest {

namespace {

struct MonthPattern
{
    QString name;
    QString number;
};

const std::array<MonthPattern, 12> kMonths = {{
    {QStringLiteral(" Jan "), QStringLiteral(".01.")},
    {QStringLiteral(" Feb "), QStringLiteral(".02.")},
    {QStringLiteral(" Mar "), QStringLiteral(".03.")},
    {QStringLiteral(" Apr "), QStringLiteral(".04.")},
    {QStringLiteral(" May "), QStringLiteral(".05.")},
    {QStringLiteral(" Jun "), QStringLiteral(".06.")},
    {QStringLiteral(" Jul "), QStringLiteral(".07.")},
    {QStringLiteral(" Aug "), QStringLiteral(".08.")},
    {QStringLiteral(" Sep "), QStringLiteral(".09.")},
    {QStringLiteral(" Oct "), QStringLiteral(".10.")},
    {QStringLiteral(" Nov "), QStringLiteral(".11.")},
    {QStringLiteral(" Dec "), QStringLiteral(".12.")},
}};

QString unreadable(const QString& text)
{
    return QString::fromUtf8("Дата публикации не читается: \"%1\"").arg(text);
}

} // namespace

QDateTime ParseFeedDate(const QString& text)
{
    // The exchange writes "Wed, 11 Dec 2013 16:40:00 GMT": the date and time stand at 6..25.
    QString value = text.mid(5, 20);
    for (const MonthPattern& month : kMonths)
        value.replace(month.name, month.number, Qt::CaseInsensitive);

    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})(?:[ \\t]+([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?$"));
    const QRegularExpressionMatch match = form.match(trimBlanks(value));
    if (!match.hasMatch())
        throw HarvestError(unreadable(text));
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        throw HarvestError(unreadable(text));
    return UtcToLocal(QDateTime(date, time, Qt::UTC));
}

QDateTime UtcToLocal(const QDateTime& utc)
{
    return utc.toLocalTime();
}

} // namespace kestrova::harvest
