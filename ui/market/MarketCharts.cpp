/*
 * Builds four Qt Charts views from a store::MarketFigures: new projects per day or per month with
 * one line per section, budget boxes per section, and project counts by hour of day and by
 * weekday. show() first records the section names, then each show* method builds a fresh QChart
 * and swaps it into its view through replaceChart, which deletes the chart it replaces. The day
 * chart keeps the spans it built in m_spans, and its hover and click handlers index into them, so
 * they stay in step with the bars; a click emits spanClicked with the span's first and last date.
 * Colours are chosen when a chart is built, from whether the application palette is dark.
 */
#include "ui/market/MarketCharts.h"

#include "ui/Plural.h"
#include "ui/widgets/Skin.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGridLayout>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrova::ui {

namespace {

using namespace Qt::StringLiterals;

const QString kDaysTitle = u"Новые проекты по дням"_s;
const QString kMonthsTitle = u"Новые проекты по месяцам"_s;
const QString kBudgetsTitle = u"Бюджеты по разделам, руб. (квартили и медиана)"_s;
const QString kNoSectionProjects = u"Бюджеты: за этот период в подписанных разделах проектов нет"_s;
const QString kHoursTitle = u"Когда появляются проекты: часы суток"_s;
const QString kWeekdaysTitle = u"Когда появляются проекты: дни недели"_s;
const QString kAllSections = u"Все разделы"_s;
const QString kClickHint = u"Щёлкните, чтобы показать эти проекты в списках"_s;
const QString kWithoutBudget = u"без бюджета %1 %"_s;
const std::array<QString, 7> kWeekdays = {u"Пн"_s, u"Вт"_s, u"Ср"_s, u"Чт"_s, u"Пт"_s, u"Сб"_s, u"Вс"_s};

// Gives digit grouping in counts and sums, and Russian day names in spanName.
QLocale russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// The count is followed by the word form that pluralForm picks for it.
QString projects(qint64 count)
{
    return russian().toString(count) + u' ' + pluralForm(count, u"проект"_s, u"проекта"_s, u"проектов"_s);
}

QString roubles(double value)
{
    // Rounds to the nearest whole rouble before grouping the digits; llround takes halves away
    // from zero, so 1234.5 becomes 1235.
    return russian().toString(qint64(std::llround(value))) + u" руб."_s;
}

bool darkPalette()
{
    // Counts as dark when the Base colour's lightness, on a 0 to 255 scale, is below 128; this
    // picks the bar accent and the line colours.
    return QApplication::palette().color(QPalette::Base).lightness() < 128;
}

/// The lines of the subscriptions: light colours on the dark skin, deep ones on a light desktop,
/// each well apart from the background and from the accent of the bars.
QColor seriesColour(size_t index)
{
    static const std::array<QColor, 8> light = {
        QColor(102, 178, 255), QColor(128, 208, 96), QColor(255, 128, 170), QColor(230, 210, 90),
        QColor(180, 150, 255), QColor(80, 210, 210), QColor(255, 170, 120), QColor(210, 210, 210)};
    static const std::array<QColor, 8> deep = {QColor(0, 90, 180),  QColor(40, 120, 20),  QColor(190, 30, 90),
                                               QColor(130, 100, 0), QColor(100, 60, 190), QColor(0, 120, 120),
                                               QColor(160, 70, 20), QColor(70, 70, 70)};
    // Both tables have eight entries, so the index wraps: a ninth section reuses the first colour.
    return (darkPalette() ? light : deep)[index % light.size()];
}

QColor textColour()
{
    return QApplication::palette().color(QPalette::Text);
}

QChart* newChart(const QString& title)
{
    const QPalette palette = QApplication::palette();
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(palette.color(QPalette::Base));
    chart->setBackgroundPen(QPen(palette.color(QPalette::Midlight)));
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(scaled(4), scaled(4), scaled(4), scaled(4)));
    chart->setTitle(title);
    chart->setTitleBrush(textColour());
    chart->setTitleFont(uiFont(12, true));
    chart->legend()->setLabelColor(textColour());
    chart->legend()->setFont(uiFont(11));
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

void styleAxis(QAbstractAxis* axis)
{
    const QPalette palette = QApplication::palette();
    axis->setLabelsBrush(textColour());
    axis->setLabelsFont(uiFont(10));
    axis->setTitleBrush(textColour());
    axis->setTitleFont(uiFont(10));
    axis->setLinePenColor(palette.color(QPalette::PlaceholderText));
    axis->setGridLineColor(palette.color(QPalette::Midlight));
}

/// A count axis from 0 to a little above `most`, in whole steps.
QValueAxis* countAxis(double most, const QString& format = u"%d"_s)
{
    auto* axis = new QValueAxis;
    // The top is at least 1.1 even with no data, so the axis never collapses; applyNiceNumbers
    // then rounds the range outward. For example, a most of 47 asks for 51.7 before rounding.
    axis->setRange(0, std::max(most, 1.0) * 1.1);
    axis->applyNiceNumbers();
    axis->setLabelFormat(format);
    styleAxis(axis);
    return axis;
}

QBarCategoryAxis* categoryAxis(const QStringList& labels)
{
    auto* axis = new QBarCategoryAxis;
    axis->append(labels);
    styleAxis(axis);
    // More than 16 labels are turned upright so they do not overlap; the budget and time charts
    // set the angle back to 0.
    if (labels.size() > 16)
        axis->setLabelsAngle(-90);
    return axis;
}

void replaceChart(QChartView* view, QChart* chart)
{
    QChart* old = view->chart();
    // The view gives up ownership of its previous chart when a new one is set, so the old one is
    // deleted here, and only after the swap, so the view never shows a deleted chart.
    view->setChart(chart);
    delete old;
}

QChartView* newView(const QString& name)
{
    // Starts with an empty chart so that the first replaceChart also has one to delete.
    auto* view = new QChartView(new QChart);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setBackgroundBrush(QApplication::palette().color(QPalette::Base));
    view->setMinimumSize(scaled(240), scaled(180));
    return view;
}

void showTip(QWidget* over, bool shown, const QString& text)
{
    if (shown)
        QToolTip::showText(QCursor::pos(), text, over);
    else
        QToolTip::hideText();
}

/// A bar series of one set in the accent colour, with its hints.
QBarSeries* barSeries(const QString& name, const std::vector<int>& values, QBarSet** set)
{
    *set = new QBarSet(name);
    for (const int value : values)
        **set << value;
    const QColor colour = darkPalette() ? QColor(230, 130, 30) : skin::kAccent;
    (*set)->setColor(colour);
    (*set)->setBorderColor(colour);
    auto* series = new QBarSeries;
    series->setBarWidth(0.8);
    series->append(*set);
    return series;
}

std::vector<MarketCharts::Span> spansOf(const store::MarketFigures& figures)
{
    std::vector<MarketCharts::Span> spans;
    // Past kMostDayBars days the bars become calendar months instead of days; showDays makes the
    // same test to pick its title.
    const bool months = figures.dayCount() > MarketCharts::kMostDayBars;
    for (int day = 0; day < figures.dayCount(); ++day) {
        const QDate date = figures.day(day);
        // A span starts on the first day, on every day in day mode, or on the 1st of a month in
        // month mode. So the first month may begin mid-month: days from 15.03 to 20.05 give spans
        // 15.03–31.03, 01.04–30.04 and 01.05–20.05, labelled by their first date.
        if (spans.empty() || !months || date.day() == 1) {
            MarketCharts::Span& span = spans.emplace_back();
            span.first = date;
            span.label = months ? date.toString(u"MM.yyyy"_s) : date.toString(u"dd.MM"_s);
            // Sized once per span to the number of sections, so the loop below can add by section
            // index.
            span.perSection.assign(figures.sections.size(), 0);
        }
        MarketCharts::Span& span = spans.back();
        span.last = date;
        span.total += figures.totalPerDay[day];
        for (size_t i = 0; i < figures.sections.size(); ++i)
            span.perSection[i] += figures.sections[i].perDay[day];
    }
    return spans;
}

QString spanName(const MarketCharts::Span& span)
{
    // A one-day span is named with its weekday, a longer one as a date range.
    if (span.first == span.last)
        return russian().toString(span.first, u"ddd, dd.MM.yyyy"_s);
    return span.first.toString(u"dd.MM.yyyy"_s) + u" – "_s + span.last.toString(u"dd.MM.yyyy"_s);
}

} // namespace

