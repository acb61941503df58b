/*
 * Checks readMarketFigures against counts worked out by hand, all over a period ending at the
 * fixed kNow. The figures are projects per day and per subscribed section, per hour and per
 * weekday, and budgets converted to roubles with quartiles. init gives every test a freshly made
 * database open on m_connection. fillArchive adds three subscriptions and eight projects whose
 * dates and budgets the data rows refer to. Further tests cover marketPeriodStart,
 * readProjectIdsOfDays, an archive that is empty or only quiet, and that the market queries run
 * from covering indexes.
 */
#include "store/Connection.h"
#include "store/MarketFigures.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <initializer_list>

using namespace kestrova;
using namespace Qt::StringLiterals;
using kestrova::test::queryPlan;

namespace {

// Category rows of the shipped database: the section "Разработка сайтов" and two of its
// subsections, "Дизайн / Логотипы" and "Дизайн / Фирменный стиль".
constexpr qint64 kSitesSection = 1;
// As the tests expect, projects linked to kWebProgramming, kMarkup or kSitesSection count for the
// subscription with cat 1 and subcat 0. Projects linked to kLogos count for the one with cat 3 and
// subcat 27, and kCorporateStyle matches no subscription.
constexpr qint64 kWebProgramming = 2;
constexpr qint64 kMarkup = 4;
constexpr qint64 kLogos = 30;
constexpr qint64 kCorporateStyle = 31;

/// Sunday, 13 December 2026, noon: the test's "now".
const QDateTime kNow(QDate(2026, 12, 13), QTime(12, 0));

// Inserts one project with its DateCreate text, budget and currency, links it to each of
// `categories` and returns the new key. fillArchive gives projects without a budget a budget of 0
// and an empty currency.
qint64 addProject(const QSqlDatabase& db, const QString& created, int budget, const QString& cy,
                  std::initializer_list<qint64> categories)
{
    // Counts across all tests of the run, so guids stay distinct although each test gets a new
    // database.
    static int serial = 0;
    const QString guid = u"market-%1"_s.arg(++serial);
    QSqlQuery insert = store::prepare(db, store::sql::kInsertProject);
    insert.bindValue(u":title"_s, guid);
    insert.bindValue(u":link"_s, QString(u"https://freelance.example/projects/"_s + guid));
    insert.bindValue(u":description"_s, u"Описание"_s);
    insert.bindValue(u":guid"_s, guid);
    insert.bindValue(u":DateCreate"_s, created);
    insert.bindValue(u":Budget"_s, budget);
    insert.bindValue(u":Cy"_s, cy);
    store::exec(insert);
    const qint64 id = insert.lastInsertId().toLongLong();
    // Prepared once and bound again for each category; an empty list leaves the project without
    // links.
    QSqlQuery link = store::prepare(db, store::sql::kInsertLink);
    for (const qint64 category : categories) {
        link.bindValue(u":project"_s, id);
        link.bindValue(u":category"_s, category);
        store::exec(link);
    }
    return id;
}

// Adds a subscription; fillArchive uses subcat 0 for a whole section.
void subscribe(const QSqlDatabase& db, int cat, int subcat, const QString& name)
{
    QSqlQuery insert = store::prepare(db, store::sql::kInsertSubscription);
    insert.bindValue(u":cat"_s, cat);
    insert.bindValue(u":subcat"_s, subcat);
    insert.bindValue(u":name"_s, name);
    store::exec(insert);
}

// Turns a braced list into a std::vector<int>, so the comparisons with totalPerDay and perDay have
// matching types.
std::vector<int> counts(std::initializer_list<int> values)
{
    return std::vector<int>(values);
}

} // namespace

