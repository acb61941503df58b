#include "store/MarketFigures.h"

#include "store/EngineStatement.h"
#include "store/Query.h"
#include "store/Sql.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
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

/// A project of the period: its key, its day (Julian day number) and its budget in roubles.
struct PeriodProject
{
    qint64 id = 0;
    qint64 day = 0;
    double roubles = 0;
};

/// The two digits at `at` of `text` as a number, or -1.
int twoDigits(QByteArrayView text, qsizetype at)
{
    const char tens = text[at];
    const char ones = text[at + 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9')
        return -1;
    return (tens - '0') * 10 + (ones - '0');
}

/// The projects since `since`, counted per hour of the day, per weekday and in all; their days
/// come back with them. A date that doesn't read ("yyyy-MM-dd HH") leaves its project out.
std::vector<PeriodProject> readProjects(const QSqlDatabase& db, const QString& since, MarketFigures& figures)
{
    EngineStatement query(db, sql::kSelectMarketProjects);
    query.bind(":since", boundText(since));
    std::vector<PeriodProject> projects;
    // The date index gives the rows in date order: a day is read once.
    QByteArray dayText;
    QDate day;
    while (query.next()) {
        const QByteArrayView text = query.text(sql::MarketProjectColumn::DateCreate);
        if (text.size() < 13)
            continue;
        if (text.first(10) != dayText) {
            dayText = text.first(10).toByteArray();
            day = QDate::fromString(QString::fromLatin1(dayText), kDayFormat);
        }
        const int hour = twoDigits(text, 11);
        if (!day.isValid() || hour < 0 || hour >= 24)
            continue;
        projects.push_back({query.integer(sql::MarketProjectColumn::Id), day.toJulianDay(),
                            query.real(sql::MarketProjectColumn::Roubles)});
        ++figures.perHour[hour];
        ++figures.perWeekday[day.dayOfWeek() - 1];
    }
    figures.total = qint64(projects.size());
    return projects;
}

/// The period's days (from the start asked for, or the oldest project's day, to today or the
/// newest project's day) with the projects of each.
void countDays(MarketFigures& figures, const QString& since, const QDate& today,
               const std::vector<PeriodProject>& projects)
{
    qint64 first = since.isEmpty() ? std::numeric_limits<qint64>::max()
                                   : QDate::fromString(since.left(10), kDayFormat).toJulianDay();
    qint64 last = today.toJulianDay();
    for (const PeriodProject& project : projects) {
        first = std::min(first, project.day);
        last = std::max(last, project.day);
    }
    figures.firstDay = QDate::fromJulianDay(first);
    figures.totalPerDay.assign(last - first + 1, 0);
    for (const PeriodProject& project : projects)
        ++figures.totalPerDay[project.day - first];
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

/// The sections (their indexes in figures.sections) that a link to each category falls under.
QHash<qint64, std::vector<int>> readCategorySections(const QSqlDatabase& db,
                                                     const QHash<qint64, int>& indexOf)
{
    QHash<qint64, std::vector<int>> sectionsOf;
    QSqlQuery query = exec(db, sql::kSelectMarketCategorySubscriptions);
    while (query.next()) {
        const auto section =
            indexOf.constFind(query.value(sql::MarketCategorySubscriptionColumn::Subscription).toLongLong());
        if (section != indexOf.cend())
            sectionsOf[query.value(sql::MarketCategorySubscriptionColumn::Category).toLongLong()].push_back(
                *section);
    }
    return sectionsOf;
}

/// Each section's projects per day and its budgets: the period's projects, by key, walked
/// beside their category links. A project linked twice into one section counts once there.
void countSections(const QSqlDatabase& db, std::vector<PeriodProject>& projects, MarketFigures& figures,
                   const QHash<qint64, int>& indexOf)
{
    const QHash<qint64, std::vector<int>> sectionsOf = readCategorySections(db, indexOf);
    std::sort(projects.begin(), projects.end(),
              [](const PeriodProject& a, const PeriodProject& b) { return a.id < b.id; });
    EngineStatement links(db, sql::kSelectMarketLinks);
    links.bind(":first", projects.front().id);
    links.bind(":last", projects.back().id);
    const qint64 firstDay = figures.firstDay.toJulianDay();
    std::vector<std::vector<double>> budgets(figures.sections.size());
    std::vector<qint64> withoutBudget(figures.sections.size(), 0);
    // The project each section last counted, so that a second link into it is passed over.
    std::vector<size_t> countedProject(figures.sections.size(), projects.size());
    size_t current = 0;
    while (links.next()) {
        const qint64 id = links.integer(sql::MarketLinkColumn::Project);
        while (current < projects.size() && projects[current].id < id)
            ++current;
        if (current == projects.size())
            break;
        if (projects[current].id != id)
            continue;
        const auto sections = sectionsOf.constFind(links.integer(sql::MarketLinkColumn::Category));
        if (sections == sectionsOf.cend())
            continue;
        const PeriodProject& project = projects[current];
        for (const int section : *sections) {
            if (countedProject[section] == current)
                continue;
            countedProject[section] = current;
            ++figures.sections[section].perDay[project.day - firstDay];
            if (project.roubles <= 0)
                ++withoutBudget[section];
            else
                budgets[section].push_back(project.roubles);
        }
    }
    for (size_t i = 0; i < figures.sections.size(); ++i) {
        std::sort(budgets[i].begin(), budgets[i].end());
        Histogram histogram;
        for (const double roubles : budgets[i]) {
            if (histogram.empty() || histogram.back().first != roubles)
                histogram.emplace_back(roubles, 0);
            ++histogram.back().second;
        }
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
    std::vector<PeriodProject> projects = readProjects(db, since, figures);
    if (projects.empty())
        return figures;
    countDays(figures, since, now.date(), projects);
    QHash<qint64, int> indexOf;
    readSections(db, figures, indexOf);
    if (figures.sections.empty())
        return figures;
    countSections(db, projects, figures, indexOf);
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