MarketCharts::MarketCharts(QWidget* parent)
    : QWidget(parent)
    , m_days(newView(u"daysChart"_s))
    , m_budgets(newView(u"budgetsChart"_s))
    , m_hours(newView(u"hoursChart"_s))
    , m_weekdays(newView(u"weekdaysChart"_s))
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The day chart fills the whole top row; the bottom row splits its width 3:2:1 between
    // budgets, hours and weekdays.
    layout->addWidget(m_days, 0, 0, 1, 3);
    layout->addWidget(m_budgets, 1, 0);
    layout->addWidget(m_hours, 1, 1);
    layout->addWidget(m_weekdays, 1, 2);
    layout->setRowStretch(0, 3);
    layout->setRowStretch(1, 2);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    layout->setColumnStretch(2, 1);
}

void MarketCharts::show(const store::MarketFigures& figures)
{
    m_sectionNames.clear();
    for (const store::SectionFigures& section : figures.sections)
        m_sectionNames.push_back(section.name);
    showDays(figures);
    showBudgets(figures);
    showTimes(figures);
}

void MarketCharts::showDays(const store::MarketFigures& figures)
{
    // Stored on the object because the hover and click handlers read the spans later by bar index.
    m_spans = spansOf(figures);
    const bool months = figures.dayCount() > kMostDayBars;
    QChart* chart = newChart(months ? kMonthsTitle : kDaysTitle);
    QStringList labels;
    std::vector<int> totals;
    for (const Span& span : m_spans) {
        labels << span.label;
        totals.push_back(span.total);
    }
    QBarSet* set = nullptr;
    QBarSeries* bars = barSeries(kAllSections, totals, &set);
    chart->addSeries(bars);
    QBarCategoryAxis* x = categoryAxis(labels);
    QValueAxis* y = countAxis(*std::max_element(totals.cbegin(), totals.cend()));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
    connect(set, &QBarSet::hovered, this, [this](bool shown, int index) {
        const Span& span = m_spans.at(index);
        showTip(m_days, shown, spanName(span) + u": "_s + projects(span.total) + u'\n' + kClickHint);
    });
    connect(set, &QBarSet::clicked, this, [this](int index) {
        const Span& span = m_spans.at(index);
        emit spanClicked(span.first, span.last);
    });
    for (size_t i = 0; i < m_sectionNames.size(); ++i) {
        auto* line = new QLineSeries;
        line->setName(m_sectionNames[i]);
        for (size_t at = 0; at < m_spans.size(); ++at)
            line->append(double(at), m_spans[at].perSection[i]);
        line->setPen(QPen(seriesColour(i), scaled(2)));
        // Point markers are drawn only for up to 31 spans, where they stay readable.
        line->setPointsVisible(m_spans.size() <= 31);
        chart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
        connect(line, &QLineSeries::hovered, this, [this, i](const QPointF& point, bool shown) {
            // A line's hover reports a point, not an index, so its x is rounded and clamped to a
            // valid span: an x of 2.6 shows span 3.
            const auto at = size_t(std::clamp<double>(std::round(point.x()), 0, double(m_spans.size() - 1)));
            showTip(m_days, shown,
                    m_sectionNames[i] + u", "_s + spanName(m_spans[at]) + u": "_s +
                        projects(m_spans[at].perSection[i]));
        });
    }
    replaceChart(m_days, chart);
}