class TestMarketFigures : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    store::Connection m_connection;
    // Returns the handle of m_connection, which stays open between init and cleanup.
    QSqlDatabase db() const { return m_connection.database(); }
    /// The projects' keys, in the order fillArchive stores them.
    std::vector<qint64> m_ids;

    /// Three subscriptions (a whole section, a subsection, a section without projects) and eight
    /// projects whose figures are worked out by hand in the tests.
    void fillArchive()
    {
        subscribe(db(), 1, 0, u"Разработка сайтов"_s);
        subscribe(db(), 3, 27, u"Логотипы"_s);
        subscribe(db(), 2, 0, u"Программирование"_s);
        // Dates fall on Sunday 13 December (two), Saturday 12 (two, one at 23:59:59), Thursday 10
        // (two), 1 November and 1 January 2025. The trailing figures are the roubles the budget
        // tests expect, which imply 30 roubles for each $ and FM and 40 for each Euro.
        m_ids = {
            // Two subsections of one section: counted once there.
            addProject(db(), u"2026-12-13 09:15:00"_s, 1000, u"руб."_s, {kWebProgramming, kMarkup}),
            addProject(db(), u"2026-12-13 10:40:00"_s, 100, u"$"_s, {kSitesSection}),             // 3000
            addProject(db(), u"2026-12-12 09:05:00"_s, 0, {}, {kWebProgramming}),                 // no budget
            addProject(db(), u"2026-12-12 23:59:59"_s, 50, u"Euro"_s, {kLogos, kWebProgramming}), // 2000
            addProject(db(), u"2026-12-10 14:00:00"_s, 5000, u"руб."_s, {kLogos}),
            addProject(db(), u"2026-12-10 14:30:00"_s, 0, {}, {kCorporateStyle}),     // no subscription
            addProject(db(), u"2026-11-01 08:00:00"_s, 200, u"$"_s, {kSitesSection}), // 6000
            addProject(db(), u"2025-01-01 12:00:00"_s, 100, u"FM"_s, {kLogos}),       // 3000
        };
    }

