#pragma once

#include "store/MarketFigures.h"

#include <QDate>
#include <QWidget>

#include <vector>

class QChart;
class QChartView;

namespace kestrova::ui {

/// The market page's four charts: new projects per day (a bar per day for all sections, a line
/// per subscription; a month a bar over longer spans), the budgets of each subscription as
/// boxes (quartiles and median in roubles, whiskers to the cheapest and the dearest, the share
/// "по договорённости" under its name), and the hours of the day and the days of the week when
/// projects come. Drawn in the program's palette and the desktop's font; hovering a bar, a point
/// or a box shows its figures, clicking a day's bar asks for that day's projects.
class MarketCharts : public QWidget
{
    Q_OBJECT

public:
    /// A span of days that one bar of the first chart stands for.
    struct Span
    {
        QDate first;
        QDate last;
        QString label;
        int total = 0;
        std::vector<int> perSection;
    };
    /// Longer periods than this are drawn a month a bar.
    static constexpr int kMostDayBars = 92;

    explicit MarketCharts(QWidget* parent = nullptr);

    /// Draws `figures` anew (the period has some projects).
    void show(const store::MarketFigures& figures);

    /// The bars of the first chart as last drawn.
    const std::vector<Span>& spans() const { return m_spans; }
    QChartView* daysView() const { return m_days; }
    QChartView* budgetsView() const { return m_budgets; }
    QChartView* hoursView() const { return m_hours; }
    QChartView* weekdaysView() const { return m_weekdays; }

signals:
    /// A bar of the first chart was clicked: the projects of `first` to `last`.
    void spanClicked(const QDate& first, const QDate& last);

private:
    void showDays(const store::MarketFigures& figures);
    void showBudgets(const store::MarketFigures& figures);
    void showTimes(const store::MarketFigures& figures);

    QChartView* m_days;
    QChartView* m_budgets;
    QChartView* m_hours;
    QChartView* m_weekdays;
    std::vector<Span> m_spans;
    std::vector<QString> m_sectionNames;
};

} // namespace kestrova::ui
