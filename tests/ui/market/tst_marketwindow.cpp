/*
 * Drives the market window offscreen against a fresh test database for each test function, filling
 * projects and subscriptions directly with the store's insert statements before the window opens.
 * The window gets a fixed clock, so day, hour and weekday buckets land on known indexes, and each
 * test waits for figuresShown before reading anything. The checks cover the sentence shown for an
 * empty archive or for a period without projects, the series each chart view draws and their
 * palette colours, the request a day's bar sends when clicked, and the month-per-bar spans of the
 * whole archive.
 */
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "tests/support/TestDatabase.h"
#include "ui/market/MarketCharts.h"
#include "ui/market/MarketWindow.h"
#include "ui/widgets/Skin.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxPlotSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

// Fixed noon clock handed to the window, so which stored dates fall inside the default thirty
// days, and on which bar, never depends on when the test runs.
const QDateTime kNow(QDate(2026, 12, 13), QTime(12, 0));

// Inserts one project and links it to one category. The static counter lives across test
// functions, so each call gets a distinct guid such as market-1, market-2, reused as title,
// description and link suffix. A budget of 0 with an empty currency stands for a project without a
// budget.
void addProject(const QSqlDatabase& db, const QString& created, int budget, const QString& cy,
                qint64 category)
{
    static int serial = 0;
    const QString guid = u"market-%1"_s.arg(++serial);
    QSqlQuery insert = store::prepare(db, store::sql::kInsertProject);
    insert.bindValue(u":title"_s, guid);
    insert.bindValue(u":link"_s, QString(u"https://freelance.example/"_s + guid));
    insert.bindValue(u":description"_s, guid);
    insert.bindValue(u":guid"_s, guid);
    insert.bindValue(u":DateCreate"_s, created);
    insert.bindValue(u":Budget"_s, budget);
    insert.bindValue(u":Cy"_s, cy);
    store::exec(insert);
    QSqlQuery link = store::prepare(db, store::sql::kInsertLink);
    // The link row needs the id the project insert just produced, so it must run after the first
    // exec.
    link.bindValue(u":project"_s, insert.lastInsertId());
    link.bindValue(u":category"_s, category);
    store::exec(link);
}

// Adds a subscription to a whole category: subcat 0 means no subcategory.
void subscribe(const QSqlDatabase& db, int cat, const QString& name)
{
    QSqlQuery insert = store::prepare(db, store::sql::kInsertSubscription);
    insert.bindValue(u":cat"_s, cat);
    insert.bindValue(u":subcat"_s, 0);
    insert.bindValue(u":name"_s, name);
    store::exec(insert);
}

// Collects the chart's series of one type in the chart's order and skips the others; the days view
// holds both bars and lines, so tests pick them apart this way.
template <typename Series> QList<Series*> seriesOf(QChartView* view)
{
    QList<Series*> found;
    for (QAbstractSeries* series : view->chart()->series())
        if (auto* typed = qobject_cast<Series*>(series))
            found << typed;
    return found;
}

} // namespace

class TestMarketWindow : public QObject
{
    Q_OBJECT

private:
    // One temporary folder shared by all test functions; init clears the database file in it
    // before each one.
    QTemporaryDir m_dir;
    QString m_path;

