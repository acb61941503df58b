/*
 * Reads an RSS publication date by cutting a fixed 20-character window from the text and rewriting
 * the English month name as a dotted number. A small scanner then reads day.month.year and an
 * optional time, the result is taken as UTC and converted to local time, and any deviation throws
 * HarvestError naming the original text.
 */
#include "harvest/FeedDate.h"

#include "harvest/HarvestError.h"
#include "harvest/Text.h"

#include <array>

namespace kestrova::harvest {

namespace {

struct MonthPattern
{
    QString name;
    QString number;
};

// The blanks around each name mean it is replaced only between day and year, where the dotted
// number then joins them.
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

QDateTime parseFeedDate(const QString& text)
{
    // The exchange writes "Wed, 11 Dec 2013 16:40:00 GMT": the date and time stand at 6..25.
    QString value = text.mid(5, 20);
    // Worked through: "Wed, 11 Dec 2013 16:40:00 GMT" gives "11 Dec 2013 16:40:00", then
    // "11.12.2013 16:40:00".
    for (const MonthPattern& month : kMonths)
        value.replace(month.name, month.number, Qt::CaseInsensitive);

    // day.month.year, then optionally blanks and hours:minutes[:seconds].
    const QString form = trimBlanks(value);
    qsizetype at = 0;
    // Returns -1 when fewer than minDigits digits came, so a missing part fails the final check
    // instead of reading as 0.
    const auto number = [&](int minDigits, int maxDigits) {
        int value = 0;
        int digits = 0;
        while (at < form.size() && digits < maxDigits && form[at] >= u'0' && form[at] <= u'9') {
            value = value * 10 + (form[at].unicode() - u'0');
            ++digits;
            ++at;
        }
        return digits >= minDigits ? value : -1;
    };
    const auto separator = [&](QChar c) {
        if (at >= form.size() || form[at] != c)
            return false;
        ++at;
        return true;
    };
    const int day = number(1, 2);
    const int month = separator(u'.') ? number(1, 2) : -1;
    const int year = separator(u'.') ? number(4, 4) : -1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Without a time the result is midnight; a time must follow at least one blank, and seconds
    // are read only if text remains after the minutes.
    if (at < form.size()) {
        const qsizetype blanks = at;
        while (at < form.size() && (form[at] == u' ' || form[at] == u'\t'))
            ++at;
        hour = at > blanks ? number(1, 2) : -1;
        minute = separator(u':') ? number(1, 2) : -1;
        if (at < form.size())
            second = separator(u':') ? number(1, 2) : -1;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Trailing text leaves at short of the end, and QDate and QTime reject impossible values such
    // as 31.02.
    if (day < 0 || month < 0 || year < 0 || hour < 0 || minute < 0 || second < 0 || at != form.size() ||
        !date.isValid() || !time.isValid())
        throw HarvestError(unreadable(text));
    return utcToLocal(QDateTime(date, time, Qt::UTC));
}

QDateTime utcToLocal(const QDateTime& utc)
{
    return utc.toLocalTime();
}

} // namespace kestrova::harvest
