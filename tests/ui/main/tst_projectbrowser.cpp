// The project browser in the main window: the two lists, the details of the current project and
// the notes typed into it, sorting, the search, and the lists' refresh after a run.
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestFeeds.h"
#include "tests/ui/main/MainWindowTest.h"
#include "ui/Translations.h"
#include "ui/main/CategoryListModel.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/widgets/LinkEdit.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace kestrova;
using namespace kestrova::test;
using namespace Qt::StringLiterals;

namespace {

/// Records the addresses the desktop was asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Every address passed to open, in the order the calls came.
    QList<QUrl> opened;
public slots:
    // Found by its name, which setUrlHandler is given as the string "open".
    void open(const QUrl& url) { opened << url; }
};

} // namespace

// Runs on the helpers of MainWindowTest: a fresh database and settings for each test through
// setUp, projects made by addProject, and windows started by start or startShown.
class TestProjectBrowser : public MainWindowTest
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // A and B are recent, an hour and two hours old, while C and D, three and four days old, are
    // in the archive; each page starts on its newest project.
    void detailsFollowTheActivePage()
    {
        const qint64 a = addProject(u"A"_s, m_now.addSecs(-3600), 1000, u"руб."_s);
        // Linked to two categories, A's list shows the second under the first's name, as the names
        // check below expects.
        linkCategory(a, u"Разработка сайтов"_s);
        linkCategory(a, u"Веб-программирование"_s);
        addProject(u"B"_s, m_now.addSecs(-7200));
        addProject(u"C"_s, m_now.addDays(-3), 300, u"USD"_s);
        addProject(u"D"_s, m_now.addDays(-4), 0, u"USD"_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        ui::ProjectDetailsPanel* details = window->browser()->details();
        // addProject titles each project "Проект " followed by its key, so the title label tells
        // which project the panel shows.
        auto shows = [details](const QString& guid) {
            return details->titleLabel()->text() == u"Проект "_s + guid;
        };

        QCOMPARE(window->browser()->pages()->currentIndex(), 0);
        QVERIFY(shows(u"A"_s));
        QCOMPARE(details->linkEdit()->text(), u"https://freelance.example/projects/A"_s);
        QCOMPARE(details->descriptionMemo()->toPlainText(), u"Описание A"_s);
        QCOMPARE(details->budgetLabel()->text(), u"1000 руб."_s);
        QCOMPARE(window->browser()->categoryList()->names(),
                 (QStringList{u"Разработка сайтов"_s, u"Разработка сайтов / Веб-программирование"_s}));

        // The panel follows the highlighted project of the page in view.
        window->browser()->pages()->setCurrentIndex(1);
        // Switching pages shows the archive's current project, C, the newest there.
        QCOMPARE(currentGuid(window, window->browser()->archiveGrid()), u"C"_s);
        QVERIFY(shows(u"C"_s));
        QCOMPARE(details->budgetLabel()->text(), u"300 USD"_s);
        QCOMPARE(details->linkEdit()->text(), u"https://freelance.example/projects/C"_s);
        // C has no categories linked, so the category list empties with the switch.
        QCOMPARE(window->browser()->categoryList()->rowCount(), 0);

        clickRow(window->browser()->archiveGrid(), 1);
        QVERIFY(shows(u"D"_s));
        // A budget of 0 that comes with a currency still shows its label.
        QCOMPARE(details->budgetLabel()->text(), u"0 USD"_s);
        QVERIFY(!details->budgetLabel()->isHidden());

        window->browser()->pages()->setCurrentIndex(0);
        QVERIFY(shows(u"A"_s));
        QCOMPARE(window->browser()->categoryList()->rowCount(), 2);
        clickRow(window->browser()->recentGrid(), 1);
        QVERIFY(shows(u"B"_s));
        // B has neither budget nor currency, so the label is hidden.
        QVERIFY(details->budgetLabel()->isHidden());
    }

    void noteTypedBeforeAPageSwitchStaysWithItsProject()
    {
        addProject(u"R"_s, m_now.addSecs(-60));
        addProject(u"A"_s, m_now.addDays(-3));
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        QPlainTextEdit* memo = window->browser()->details()->descriptionMemo();
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        // The typed text is only in the editor until the page changes; the switch writes it to R,
        // as the stored descriptions below show.
        typeText(memo, u" — позвонить"_s);

        window->browser()->pages()->setCurrentIndex(1);
        QCOMPARE(window->browser()->details()->titleLabel()->text(), u"Проект A"_s);
        // The editor now holds A's stored text; nothing of R's note moved to A.
        QCOMPARE(memo->toPlainText(), u"Описание A"_s);
        QCOMPARE(storedDescription(u"R"_s), u"Описание R — позвонить"_s);
        QCOMPARE(storedDescription(u"A"_s), u"Описание A"_s);

        // A note typed now belongs to the archive's project.
        memo->moveCursor(QTextCursor::End);
        typeText(memo, u"!"_s);
        window->browser()->pages()->setCurrentIndex(0);
        QCOMPARE(memo->toPlainText(), u"Описание R — позвонить"_s);
        // The "!" went to A, typed while the archive was in front, and R's editor text is read
        // back from what was stored.
        QCOMPARE(storedDescription(u"A"_s), u"Описание A!"_s);
    }

    void noteSurvivesAnUpdateRun_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("recent") << 0;
        QTest::newRow("archive") << 1;
    }

    void noteSurvivesAnUpdateRun()
    {
        // A real run against the HTTPS test server refreshes the project the user wrote a note in.
        QFETCH(int, page);
        test::HttpsTestServer server;
        QVERIFY(server.listen());
        settings::IniFile ini(iniPath());
        settings::write(ini, settings::keys::kExchangeHost, server.host());
        settings::write(ini, settings::keys::kCaFile, test::HttpsTestServer::caFile());
        // A subscription to section 1, subsection 0, the feed the server answers for.
        QSqlQuery subscribe = store::prepare(db(), store::sql::kInsertSubscription);
        subscribe.bindValue(u":cat"_s, 1);
        subscribe.bindValue(u":subcat"_s, 0);
        subscribe.bindValue(u":name"_s, u"Разработка сайтов • Весь раздел"_s);
        store::exec(subscribe);
        // An hour old places N on the recent page, five days old in the archive, so the edited
        // project sits on the page under test.
        const QDateTime published = page == 0 ? m_now.addSecs(-3600) : m_now.addDays(-5);
        addProject(u"N"_s, published);
        test::Item item{"N"};
        item.title = "Новый заголовок";
        item.description = "Описание от биржи";
        // The feed's item has N's key and the same publication moment, written in RSS's GMT date
        // form.
        item.pubDate = published.toUTC().toString(u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s).toLatin1();
        server.setResponse(test::feedTarget(1, 0), test::TestResponse::ok(test::rss({item})));

        ui::MainWindow* window = startShown();
        QVERIFY(window);
        window->browser()->pages()->setCurrentIndex(page);
        QCOMPARE(window->browser()->details()->titleLabel()->text(), u"Проект N"_s);
        QPlainTextEdit* memo = window->browser()->details()->descriptionMemo();
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        typeText(memo, u" — моя заметка"_s);

        window->updateButton()->click();
        QVERIFY(waitForRunEnd());
        // Exactly one request for the feed shows a single real run happened.
        QCOMPARE(server.hits(test::feedTarget(1, 0)), 1);
        tick(window); // the refresh after the run
        // The title is taken from the feed, while the description keeps the user's note instead of
        // the feed's text.
        QCOMPARE(window->browser()->details()->titleLabel()->text(), u"Новый заголовок"_s);
        QCOMPARE(memo->toPlainText(), u"Описание N — моя заметка"_s);
        QCOMPARE(storedDescription(u"N"_s), u"Описание N — моя заметка"_s);

        // And at the next run too, when the note was written already.
        window->updateButton()->click();
        QVERIFY(waitForRunEnd());
        tick(window);
        QCOMPARE(storedDescription(u"N"_s), u"Описание N — моя заметка"_s);
        // Neither run left a problem to report.
        QVERIFY(window->runProblemsLabel()->isHidden());
    }

    void budgetLabel_data()
    {
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("cy");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("labelShown");
        // A budget of nothing shows nothing in the column, whatever currency came with it.
        QTest::newRow("no budget") << 0 << QString() << QString() << false;
        // A zero budget with a currency leaves the column empty yet shows the details label.
        QTest::newRow("zero with a currency") << 0 << u"USD"_s << QString() << true;
        QTest::newRow("amount") << 1500 << u"руб."_s << u"1500 руб."_s << true;
    }

    void budgetLabel()
    {
        QFETCH(int, budget);
        QFETCH(QString, cy);
        QFETCH(QString, column);
        QFETCH(bool, labelShown);
        addProject(u"P"_s, m_now, budget, cy);
        ui::MainWindow* window = start();
        const QModelIndex cell =
            window->browser()->recentList()->index(0, ui::ProjectListModel::BudgetColumn);
        QCOMPARE(cell.data().toString(), column);
        // The label's visibility is compared as shown rather than hidden, matching the column
        // labelShown.
        QCOMPARE(!window->browser()->details()->budgetLabel()->isHidden(), labelShown);
    }

    void footerCountsAndEmptyGridSaysSo()
    {
        for (int i = 0; i < 3; ++i)
            addProject(u"R%1"_s.arg(i), m_now.addSecs(-i * 60));
        // Exactly two days old is still recent.
        addProject(u"edge"_s, m_now.addDays(-2));
        subscribeUnreachable(); // with no subscription the first-start guide stands in its place
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        // The two-day-old project counts with the three newer ones, four in all, and the archive
        // is empty.
        QCOMPARE(window->browser()->recentGrid()->footerText(), u"Всего: 4"_s);
        QCOMPARE(window->browser()->archiveGrid()->footerText(), u"Всего: 0"_s);

        window->browser()->pages()->setCurrentIndex(1);
        ui::GridView* empty = window->browser()->archiveGrid()->view();
        // The grid must be on screen before its viewport is grabbed.
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(ui::GridView::kEmptyText, u"<Список пуст>"_s);
        // Counts pixels in the grid's top 30 rows that differ from the base colour; more than 20
        // of them means the empty text was drawn.
        const QImage image = empty->viewport()->grab().toImage();
        const QColor base = empty->palette().color(QPalette::Base);
        int written = 0;
        for (int y = 0; y < qMin(image.height(), 30); ++y)
            for (int x = 0; x < image.width(); ++x)
                written += image.pixelColor(x, y) != base;
        QVERIFY2(written > 20, "the empty grid shows its text");
    }

    // With b (300, ten seconds old), a (50, twenty) and c (1000, thirty), the start order is by
    // date descending, b a c; one click on budget sorts ascending, a b c; one click on date turns
    // it round, c a b; two clicks on title go ascending and then descending, c b a.
    void headerClickResortsKeepingTheCurrentProject_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("by budget") << int(ui::ProjectListModel::BudgetColumn) << 1
                                   << QStringList{u"a"_s, u"b"_s, u"c"_s};
        // The reverse of the order shown turns the rows round.
        QTest::newRow("by date, turned round")
            << int(ui::ProjectListModel::DateColumn) << 1 << QStringList{u"c"_s, u"a"_s, u"b"_s};
        QTest::newRow("by title, turned round")
            << int(ui::ProjectListModel::TitleColumn) << 2 << QStringList{u"c"_s, u"b"_s, u"a"_s};
    }

    void headerClickResortsKeepingTheCurrentProject()
    {
        QFETCH(int, column);
        QFETCH(int, clicks);
        QFETCH(QStringList, order);
        addProject(u"b"_s, m_now.addSecs(-10), 300, u"USD"_s);
        addProject(u"a"_s, m_now.addSecs(-20), 50, u"USD"_s);
        addProject(u"c"_s, m_now.addSecs(-30), 1000, u"USD"_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        ui::ProjectGrid* grid = window->browser()->recentGrid();
        // Each page starts sorted by date, newest first.
        QCOMPARE(grid->view()->horizontalHeader()->sortIndicatorSection(),
                 int(ui::ProjectListModel::DateColumn));
        QCOMPARE(grid->view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // Row 2 is c, the oldest, which must stay current whatever order follows.
        clickRow(grid, 2);
        QCOMPARE(currentGuid(window, grid), u"c"_s);

        QHeaderView* header = grid->view()->horizontalHeader();
        for (int click = 0; click < clicks; ++click)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
        QStringList shown;
        for (int row = 0; row < 3; ++row)
            shown << window->browser()->recentList()->project(row)->guid;
        QCOMPARE(shown, order);
        QCOMPARE(currentGuid(window, grid), u"c"_s);
        QCOMPARE(window->browser()->details()->titleLabel()->text(), u"Проект c"_s);
    }

    void budgetColumnShowsWholeBudgets()
    {
        addProject(u"r"_s, m_now, 150000, u"руб."_s);
        addProject(u"e"_s, m_now, 999999, u"Euro"_s);
        addProject(u"f"_s, m_now, 250000, u"FM"_s);
        addProject(u"d"_s, m_now, 3500, u"$"_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        const QAbstractItemView* view = window->browser()->recentGrid()->view();
        // The column shows the whole number and the currency as stored, here 150000 руб.
        QCOMPARE(
            window->browser()->recentList()->index(3, ui::ProjectListModel::BudgetColumn).data().toString(),
            u"150000 руб."_s);
        // What each shown budget needs, the cell's margins included.
        const int width = window->browser()->recentGrid()->view()->horizontalHeader()->sectionSize(
            ui::ProjectListModel::BudgetColumn);
        // The view's size hint for the column is what its widest cell needs; the section must be
        // at least that wide.
        const int needed = view->sizeHintForColumn(ui::ProjectListModel::BudgetColumn);
        QVERIFY2(width >= needed, qPrintable(u"%1 < %2"_s.arg(width).arg(needed)));
    }

    // One click sorts ascending; the order shows 3500 $ placed above 15000 руб., so the sort goes
    // by the value as the program judges it, not the bare numbers, and a project without a budget
    // comes lowest.
    void budgetSortFollowsTheValue()
    {
        addProject(u"roubles"_s, m_now.addSecs(-10), 15000, u"руб."_s);
        addProject(u"dollars"_s, m_now.addSecs(-20), 3500, u"$"_s);
        addProject(u"none"_s, m_now.addSecs(-30));
        addProject(u"euro"_s, m_now.addSecs(-40), 100, u"Euro"_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        clickHeader(window->browser()->recentGrid(), ui::ProjectListModel::BudgetColumn);
        QCOMPARE(window->browser()->recentList()->sortOrder(), Qt::AscendingOrder);
        QCOMPARE(shownGuids(window->browser()->recentList()),
                 (QStringList{u"none"_s, u"euro"_s, u"roubles"_s, u"dollars"_s}));
        clickHeader(window->browser()->recentGrid(), ui::ProjectListModel::BudgetColumn);
        QCOMPARE(shownGuids(window->browser()->recentList()),
                 (QStringList{u"dollars"_s, u"roubles"_s, u"euro"_s, u"none"_s}));
    }

    // The five recent titles sort as Арбуз, банан, Еда, ёлка, яблоко, ignoring case and placing ё
    // after е; the archive's two clicks on budget give dear, cheap, free.
    void sortOrderAndCyrillicTitlesSurviveARestart()
    {
        addProject(u"yabloko"_s, m_now.addSecs(-10), 0, {}, u"яблоко"_s);
        addProject(u"Arbuz"_s, m_now.addSecs(-20), 0, {}, u"Арбуз"_s);
        addProject(u"yolka"_s, m_now.addSecs(-30), 0, {}, u"ёлка"_s);
        addProject(u"banan"_s, m_now.addSecs(-40), 0, {}, u"банан"_s);
        addProject(u"Eda"_s, m_now.addSecs(-50), 0, {}, u"Еда"_s);
        addProject(u"cheap"_s, m_now.addDays(-5), 100, u"руб."_s);
        addProject(u"dear"_s, m_now.addDays(-6), 100, u"$"_s);
        addProject(u"free"_s, m_now.addDays(-7));
        const QStringList byTitle{u"Arbuz"_s, u"banan"_s, u"Eda"_s, u"yolka"_s, u"yabloko"_s};
        const QStringList byBudgetDescending{u"dear"_s, u"cheap"_s, u"free"_s};
        QString leftOn;       // the archive's current project when the window ended
        QString leftOnRecent; // and the recent page's
        {
            ui::MainWindow* window = startShown();
            QVERIFY(window);
            // One click on the title column sorts ascending.
            clickHeader(window->browser()->recentGrid(), ui::ProjectListModel::TitleColumn);
            QCOMPARE(shownGuids(window->browser()->recentList()), byTitle);
            window->browser()->pages()->setCurrentIndex(1);
            QTRY_VERIFY(window->browser()->archiveGrid()->isVisible());
            clickHeader(window->browser()->archiveGrid(), ui::ProjectListModel::BudgetColumn);
            // A second click on the same column turns the order round to descending.
            clickHeader(window->browser()->archiveGrid(), ui::ProjectListModel::BudgetColumn);
            QCOMPARE(shownGuids(window->browser()->archiveList()), byBudgetDescending);
            ui::GridView* archiveView = window->browser()->archiveGrid()->view();
            // The current rows are read through the models, so the keys compare across the two
            // windows.
            leftOn = window->browser()->archiveList()->project(archiveView->currentRow())->guid;
            ui::GridView* recentView = window->browser()->recentGrid()->view();
            leftOnRecent = window->browser()->recentList()->project(recentView->currentRow())->guid;
            m_window.reset(); // the window's end writes the settings
        }
        settings::IniFile ini(iniPath());
        QCOMPARE(settings::loadListOrders(ini), (settings::ListOrders{{1, false}, {2, true}, {0, true}}));

        ui::MainWindow* window = startShown();
        QVERIFY(window);
        // Both orders are back from the settings with no click in the new window.
        QCOMPARE(shownGuids(window->browser()->recentList()), byTitle);
        QCOMPARE(shownGuids(window->browser()->archiveList()), byBudgetDescending);
        QHeaderView* recentHeader = window->browser()->recentGrid()->view()->horizontalHeader();
        QCOMPARE(recentHeader->sortIndicatorSection(), int(ui::ProjectListModel::TitleColumn));
        QCOMPARE(recentHeader->sortIndicatorOrder(), Qt::AscendingOrder);
        QHeaderView* archiveHeader = window->browser()->archiveGrid()->view()->horizontalHeader();
        QCOMPARE(archiveHeader->sortIndicatorSection(), int(ui::ProjectListModel::BudgetColumn));
        QCOMPARE(archiveHeader->sortIndicatorOrder(), Qt::DescendingOrder);
        // The place is kept: the archive in front, each page on the project it was left on.
        QCOMPARE(window->browser()->pages()->currentIndex(), 1);
        ui::GridView* archiveView = window->browser()->archiveGrid()->view();
        QCOMPARE(window->browser()->archiveList()->project(archiveView->currentRow())->guid, leftOn);
        ui::GridView* recentView = window->browser()->recentGrid()->view();
        QCOMPARE(window->browser()->recentList()->project(recentView->currentRow())->guid, leftOnRecent);
    }

    void searchNarrowsBothPagesAsTyped()
    {
        addProject(u"shop"_s, m_now.addSecs(-10), 0, {}, u"Интернет-магазин на PHP"_s,
                   u"Нужен сайт с оплатой"_s);
        addProject(u"logo"_s, m_now.addSecs(-20), 0, {}, u"Логотип"_s, u"Векторный, для сайта"_s);
        addProject(u"banner"_s, m_now.addSecs(-30), 0, {}, u"Баннер"_s, u"Растровый"_s);
        addProject(u"card"_s, m_now.addDays(-5), 0, {}, u"Сайт-визитка"_s, u"На php"_s);
        addProject(u"flyer"_s, m_now.addDays(-6), 0, {}, u"Листовка"_s, u"Реклама"_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        // The window must be active for Ctrl+F to reach its shortcut.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QLineEdit* search = window->browser()->searchEdit();
        QCOMPARE(search->placeholderText(), u"Поиск"_s);

        // Ctrl+F leads into the field.
        window->browser()->recentGrid()->view()->setFocus();
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(search->hasFocus());

        // One typing step: the field's whole text after it, and the keys each page must then show.
        struct Step
        {
            QString typed;
            QStringList recent;
            QStringList archive;
        };
        const QList<Step> steps = {
            {u"С"_s, {u"shop"_s, u"logo"_s}, {u"card"_s}}, // "сайт", "сайта", "с"
            {u"САЙТ"_s, {u"shop"_s, u"logo"_s}, {u"card"_s}},
            {u"САЙТ "_s, {u"shop"_s, u"logo"_s}, {u"card"_s}}, // a finished word, in any form: "сайта"
            {u"САЙТ php"_s, {u"shop"_s}, {u"card"_s}},
        };
        QString typed;
        for (const Step& step : steps) {
            // Types only what is new since the last step; from "С" to "САЙТ", for example, that is
            // "АЙТ".
            typeText(search, step.typed.mid(typed.size()));
            typed = step.typed;
            QCOMPARE(search->text(), typed);
            QCOMPARE(shownGuids(window->browser()->recentList()), step.recent);
            QCOMPARE(shownGuids(window->browser()->archiveList()), step.archive);
            // The footers count what the search left, not all stored projects.
            QCOMPARE(window->browser()->recentGrid()->footerText(), u"Всего: %1"_s.arg(step.recent.size()));
            QCOMPARE(window->browser()->archiveGrid()->footerText(), u"Всего: %1"_s.arg(step.archive.size()));
        }

        // A word of the description only; a word found nowhere leaves both pages empty.
        search->selectAll();
        typeText(search, u"оплатой"_s);
        QCOMPARE(shownGuids(window->browser()->recentList()), QStringList{u"shop"_s});
        QCOMPARE(window->browser()->archiveGrid()->footerText(), u"Всего: 0"_s);
        // No project has both words, so both pages empty and the details panel shows no project,
        // -1.
        typeText(search, u" логотип"_s);
        QCOMPARE(window->browser()->recentGrid()->footerText(), u"Всего: 0"_s);
        QCOMPARE(window->browser()->details()->projectId(), -1);

        // Keys that arrive together are searched for once, not once each.
        search->clear();
        QCoreApplication::processEvents();
        // Each search resets the model once, so the resets count the searches.
        QSignalSpy searches(window->browser()->recentList(), &QAbstractItemModel::modelReset);
        typeText(search, u"сайт php"_s);
        // Eight keys typed at once give a single search.
        QCOMPARE(searches.size(), 1);
        QCOMPARE(shownGuids(window->browser()->recentList()), QStringList{u"shop"_s});

        // Escape clears the field: everything is listed again.
        QTest::keyClick(search, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(search->text(), QString());
        QCOMPARE(shownGuids(window->browser()->recentList()),
                 (QStringList{u"shop"_s, u"logo"_s, u"banner"_s}));
        // Both archived projects are listed again.
        QCOMPARE(window->browser()->archiveGrid()->footerText(), u"Всего: 2"_s);
    }

    void searchKeepsTheCurrentProjectWhileFound()
    {
        addProject(u"shop"_s, m_now.addSecs(-10), 0, {}, u"Магазин"_s, u"Сайт"_s);
        addProject(u"logo"_s, m_now.addSecs(-20), 0, {}, u"Логотип"_s, u"Для сайта"_s);
        addProject(u"banner"_s, m_now.addSecs(-30), 0, {}, u"Баннер"_s, u"Растровый"_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        ui::ProjectGrid* grid = window->browser()->recentGrid();
        clickRow(grid, 1);
        QCOMPARE(window->browser()->details()->titleLabel()->text(), u"Логотип"_s);
        // A note typed against the project is kept whatever the search does.
        QPlainTextEdit* memo = window->browser()->details()->descriptionMemo();
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        typeText(memo, u". Позвонить"_s);

        // "сайт" finds shop by its description and logo by "сайта", so logo stays current.
        typeText(window->browser()->searchEdit(), u"сайт"_s);
        QCOMPARE(currentGuid(window, grid), u"logo"_s);
        QCOMPARE(window->browser()->details()->titleLabel()->text(), u"Логотип"_s);
        QCOMPARE(memo->toPlainText(), u"Для сайта. Позвонить"_s);
        // Sorting keeps the search's narrowing and the current project.
        clickHeader(grid, ui::ProjectListModel::TitleColumn);
        // Sorted by title, Логотип comes before Магазин, and only the two found are listed.
        QCOMPARE(shownGuids(window->browser()->recentList()), (QStringList{u"logo"_s, u"shop"_s}));
        QCOMPARE(grid->footerText(), u"Всего: 2"_s);
        QCOMPARE(currentGuid(window, grid), u"logo"_s);

        // The current project is no longer found: the first one found becomes current.
        typeText(window->browser()->searchEdit(), u" магазин"_s);
        QCOMPARE(currentGuid(window, grid), u"shop"_s);
        QCOMPARE(window->browser()->details()->titleLabel()->text(), u"Магазин"_s);
        // logo's note was written when logo stopped being current.
        QCOMPARE(storedDescription(u"logo"_s), u"Для сайта. Позвонить"_s);
    }

    void searchGoesOnAfterARun()
    {
        addProject(u"shop"_s, m_now.addSecs(-60), 0, {}, u"Магазин"_s, u"Сайт"_s);
        addProject(u"banner"_s, m_now.addSecs(-120), 0, {}, u"Баннер"_s, u"Растровый"_s);
        // A subscription is needed, since without one the first-start guide takes the grid's
        // place.
        subscribeUnreachable();
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        typeText(window->browser()->searchEdit(), u"сайт"_s);
        QCOMPARE(shownGuids(window->browser()->recentList()), QStringList{u"shop"_s});

        window->updateButton()->click();
        QVERIFY(waitForRunEnd());
        addProject(u"new"_s, m_now, 0, {}, u"Новый сайт"_s, u"Лендинг"_s); // as a run stores it
        addProject(u"other"_s, m_now, 0, {}, u"Другое"_s, u"Логотип"_s);
        tick(window);
        // The new project with "сайт" in its title is listed first, being newest; "other" is left
        // out by the search.
        QCOMPARE(shownGuids(window->browser()->recentList()), (QStringList{u"new"_s, u"shop"_s}));
        QCOMPARE(window->browser()->recentGrid()->footerText(), u"Всего: 2"_s);
        // The current project stays shop although a newer row came in above it.
        QCOMPARE(currentGuid(window, window->browser()->recentGrid()), u"shop"_s);
    }

    void descriptionEditIsWrittenOnLeaving_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("another row") << u"row"_s;
        QTest::newRow("refresh after a run") << u"refresh"_s;
        QTest::newRow("end of the program") << u"exit"_s;
    }

    void descriptionEditIsWrittenOnLeaving()
    {
        QFETCH(QString, leave);
        addProject(u"A"_s, m_now.addSecs(-60));
        addProject(u"B"_s, m_now.addSecs(-120));
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        QPlainTextEdit* memo = window->browser()->details()->descriptionMemo();
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        typeText(memo, u" — важно"_s);
        QCOMPARE(memo->toPlainText(), u"Описание A — важно"_s);
        QCOMPARE(storedDescription(u"A"_s), u"Описание A"_s); // not before leaving

        if (leave == u"row"_s) {
            clickRow(window->browser()->recentGrid(), 1);
            QCOMPARE(window->browser()->details()->titleLabel()->text(), u"Проект B"_s);
        } else if (leave == u"refresh"_s) {
            // An empty summary is enough to start the refresh after a run.
            emit window->updateRunner()->runFinished(harvest::RunSummary());
            tick(window);
            QCOMPARE(memo->toPlainText(), u"Описание A — важно"_s);
        } else {
            // The program's end is followed by the window's destruction, and the note must be
            // stored by then.
            window->exitProgram();
            m_window.reset();
        }
        QCOMPARE(storedDescription(u"A"_s), u"Описание A — важно"_s);
        // B was never edited, so it keeps its text.
        QCOMPARE(storedDescription(u"B"_s), u"Описание B"_s);
    }

    void htmlDescriptionReadsAsTextAndAnEditStoresWhatIsShown()
    {
        addProject(u"H"_s, m_now.addSecs(-60));
        addProject(u"P"_s, m_now.addSecs(-120));
        const QString html = u"Нужен <b>сайт</b>:<br>вёрстка &amp; PHP"_s;
        QSqlQuery update =
            store::prepare(db(), u"UPDATE projects SET description = :html WHERE guid = 'H'"_s);
        update.bindValue(u":html"_s, html);
        store::exec(update);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        QPlainTextEdit* memo = window->browser()->details()->descriptionMemo();
        // Tags are dropped, <br> becomes a line break and &amp; becomes &.
        QCOMPARE(memo->toPlainText(), u"Нужен сайт:\nвёрстка & PHP"_s);

        clickRow(window->browser()->recentGrid(), 1); // looked at, not edited: the feed's text stays stored
        QCOMPARE(storedDescription(u"H"_s), html);
        clickRow(window->browser()->recentGrid(), 0);
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        // Markup typed by the user stays as literal text.
        typeText(memo, u" <b>"_s);
        clickRow(window->browser()->recentGrid(), 1);
        // The edit stores the plain text shown, not the feed's HTML.
        QCOMPARE(storedDescription(u"H"_s), u"Нужен сайт:\nвёрстка & PHP <b>"_s);
        clickRow(window->browser()->recentGrid(), 0); // the user's text is shown as written
        QCOMPARE(memo->toPlainText(), u"Нужен сайт:\nвёрстка & PHP <b>"_s);
    }

    void linkOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << u"https://freelance.example/projects/1"_s << true;
        QTest::newRow("http") << u"http://freelance.example/projects/2"_s << true;
        QTest::newRow("local file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("no scheme") << u"freelance.example/projects/3"_s << false;
    }

    void linkOpensOnlyWebAddresses()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        addProject(u"L"_s, m_now);
        // The only project is L, so the update sets its link alone.
        QSqlQuery update = store::prepare(db(), u"UPDATE projects SET link = :link"_s);
        update.bindValue(u":link"_s, link);
        store::exec(update);
        UrlRecorder recorder;
        // All three schemes are caught, so any attempt to open, a file address included, is
        // recorded instead of reaching the desktop.
        for (const QString& scheme : {u"http"_s, u"https"_s, u"file"_s})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");

        ui::MainWindow* window = startShown();
        QVERIFY(window);
        ui::LinkEdit* edit = window->browser()->details()->linkEdit();
        QCOMPARE(edit->text(), link);
        QVERIFY(edit->isReadOnly());
        // Ctrl+Return and a double click each try to open the link once, hence two for a web
        // address.
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        QTest::mouseDClick(edit, Qt::LeftButton);
        for (const QString& scheme : {u"http"_s, u"https"_s, u"file"_s})
            QDesktopServices::unsetUrlHandler(scheme);
        // Addresses without an http or https scheme are never handed to the desktop.
        QCOMPARE(recorder.opened.size(), opened ? 2 : 0);
        if (opened)
            QCOMPARE(recorder.opened[0], QUrl(link));
    }

    void addressMenuIsRussianAndCopiesTheSelection()
    {
        // Installs Russian texts for Qt's own widgets, which give the standard menu its labels.
        QVERIFY(ui::installRussianQtTexts(*qApp));
        addProject(u"L"_s, m_now);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        ui::LinkEdit* edit = window->browser()->details()->linkEdit();
        edit->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents(); // the field selects its whole text when entered
        edit->setSelection(8, 16);         // "freelance.example" without its scheme
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        QStringList texts;
        QAction* copy = nullptr;
        for (QAction* action : menu->actions()) {
            texts << action->text();
            if (action->text().contains(u"Копировать"_s))
                copy = action;
        }
        QVERIFY2(copy, qPrintable(texts.join(u", "_s)));
        QVERIFY2(texts.join(u' ').contains(u"Выделить всё"_s), qPrintable(texts.join(u", "_s)));
        // The menu takes the focus and gives it back; the selection stays the user's.
        QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
        QApplication::sendEvent(edit, &back);
        QCoreApplication::processEvents();
        copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"freelance.exampl"_s);
    }

    void refreshAfterRunKeepsTheCurrentProject_data()
    {
        QTest::addColumn<bool>("movesToArchive");
        QTest::addColumn<QString>("recentCurrent");
        QTest::newRow("still recent") << false << u"B"_s;
        QTest::newRow("moved to the archive") << true << u"N"_s;
    }

    // Three recent projects and two archived; the user stands on B in the recent list and on Y in
    // the archive.
    void refreshAfterRunKeepsTheCurrentProject()
    {
        QFETCH(bool, movesToArchive);
        QFETCH(QString, recentCurrent);
        addProject(u"A"_s, m_now.addSecs(-60));
        addProject(u"B"_s, m_now.addSecs(-120));
        addProject(u"C"_s, m_now.addSecs(-180));
        addProject(u"X"_s, m_now.addDays(-5));
        addProject(u"Y"_s, m_now.addDays(-6));
        subscribeUnreachable();
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        clickRow(window->browser()->recentGrid(), 1);
        // The archive is newest first, so row 1 is Y.
        window->browser()->archiveGrid()->view()->setCurrentRow(1);
        QCOMPARE(currentGuid(window, window->browser()->recentGrid()), u"B"_s);

        window->updateButton()->click();
        QVERIFY(waitForRunEnd());
        // What a run stores appears at the first tick after it.
        addProject(u"N"_s, m_now);
        if (movesToArchive)
            store::exec(db(), u"UPDATE projects SET DateCreate = '2013-12-11 19:40:00' WHERE guid = 'B'"_s);
        // Nothing changes until the next tick.
        QCOMPARE(window->browser()->recentGrid()->footerText(), u"Всего: 3"_s);

        tick(window);
        QCOMPARE(window->browser()->recentGrid()->footerText(),
                 movesToArchive ? u"Всего: 3"_s : u"Всего: 4"_s);
        QCOMPARE(currentGuid(window, window->browser()->recentGrid()), recentCurrent);
        // The archive keeps Y current whether or not B joined it.
        QCOMPARE(currentGuid(window, window->browser()->archiveGrid()), u"Y"_s);
        QCOMPARE(window->browser()->details()->titleLabel()->text(), u"Проект "_s + recentCurrent);
        QVERIFY(window->statusText().startsWith(u"Автообновление: 0:0"_s));

        // Once only: the next tick leaves the lists alone.
        addProject(u"M"_s, m_now);
        // M was stored after the refresh and must not appear on this tick.
        tick(window);
        QCOMPARE(window->browser()->recentGrid()->footerText(),
                 movesToArchive ? u"Всего: 3"_s : u"Всего: 4"_s);
    }
};

// Builds main with a QApplication and runs every private slot as a test.
QTEST_MAIN(TestProjectBrowser)
#include "tst_projectbrowser.moc"