    /// Opens the window on the test's database and waits for its first figures.
    std::unique_ptr<ui::MarketWindow> openWindow()
    {
        // The lambda is the window's clock.
        auto window = std::make_unique<ui::MarketWindow>(m_path, [] { return kNow; });
        // The spy is connected before open() so the first figuresShown is recorded however soon it
        // comes.
        QSignalSpy shown(window.get(), &ui::MarketWindow::figuresShown);
        window->open();
        // On timeout returns null, so the caller's QVERIFY fails the test instead of it touching a
        // half-opened window.
        if (!shown.wait(10000))
            return nullptr;
        return window;
    }

private slots:
    // The skin is applied once to the application; the palette checks below compare chart colours
    // with it.
    void initTestCase() { ui::applyDarkSkin(*qApp); }
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Removes the db.mdb an earlier test function left in the shared folder, so each test
        // starts from a freshly made database.
        QFile::remove(m_dir.filePath(u"db.mdb"_s));
        m_path = test::makeDatabase(m_dir.path());
    }

    // With no projects at all the charts stay hidden and the empty-archive sentence is shown
    // instead.
    void anEmptyArchiveShowsASentence()
    {
        const auto window = openWindow();
        QVERIFY(window);
        QVERIFY(!window->chartsShown());
        QCOMPARE(window->sentence()->text(), ui::MarketWindow::kEmptyArchiveText);
        QVERIFY(window->sentence()->isVisible());
    }

    void drawsASeriesPerSectionInThePalette()
    {
        {
            store::Connection connection;
            connection.openFile(m_path);
            subscribe(connection.database(), 1, u"Разработка сайтов"_s);
            subscribe(connection.database(), 3, u"Дизайн"_s);
            // Three projects fall in the default thirty days: one on the clock's own day and two
            // on the day before. The fourth is months earlier and only counts for the whole
            // archive.
            addProject(connection.database(), u"2026-12-13 09:00:00"_s, 1000, u"руб."_s, 2);
            addProject(connection.database(), u"2026-12-12 10:00:00"_s, 0, {}, 30);
            addProject(connection.database(), u"2026-12-12 11:00:00"_s, 100, u"$"_s, 30);
            addProject(connection.database(), u"2026-01-12 11:00:00"_s, 100, u"$"_s, 30);
        }
        const auto window = openWindow();
        QVERIFY(window);
        QVERIFY(window->chartsShown());
        ui::MarketCharts* charts = window->charts();
        // Thirty days, a bar each; a line per subscription.
        QCOMPARE(charts->spans().size(), size_t(30));
        const auto bars = seriesOf<QBarSeries>(charts->daysView());
        QCOMPARE(bars.size(), 1);
        // Index 29 is the clock's own day with one project; index 28 is the day before with two,
        // whatever their budgets.
        QCOMPARE(bars[0]->barSets()[0]->at(29), 1.0);
        QCOMPARE(bars[0]->barSets()[0]->at(28), 2.0);
        const auto lines = seriesOf<QLineSeries>(charts->daysView());
        QCOMPARE(lines.size(), 2);
        // Lines follow the subscriptions in order; the second one counts the two projects of the
        // day before.
        QCOMPARE(lines[1]->name(), u"Дизайн"_s);
        QCOMPARE(lines[1]->at(28).y(), 2.0);
        const auto boxes = seriesOf<QBoxPlotSeries>(charts->budgetsView());
        QCOMPARE(boxes.size(), 1);
        // Two box sets; the second's label gives the share of its projects that had no budget.
        QCOMPARE(boxes[0]->count(), 2);
        QVERIFY(boxes[0]->boxSets()[1]->label().contains(u"без бюджета 50 %"_s));
        // Hour 11 holds one project because the other 11:00 project lies outside the thirty days.
        // The two projects of the day before share one weekday slot, hence 2.0.
        QCOMPARE(seriesOf<QBarSeries>(charts->hoursView())[0]->barSets()[0]->at(11), 1.0);
        QCOMPARE(seriesOf<QBarSeries>(charts->weekdaysView())[0]->barSets()[0]->at(5), 2.0);

        const QPalette palette = QApplication::palette();
        for (QChartView* view : {charts->daysView(), charts->budgetsView(), charts->hoursView()}) {
            // Chart background, title colour and title font follow the application palette and
            // font, here the dark skin.
            QCOMPARE(view->chart()->backgroundBrush().color(), palette.color(QPalette::Base));
            QCOMPARE(view->chart()->titleBrush().color(), palette.color(QPalette::Text));
            QCOMPARE(view->chart()->titleFont().family(), QApplication::font().family());
        }

        // A day's bar asks for that day's projects.
        QSignalSpy requested(window.get(), &ui::MarketWindow::projectsRequested);
        // Emitting the bar set's clicked signal with index 28 acts as a click on the day before;
        // the request has that single day as both start and end.
        emit bars[0]->barSets()[0]->clicked(28);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested[0][0].toDate(), QDate(2026, 12, 12));
        QCOMPARE(requested[0][1].toDate(), QDate(2026, 12, 12));

        // A week without projects says so; the whole archive is drawn a month a bar.
        QSignalSpy shown(window.get(), &ui::MarketWindow::figuresShown);
        // The new figures arrive through figuresShown again, so the test waits for it before
        // reading the spans.
        window->setPeriod(store::MarketPeriod::All);
        QVERIFY(shown.wait(10000));
        QVERIFY(window->chartsShown());
        QCOMPARE(charts->spans().size(), size_t(12));
        // The first span starts at the earliest project's own date rather than at the start of its
        // month; later spans start on the first of each month, twelve in all. The last month holds
        // the three projects of the clock's month.
        QCOMPARE(charts->spans().front().first, QDate(2026, 1, 12));
        QCOMPARE(charts->spans().back().first, QDate(2026, 12, 1));
        QCOMPARE(charts->spans().back().total, 3);
    }

    // One project a year before the clock: the archive is not empty, but nothing falls in the
    // default period, so the quiet-period sentence is shown.
    void aQuietPeriodShowsASentence()
    {
        {
            store::Connection connection;
            connection.openFile(m_path);
            addProject(connection.database(), u"2025-12-12 10:00:00"_s, 0, {}, 30);
        }
        const auto window = openWindow();
        QVERIFY(window);
        QVERIFY(!window->chartsShown());
        QCOMPARE(window->sentence()->text(), ui::MarketWindow::kQuietPeriodText);
    }
};

// QTEST_MAIN supplies main with the application the widgets need; the moc include is required
// because the Q_OBJECT class lives in this file.
QTEST_MAIN(TestMarketWindow)
#include "tst_marketwindow.moc"
