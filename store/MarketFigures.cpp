#include "store/MarketFigures.h"

#include "store/Query.h"
#include "store/Sql.h"

#include <QHash>

#include <cmath>
#include <map>
#include <utility>

namespace kestrova::store {

using namespace Qt::StringLiterals;

namespace {

const QString kDayFormat = u"yyyy-MM-dd"_s;

/// The first moment of `day` as stored dates are written (local time text, whatever the clock
/// did at midnight).
QString startOfDay(const QDate& day)
{
    return day.toString(kDayFormat) + u" 00:00:00"_s;
}

/// Budget values in ascending order with how many projects have each.
using Histogram = std::vector<std::pair<double, qint64>>;

/// The value at `rank` (0-based) of the projects counted by `histogram`.
double valueAt(const Histogram& histogram, qint64 rank)
{
    for (const auto& [value, count] : histogram) {
        if (rank < count)
            return value;
        rank -= count;
    }
    return histogram.empty() ? 0 : histogram.back().first;
}

/// The quantile `p` of `n` values, between the two ranks it falls between.
double quantile(const Histogram& histogram, qint64 n, double p)
{
    const double position = double(n - 1) * p;
    const auto lower = qint64(std::floor(position));
    const double low = valueAt(histogram, lower);
    const double fraction = position - double(lower);
    return fraction == 0 ? low : low + fraction * (valueAt(histogram, lower + 1) - low);
}

BudgetFigures budgetFigures(const Histogram& histogram, qint64 withoutBudget)
{
    BudgetFigures figures;
    figures.withoutBudget = withoutBudget;
    for (const auto& entry : histogram)
        figures.withBudget += entry.second;
    if (figures.withBudget == 0)
        return figures;
    const qint64 n = figures.withBudget;
    figures.minimum = histogram.front().first;
    figures.maximum = histogram.back().first;
    figures.lowerQuartile = quantile(histogram, n, 0.25);
    figures.median = quantile(histogram, n, 0.5);
    figures.upperQuartile = quantile(histogram, n, 0.75);
    return figures;
}

/// Counts per hour of each day, as the date index gives them; null dates and foreign texts are
/// left out.
std::vector<std::pair<QDateTime, int>> readHours(const QSqlDatabase& db, const QString& since)
{
    QSqlQuery query = prepare(db, sql::kSelectMarketHours);
    query.bindValue(u":since"_s, boundText(since));
    exec(query);
    std::vector<std::pair<QDateTime, int>> hours;
    while (query.next()) {
        const QString text = query.value(sql::MarketHourColumn::Hour).toString();
        const QDate day = QDate::fromString(text.left(10), kDayFormat);
        bool hourRead = false;
        const int hour = text.mid(11, 2).toInt(&hourRead);
        if (day.isValid() && hourRead && hour >= 0 && hour < 24)
            hours.emplace_back(QDateTime(day, QTime(hour, 0)),
                               query.value(sql::MarketHourColumn::Projects).toInt());
    }
    return hours;
}

/// The totals: per day (the period's days), per hour of the day and per weekday.
void countHours(MarketFigures& figures, const QString& since, const QDate& today,
                const std::vector<std::pair<QDateTime, int>>& hours)
{
    QDate first = since.isEmpty() ? QDate() : QDate::fromString(since.left(10), kDayFormat);
    QDate last = today;
    for (const auto& [moment, count] : hours) {
        if (!first.isValid() || moment.date() < first)
            first = moment.date();
        last = std::max(last, moment.date());
    }
    figures.firstDay = first;
    figures.totalPerDay.assign(first.daysTo(last) + 1, 0);
    for (const auto& [moment, count] : hours) {
        figures.totalPerDay[first.daysTo(moment.date())] += count;
        figures.perHour[moment.time().hour()] += count;
        figures.perWeekday[moment.date().dayOfWeek() - 1] += count;
        figures.total += count;
    }
}

void readSections(const QSqlDatabase& db, MarketFigures& figures, QHash<qint64, int>& indexOf)
{
    QSqlQuery query = exec(db, sql::kSelectMarketSections);
    while (query.next()) {
        SectionFigures& section = figures.sections.emplace_back();
        section.subscription = query.value(sql::MarketSectionColumn::Id).toLongLong();
        section.name = query.value(sql::MarketSectionColumn::Name).toString();
        section.perDay.assign(figures.totalPerDay.size(), 0);
        indexOf.insert(section.subscription, int(figures.sections.size()) - 1);
    }
}

/// Each subscription's projects per day and its budgets, from one pass over the links.
void readSectionDaysAndBudgets(const QSqlDatabase& db, const QString& since, MarketFigures& figures,
                               const QHash<qint64, int>& indexOf)
{
    QSqlQuery query = prepare(db, sql::kSelectMarketSectionDayBudgets);
    query.bindValue(u":since"_s, boundText(since));
    exec(query);
    std::vector<std::map<double, qint64>> budgets(figures.sections.size());
    std::vector<qint64> withoutBudget(figures.sections.size(), 0);
    while (query.next()) {
        const auto section =
            indexOf.constFind(query.value(sql::MarketSectionDayBudgetColumn::Section).toLongLong());
        if (section == indexOf.cend())
            continue;
        const qint64 count = query.value(sql::MarketSectionDayBudgetColumn::Projects).toLongLong();
        const QDate day =
            QDate::fromString(query.value(sql::MarketSectionDayBudgetColumn::Day).toString(), kDayFormat);
        const qint64 index = figures.firstDay.daysTo(day);
        if (day.isValid() && index >= 0 && index < figures.dayCount())
            figures.sections[*section].perDay[index] += int(count);
        const double roubles = query.value(sql::MarketSectionDayBudgetColumn::Roubles).toDouble();
        if (roubles <= 0)
            withoutBudget[*section] += count;
        else
            budgets[*section][roubles] += count;
    }
    for (size_t i = 0; i < figures.sections.size(); ++i) {
        const Histogram histogram(budgets[i].begin(), budgets[i].end());
        figures.sections[i].budgets = budgetFigures(histogram, withoutBudget[i]);
    }
}

} // namespace

double BudgetFigures::shareWithoutBudget() const
{
    const qint64 all = withBudget + withoutBudget;
    return all == 0 ? 0 : double(withoutBudget) / double(all);
}

QString marketPeriodStart(MarketPeriod period, const QDateTime& now)
{
    int days = 0;
    switch (period) {
    case MarketPeriod::Week:
        days = 7;
        break;
    case MarketPeriod::Month:
        days = 30;
        break;
    case MarketPeriod::Quarter:
        days = 90;
        break;
    case MarketPeriod::All:
        return {};
    }
    return startOfDay(now.date().addDays(1 - days));
}

MarketFigures readMarketFigures(const QSqlDatabase& db, MarketPeriod period, const QDateTime& now)
{
    MarketFigures figures;
    QSqlQuery any = exec(db, sql::kSelectAnyProject);
    figures.archiveEmpty = !(any.next() && any.value(sql::ValueColumn::Value).toBool());
    const QString since = marketPeriodStart(period, now);
    const auto hours = readHours(db, since);
    if (hours.empty())
        return figures;
    countHours(figures, since, now.date(), hours);
    QHash<qint64, int> indexOf;
    readSections(db, figures, indexOf);
    if (figures.sections.empty())
        return figures;
    readSectionDaysAndBudgets(db, since, figures, indexOf);
    return figures;
}

std::vector<qint64> readProjectIdsOfDays(const QSqlDatabase& db, const QDate& first, const QDate& last)
{
    QSqlQuery query = prepare(db, sql::kSelectProjectIdsBetween);
    query.bindValue(u":from"_s, startOfDay(first));
    query.bindValue(u":to"_s, startOfDay(last.addDays(1)));
    exec(query);
    return readKeys(query);
}

} // namespace kestrova::store