void MarketCharts::showBudgets(const store::MarketFigures& figures)
{
    auto* series = new QBoxPlotSeries;
    double most = 0;
    for (const store::SectionFigures& section : figures.sections) {
        const store::BudgetFigures& budgets = section.budgets;
        // Sections without any project get no box, so box positions need not match section
        // indices; each box therefore carries its own hint.
        if (budgets.withBudget + budgets.withoutBudget == 0)
            continue;
        // The share is shown in whole percent: 0.254 becomes "без бюджета 25 %".
        const QString share = kWithoutBudget.arg(std::lround(budgets.shareWithoutBudget() * 100));
        // No whiskers: one dear project would flatten every box; the extremes are in the hint.
        auto* box = new QBoxSet(budgets.lowerQuartile, budgets.lowerQuartile, budgets.median,
                                budgets.upperQuartile, budgets.upperQuartile, section.name + u'\n' + share);
        series->append(box);
        // The axis top follows the upper quartiles, since the boxes end there and minimum and
        // maximum appear only in the hint.
        most = std::max(most, budgets.upperQuartile);
        const QString tip = section.name + u'\n' + u"медиана "_s + roubles(budgets.median) +
                            u"\nквартили "_s + roubles(budgets.lowerQuartile) + u" – "_s +
                            roubles(budgets.upperQuartile) + u"\nот "_s + roubles(budgets.minimum) +
                            u" до "_s + roubles(budgets.maximum) + u"\n"_s + projects(budgets.withBudget) +
                            u" с бюджетом, "_s + projects(budgets.withoutBudget) + u" по договорённости ("_s +
                            share + u')';
        // Kept as a property of the box so the series' hover handler can fetch it from the box it
        // is given.
        box->setProperty("tip", tip);
    }
    // When every section was skipped, the chart carries the no-projects notice instead, and the
    // empty series is deleted rather than added.
    QChart* chart = newChart(series->count() ? kBudgetsTitle : kNoSectionProjects);
    if (series->count() == 0) {
        delete series;
        replaceChart(m_budgets, chart);
        return;
    }
    const QColor colour = seriesColour(0);
    // The fill takes the first line colour with alpha 110 of 255, so the median line stays visible
    // through it.
    series->setBrush(QColor(colour.red(), colour.green(), colour.blue(), 110));
    series->setPen(QPen(textColour(), scaled(2)));
    chart->addSeries(series);
    chart->legend()->hide();
    QStringList labels;
    for (const QBoxSet* box : series->boxSets())
        labels << box->label();
    QBarCategoryAxis* x = categoryAxis(labels);
    x->setLabelsAngle(0);
    QValueAxis* y = countAxis(most, u"%.0f"_s);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    connect(series, &QBoxPlotSeries::hovered, this,
            [this](bool shown, QBoxSet* box) { showTip(m_budgets, shown, box->property("tip").toString()); });
    replaceChart(m_budgets, chart);
}

