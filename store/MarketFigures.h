#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <vector>

namespace kestrova::store {

/// The span of the archive the market page looks at: the last 7, 30 or 90 days (today among
/// them), or all of it.
enum class MarketPeriod
{
    Week,
    Month,
    Quarter,
    All,
};

/// The budgets of one subscription's projects in roubles (the filter's rates). The quartiles
/// are of the projects with a budget, interpolated between neighbours as spreadsheets do.
struct BudgetFigures
{
    qint64 withBudget = 0;
    qint64 withoutBudget = 0; ///< "по договорённости"
    double minimum = 0;
    double lowerQuartile = 0;
    double median = 0;
    double upperQuartile = 0;
    double maximum = 0;

    /// The share of the projects without a budget, 0 to 1 (0 without projects).
    double shareWithoutBudget() const;
};

/// One subscription (a section or a subsection, named as the settings show it) in the period.
struct SectionFigures
{
    qint64 subscription = 0; ///< its key in setCat
    QString name;
    std::vector<int> perDay; ///< new projects on each day of MarketFigures::days
    BudgetFigures budgets;
};

/// What the market page shows for a period.
struct MarketFigures
{
    bool archiveEmpty = true; ///< no project stored at all
    QDate firstDay;           ///< the period's days, first to last; none when nothing came
    std::vector<int> totalPerDay;
    std::vector<SectionFigures> sections; ///< in the settings' order
    std::array<int, 24> perHour{};        ///< by the hour of the day, local time
    std::array<int, 7> perWeekday{};      ///< Monday first
    qint64 total = 0;                     ///< new projects in the period, every section

    int dayCount() const { return int(totalPerDay.size()); }
    QDate day(int index) const { return firstDay.addDays(index); }
};

/// The first moment of `period` as stored dates are written (local time text), today being
/// the day of `now`; empty for MarketPeriod::All.
QString marketPeriodStart(MarketPeriod period, const QDateTime& now);

/// The market's figures for `period`, counted from two scans of indexes: the period's dates
/// with their budgets, and the category links of its projects. No project is read whole.
/// Throws StoreError.
MarketFigures readMarketFigures(const QSqlDatabase& db, MarketPeriod period, const QDateTime& now);

/// The keys of the projects that came from `first` to `last` (whole days), ascending. Throws
/// StoreError.
std::vector<qint64> readProjectIdsOfDays(const QSqlDatabase& db, const QDate& first, const QDate& last);

} // namespace kestrova::store