private slots:
    // The folder lives as long as the test object, so the previous test's database is removed
    // before a new one is made and opened.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(m_dir.filePath(u"db.mdb"_s));
        m_connection.openFile(test::makeDatabase(m_dir.path()));
    }
    void cleanup() { m_connection.close(); }

    // Week, month and quarter start at midnight 6, 29 and 89 days before kNow's date, so kNow's
    // day is the last of 7, 30 and 90. All has no start string and runs from 2025-01-01, the
    // oldest project, to 2026-12-13: 712 days counting both ends. The week and month hold the six
    // December projects, the quarter adds 1 November, and All holds all eight.
    void periodStartsAtMidnightOfItsFirstDay_data()
    {
        QTest::addColumn<store::MarketPeriod>("period");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("days");
        QTest::addColumn<qint64>("total");
        QTest::newRow("7 days") << store::MarketPeriod::Week << u"2026-12-07 00:00:00"_s << 7 << qint64(6);
        QTest::newRow("30 days") << store::MarketPeriod::Month << u"2026-11-14 00:00:00"_s << 30 << qint64(6);
        QTest::newRow("90 days") << store::MarketPeriod::Quarter << u"2026-09-15 00:00:00"_s << 90
                                 << qint64(7);
        // The whole archive starts on the day of its oldest project.
        QTest::newRow("all") << store::MarketPeriod::All << QString() << 712 << qint64(8);
    }
    // The last day of the figures must be kNow's date, and the per-day counts must add up to the
    // total.
    void periodStartsAtMidnightOfItsFirstDay()
    {
        QFETCH(store::MarketPeriod, period);
        QFETCH(QString, start);
        QFETCH(int, days);
        QFETCH(qint64, total);
        QCOMPARE(store::marketPeriodStart(period, kNow), start);
        fillArchive();
        const store::MarketFigures figures = store::readMarketFigures(db(), period, kNow);
        QVERIFY(!figures.archiveEmpty);
        QCOMPARE(figures.dayCount(), days);
        QCOMPARE(figures.day(days - 1), kNow.date());
        QCOMPARE(figures.total, total);
        qint64 perDay = 0;
        for (const int count : figures.totalPerDay)
            perDay += count;
        QCOMPARE(perDay, total);
    }

    // Index 0 is Monday 7 December, so indexes 3, 5 and 6 are 10, 12 and 13 December. Sites gets
    // projects 3 and 4 on Saturday (4 through kWebProgramming) and 1 and 2 on Sunday, with 1
    // counted once despite two categories. Logos gets project 5 on Thursday and 4 on Saturday.
    // Project 6 counts only in the total, and sections follow the order the subscriptions were
    // added.
    void countsProjectsPerDayAndSection()
    {
        fillArchive();
        const store::MarketFigures figures = store::readMarketFigures(db(), store::MarketPeriod::Week, kNow);
        QCOMPARE(figures.firstDay, QDate(2026, 12, 7));
        QCOMPARE(figures.totalPerDay, counts({0, 0, 0, 2, 0, 2, 2}));
        QCOMPARE(figures.sections.size(), size_t(3));
        QCOMPARE(figures.sections[0].name, u"Разработка сайтов"_s);
        QCOMPARE(figures.sections[0].perDay, counts({0, 0, 0, 0, 0, 2, 2}));
        QCOMPARE(figures.sections[1].name, u"Логотипы"_s);
        QCOMPARE(figures.sections[1].perDay, counts({0, 0, 0, 1, 0, 1, 0}));
        QCOMPARE(figures.sections[2].name, u"Программирование"_s);
        QCOMPARE(figures.sections[2].perDay, counts({0, 0, 0, 0, 0, 0, 0}));
    }

    void countsHoursAndWeekdays()
    {
        fillArchive();
        const store::MarketFigures figures = store::readMarketFigures(db(), store::MarketPeriod::Week, kNow);
        // Only the week's six projects count: 09:15 and 09:05 in hour 9, 10:40 in 10, 14:00 and
        // 14:30 in 14, 23:59:59 in 23.
        std::array<int, 24> hours{};
        hours[9] = 2;
        hours[10] = 1;
        hours[14] = 2;
        hours[23] = 1;
        QCOMPARE(figures.perHour, hours);
        // Thursday, Saturday and Sunday, Monday first.
        QCOMPARE(figures.perWeekday, (std::array<int, 7>{0, 0, 0, 2, 0, 2, 2}));
    }

    // The quartiles interpolate between sorted budgets at position (n - 1) × q. For 1000, 2000,
    // 3000 the lower quartile sits at 0.5, giving 1500. For 1000, 2000, 3000, 6000 it sits at
    // 0.75, giving 1750, and the upper at 2.25, giving 3000 + 0.25 × 3000 = 3750.
    void budgetsInRoublesWithQuartiles_data()
    {
        QTest::addColumn<store::MarketPeriod>("period");
        QTest::addColumn<int>("section");
        QTest::addColumn<qint64>("withBudget");
        QTest::addColumn<qint64>("withoutBudget");
        QTest::addColumn<QList<double>>("figures"); // minimum, quartiles, maximum
        // 1000 руб., 100 $ and 50 Euro: 1000, 2000, 3000; one without a budget.
        QTest::newRow("sites, 7 days") << store::MarketPeriod::Week << 0 << qint64(3) << qint64(1)
                                       << QList<double>{1000, 1500, 2000, 2500, 3000};
        // 50 Euro and 5000 руб.: 2000 and 5000.
        QTest::newRow("logos, 7 days") << store::MarketPeriod::Week << 1 << qint64(2) << qint64(0)
                                       << QList<double>{2000, 2750, 3500, 4250, 5000};
        // 200 $ more: 1000, 2000, 3000, 6000.
        QTest::newRow("sites, all") << store::MarketPeriod::All << 0 << qint64(4) << qint64(1)
                                    << QList<double>{1000, 1750, 2500, 3750, 6000};
        // 100 FM more: 2000, 3000, 5000.
        QTest::newRow("logos, all") << store::MarketPeriod::All << 1 << qint64(3) << qint64(0)
                                    << QList<double>{2000, 2500, 3000, 4000, 5000};
        // Programming has no projects, so every figure is 0.
        QTest::newRow("no projects") << store::MarketPeriod::All << 2 << qint64(0) << qint64(0)
                                     << QList<double>{0, 0, 0, 0, 0};
    }
    // The expected share is the part without budget, or 0 when the section has no projects; for
    // sites over 7 days, 1 of 4 gives 0.25.
    void budgetsInRoublesWithQuartiles()
    {
        QFETCH(store::MarketPeriod, period);
        QFETCH(int, section);
        QFETCH(qint64, withBudget);
        QFETCH(qint64, withoutBudget);
        QFETCH(QList<double>, figures);
        fillArchive();
        const store::BudgetFigures budgets =
            store::readMarketFigures(db(), period, kNow).sections.at(section).budgets;
        QCOMPARE(budgets.withBudget, withBudget);
        QCOMPARE(budgets.withoutBudget, withoutBudget);
        QCOMPARE((QList<double>{budgets.minimum, budgets.lowerQuartile, budgets.median, budgets.upperQuartile,
                                budgets.maximum}),
                 figures);
        const double share =
            withBudget + withoutBudget ? double(withoutBudget) / (withBudget + withoutBudget) : 0;
        QCOMPARE(budgets.shareWithoutBudget(), share);
    }

    void countsFromIndexesAloneAlsoInAnUpgradedFile_data()
    {
        QTest::addColumn<bool>("upgraded");
        QTest::newRow("a new file") << false;
        QTest::newRow("a file of before the dates with budgets, upgraded") << true;
    }
    // The upgraded row drops projects_date_budget before filling, so upgradeNeeded must notice and
    // upgradeSchema must bring it back. Either way, both market queries must read a covering index
    // and need no temporary B-tree, SQLite's sign of an extra sorting or grouping step. The
    // figures must match countsProjectsPerDayAndSection.
    void countsFromIndexesAloneAlsoInAnUpgradedFile()
    {
        QFETCH(bool, upgraded);
        if (upgraded)
            store::exec(db(), u"DROP INDEX projects_date_budget"_s);
        fillArchive();
        if (upgraded) {
            QVERIFY(store::upgradeNeeded(db()));
            store::upgradeSchema(db());
        }
        const std::pair<QString, QString> scans[] = {
            {store::sql::kSelectMarketProjects, u"COVERING INDEX projects_date_budget"_s},
            {store::sql::kSelectMarketLinks, u"COVERING INDEX project_cat_pair"_s}};
        for (const auto& [statement, index] : scans) {
            const QString plan = queryPlan(db(), statement);
            QVERIFY2(plan.contains(index) && !plan.contains(u"TEMP B-TREE"_s), qPrintable(plan));
        }
        const store::MarketFigures figures = store::readMarketFigures(db(), store::MarketPeriod::Week, kNow);
        QCOMPARE(figures.totalPerDay, counts({0, 0, 0, 2, 0, 2, 2}));
        QCOMPARE(figures.sections[0].perDay, counts({0, 0, 0, 0, 0, 2, 2}));
        QCOMPARE(figures.sections[0].budgets.median, 2000.0);
        QCOMPARE(figures.sections[1].perDay, counts({0, 0, 0, 1, 0, 1, 0}));
    }

    // Day ranges include both ends: Saturday alone returns projects 3 and 4, the latter at
    // 23:59:59, and Friday returns none. Keys come in key order rather than date order, as the
    // third call shows with the 10 December projects after those of the 12th.
    void projectsOfSomeDaysAreFoundByTheirDates()
    {
        fillArchive();
        const QDate saturday(2026, 12, 12);
        QCOMPARE(store::readProjectIdsOfDays(db(), saturday, saturday),
                 (std::vector<qint64>{m_ids[2], m_ids[3]}));
        QCOMPARE(store::readProjectIdsOfDays(db(), QDate(2026, 12, 11), QDate(2026, 12, 11)),
                 std::vector<qint64>());
        // A month's bar: the last second of its last day belongs to it.
        QCOMPARE(store::readProjectIdsOfDays(db(), QDate(2026, 12, 1), saturday),
                 (std::vector<qint64>{m_ids[2], m_ids[3], m_ids[4], m_ids[5]}));
    }

    // One subscription but no projects: the archive counts as empty and has no days at all.
    void anEmptyArchiveHasNoDays()
    {
        subscribe(db(), 1, 0, u"Разработка сайтов"_s);
        const store::MarketFigures figures = store::readMarketFigures(db(), store::MarketPeriod::All, kNow);
        QVERIFY(figures.archiveEmpty);
        QCOMPARE(figures.total, qint64(0));
        QCOMPARE(figures.dayCount(), 0);
    }

    // Projects exist, so the archive is not empty, but none fall in the week, which therefore has
    // no days and a total of 0.
    void aQuietPeriodIsNotAnEmptyArchive()
    {
        addProject(db(), u"2025-01-01 12:00:00"_s, 0, {}, {kSitesSection});
        // A date another tool left unreadable counts nowhere.
        addProject(db(), u"вчера"_s, 0, {}, {kSitesSection});
        const store::MarketFigures week = store::readMarketFigures(db(), store::MarketPeriod::Week, kNow);
        QVERIFY(!week.archiveEmpty);
        QCOMPARE(week.total, qint64(0));
        QCOMPARE(week.dayCount(), 0);
        // The readable 2025 project counts for All and the unreadable one does not, giving 1.
        QCOMPARE(store::readMarketFigures(db(), store::MarketPeriod::All, kNow).total, qint64(1));
    }
};

QTEST_GUILESS_MAIN(TestMarketFigures)
#include "tst_marketfigures.moc"