void MarketCharts::showTimes(const store::MarketFigures& figures)
{
    // Shared by the hour and weekday charts. The handler is tied to the view as its context and
    // captures names and values by copy, because the vectors passed in are temporaries.
    const auto timesChart = [this](QChartView* view, const QString& title, const QStringList& labels,
                                   const std::vector<int>& values, const QStringList& names) {
        QChart* chart = newChart(title);
        QBarSet* set = nullptr;
        QBarSeries* bars = barSeries(kAllSections, values, &set);
        // These charts use the first line colour instead of the accent that barSeries set.
        set->setColor(seriesColour(0));
        set->setBorderColor(seriesColour(0));
        chart->addSeries(bars);
        chart->legend()->hide();
        QBarCategoryAxis* x = categoryAxis(labels);
        x->setLabelsAngle(0);
        QValueAxis* y = countAxis(*std::max_element(values.cbegin(), values.cend()));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        bars->attachAxis(x);
        bars->attachAxis(y);
        connect(set, &QBarSet::hovered, view, [view, names, values](bool shown, int index) {
            showTip(view, shown, names.at(index) + u": "_s + projects(values.at(size_t(index))));
        });
        replaceChart(view, chart);
    };
    QStringList hourLabels;
    QStringList hourNames;
    for (int hour = 0; hour < 24; ++hour) {
        // Every third hour is named; the axis wants its labels distinct, so the others are blanks
        // of different lengths.
        hourLabels << (hour % 3 == 0 ? QString::number(hour) : QString(hour, u' '));
        // The full hour range for the hint: hour 23 gives "23:00–24:00".
        hourNames << u"%1:00–%2:00"_s.arg(hour).arg(hour + 1);
    }
    timesChart(m_hours, kHoursTitle, hourLabels, {figures.perHour.cbegin(), figures.perHour.cend()},
               hourNames);
    QStringList weekdays;
    // The same weekday list serves as both axis labels and hint names.
    for (const QString& day : kWeekdays)
        weekdays << day;
    timesChart(m_weekdays, kWeekdaysTitle, weekdays, {figures.perWeekday.cbegin(), figures.perWeekday.cend()},
               weekdays);
}

} // namespace kestrova::ui
