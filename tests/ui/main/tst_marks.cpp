// The user's marks in the window: favourites (a page of their own), answered, hidden (left out
// of the recent list and the archive, shown dimmed on request), set from the keyboard and the
// rows' menu on every selected row, kept across a restart; and a page saved as CSV that a
// spreadsheet reads back.

#include "tests/ui/ModalAnswer.h"
#include "tests/ui/main/WindowFixture.h"
#include "ui/main/ProjectActions.h"
#include "ui/main/ProjectCsv.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/main/ProjectMarkActions.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

// Index of the favourites tab in the browser's page widget; the tests switch to it with
// setCurrentIndex and compare the restored current index against it, so it must match the order in
// which the browser adds its tabs.
constexpr int kFavouritesPage = 2;

/// The guids a grid shows, in its order.
QStringList guidsOf(ui::ProjectGrid* grid)
{
    // Reads GuidRole from column 0 of each model row, so the list follows the model's current sort
    // and filter, and the tests compare exactly that after sorting or searching.
    QStringList guids;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        guids << grid->model()->index(row, 0).data(ui::ProjectListModel::GuidRole).toString();
    return guids;
}

/// Selects the rows of `guids` on `grid` (the first current), as Ctrl+clicks would.
void selectRows(ui::ProjectGrid* grid, const QStringList& guids)
{
    // Works on the view's selection model instead of sending mouse clicks, so the result does not
    // depend on row geometry or on what is scrolled into view.
    QItemSelectionModel* selection = grid->view()->selectionModel();
    // Clearing first makes each call replace the earlier selection, because the tests call this
    // twice on the same grid.
    selection->clearSelection();
    for (const QString& guid : guids) {
        const int row = test::WindowFixture::rowOf(grid, guid);
        // When a guid is not in the grid, for example because it is filtered out as hidden,
        // QVERIFY records the failure and leaves this helper.
        QVERIFY(row >= 0);
        // Select together with Rows marks every column of the row, as a click does in row
        // selection.
        selection->select(grid->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // NoUpdate moves the current index without touching the selection, so {a, c} leaves a current
    // and both rows selected; guids must not be empty, since first() is read.
    selection->setCurrentIndex(grid->model()->index(test::WindowFixture::rowOf(grid, guids.first()), 0),
                               QItemSelectionModel::NoUpdate);
}

/// Right-clicks `row` of `grid` (beside the rows when -1) and returns the menu shown.
QMenu* openRowMenu(ui::MainWindow* window, ui::ProjectGrid* grid, int row)
{
    ui::GridView* view = grid->view();
    // For -1 the point is 10 px from the left and 5 px above the viewport's bottom edge, which
    // lands below the last row of a short grid; otherwise it is the centre of the row's title
    // cell.
    const QPoint position =
        row < 0 ? QPoint(10, view->viewport()->height() - 5)
                : view->visualRect(view->model()->index(row, ui::ProjectListModel::TitleColumn)).center();
    // The event carries both the viewport-local and the global position, as a real right click
    // does, and sendEvent delivers it synchronously, so the menu exists when the call returns.
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, view->viewport()->mapToGlobal(position));
    QApplication::sendEvent(view->viewport(), &event);
    // The menu is taken from the project actions rather than found among popups; callers hide it
    // at once and trigger the actions directly, so no menu event loop blocks the test.
    return window->browser()->projectActions()->rowMenu();
}

QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    // Separators are skipped so that the text lists hold only labelled entries, which lets a
    // caller slice the list from one label onwards.
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

/// A small CSV reader as a spreadsheet reads the files: fields split at ";", a quoted field may
/// hold ";", CR, LF and doubled quotes; records end with CR LF.
QList<QStringList> readCsv(const QString& text)
{
    // records collects finished records, record holds the fields of the current line, field holds
    // the text being read, and quoted tells whether the reader is inside quotes.
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote yields one quote and skips its twin, so the input
            // "a""b" reads as a"b.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            quoted = true;
        } else if (c == u';') {
            // std::exchange moves the field into the record and leaves it empty for the next
            // field.
            record << std::exchange(field, {});
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            record << std::exchange(field, {});
            records << std::exchange(record, {});
            // Skips the LF of the pair.
            ++i;
        } else {
            field += c;
        }
    }
    // Text that ends with CR LF leaves both field and record empty here, so "a;x\r\n" gives
    // exactly one record {a, x}.
    if (!field.isEmpty() || !record.isEmpty())
        records << (record << field); // a last line without its end: the test fails on it
    return records;
}

} // namespace

class TestMarks : public QObject
{
    Q_OBJECT

private:
    // Owns the window, the database, the temporary directory and the clock; init() rebuilds it
    // before each test and cleanup() tears it down after.
    test::WindowFixture m_fixture;

    ui::ProjectBrowser* browser() const { return m_fixture.window->browser(); }
    ui::ProjectMarkActions* marks() const { return browser()->markActions(); }
    /// "guid:Favourite:AnsweredAt:Hidden" as stored, by key.
    QStringList stored()
    {
        // ifnull turns an unset AnsweredAt into '-', so an unanswered row reads like "b:0:-:0";
        // ORDER BY id keeps the order stable across calls so whole lists compare equal.
        QSqlQuery query = store::exec(
            m_fixture.db(),
            u"SELECT guid, Favourite, ifnull(AnsweredAt, '-'), Hidden FROM projects ORDER BY id"_s);
        QStringList marks;
        while (query.next())
            marks << QStringList{query.value(0).toString(), query.value(1).toString(),
                                 query.value(2).toString(), query.value(3).toString()}
                         .join(u':');
        return marks;
    }
    /// Recent a, b, c (a newest), archived d.
    void addFour()
    {
        // The ages are seconds before the fixture's clock, so newest first gives the recent order
        // a, b, c.
        for (const auto& [guid, age] : {std::pair{u"a"_s, 60}, {u"b"_s, 120}, {u"c"_s, 180}})
            m_fixture.addProject(guid, m_fixture.now.addSecs(-age));
        m_fixture.addProject(u"d"_s, m_fixture.now.addDays(-10));
    }
    void press(ui::ProjectGrid* grid, QKeyCombination keys)
    {
        // The view gets focus before the key click, so the key reaches the grid as a user's press
        // would.
        grid->view()->setFocus();
        QTest::keyClick(grid->view(), keys.key(), keys.keyboardModifiers());
    }

private slots:
    // Qt's own dialogs are QFileDialog widgets that the export test can find among the top-level
    // widgets and accept; native dialogs would not be.
    void initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void init() { m_fixture.setUp(); }
    void cleanup() { m_fixture.tearDown(); }

    void keysMarkEverySelectedRowAndTakeItBack_data()
    {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<QStringList>("once");   // stored after the keys on a and c
        QTest::addColumn<QStringList>("recent"); // the recent list then
        QTest::addColumn<QStringList>("favourites");
        // The same moment the test sets as the fixture's clock, formatted as the store writes it,
        // because the answered mark stores the time of the command.
        const QString at =
            QDateTime(QDate(2026, 12, 13), QTime(10, 30)).toString(store::sql::kDateTimeFormat);
        // Only the selected a and c get the favourite flag; the recent list keeps every row.
        QTest::newRow("Ctrl+D favourite")
            << QKeyCombination(Qt::CTRL, Qt::Key_D)
            << QStringList{u"a:1:-:0"_s, u"b:0:-:0"_s, u"c:1:-:0"_s, u"d:0:-:0"_s}
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"a"_s, u"c"_s};
        QTest::newRow("Ctrl+R answered")
            << QKeyCombination(Qt::CTRL, Qt::Key_R)
            << QStringList{u"a:0:"_s + at + u":0"_s, u"b:0:-:0"_s, u"c:0:"_s + at + u":0"_s, u"d:0:-:0"_s}
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{};
        // Hiding drops a and c from the recent list and leaves b alone.
        QTest::newRow("Delete hides") << QKeyCombination(Qt::NoModifier, Qt::Key_Delete)
                                      << QStringList{u"a:0:-:1"_s, u"b:0:-:0"_s, u"c:0:-:1"_s, u"d:0:-:0"_s}
                                      << QStringList{u"b"_s} << QStringList{};
    }

    void keysMarkEverySelectedRowAndTakeItBack()
    {
        QFETCH(QKeyCombination, keys);
        QFETCH(QStringList, once);
        QFETCH(QStringList, recent);
        QFETCH(QStringList, favourites);
        // Pinning the clock makes the stored AnsweredAt equal the expected `at` string.
        m_fixture.now = QDateTime(QDate(2026, 12, 13), QTime(10, 30));
        addFour();
        // Snapshot of the unmarked state, used to check that repeating the command takes the mark
        // back.
        const QStringList before = stored();
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        // The rows a user picks with Ctrl+click: the dates of the projects follow the test's clock.
        ui::ProjectGrid* grid = browser()->recentGrid();
        // a and c with b between them, so the test shows that each selected row is marked and not
        // the range between them.
        selectRows(grid, {u"a"_s, u"c"_s});
        press(grid, keys);
        QCOMPARE(stored(), once);
        QCOMPARE(guidsOf(grid), recent);
        QCOMPARE(guidsOf(browser()->favouriteGrid()), favourites);

        // The same command again takes it back (a hidden project with "Показать скрытые" on).
        marks()->setShowHidden(true);
        selectRows(grid, {u"a"_s, u"c"_s});
        press(grid, keys);
        // Each mark is cleared again; for the answered mark AnsweredAt goes back to NULL and reads
        // as '-'.
        QCOMPARE(stored(), before);
        QCOMPARE(guidsOf(grid), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    }

    void hiddenProjectsLeaveTheCountsAndComeBackDimmed()
    {
        addFour(); // all unread
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        ui::ProjectGrid* grid = browser()->recentGrid();
        // The recent tab counts the three recent rows a, b, c; d is in the archive.
        QCOMPARE(browser()->pages()->tabText(0), u"Недавние (3)"_s);
        selectRows(grid, {u"b"_s});
        press(grid, QKeyCombination(Qt::NoModifier, Qt::Key_Delete));
        QCOMPARE(guidsOf(grid), (QStringList{u"a"_s, u"c"_s}));
        QCOMPARE(m_fixture.currentGuid(grid), u"c"_s); // the next row takes its place
        QCOMPARE(browser()->pages()->tabText(0), u"Недавние (2)"_s);
        // The unread count stays 3 after hiding b, while the tab's count drops to 2.
        QCOMPARE(browser()->unreadCount(), 3);

        // "Показать скрытые" from the menu beside the rows: back, dimmed, still not counted.
        QMenu* menu = openRowMenu(window, grid, -1);
        QVERIFY(menu);
        QVERIFY(menuTexts(menu).contains(ui::ProjectMarkActions::kShowHidden));
        menu->hide();
        // The menu is hidden and the action triggered directly, because exec() on the menu would
        // block.
        marks()->showHiddenAction()->trigger();
        QCOMPARE(guidsOf(grid), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        // In the order a, b, c, row 1 is the hidden b; a foreground colour is set for it, and the
        // next check shows that a visible row has none.
        const QModelIndex hidden = grid->model()->index(1, ui::ProjectListModel::TitleColumn);
        QVERIFY(hidden.data(Qt::ForegroundRole).isValid());
        QVERIFY(!grid->model()->index(0, 1).data(Qt::ForegroundRole).isValid());
        // Still 2: a hidden row stays out of the count even while it is shown.
        QCOMPARE(browser()->pages()->tabText(0), u"Недавние (2)"_s);

        // "Вернуть" from its row menu.
        menu = openRowMenu(window, grid, 1);
        QVERIFY(menu);
        // For the hidden b the row menu offers kUnhide, and hideAction toggles, so triggering it
        // clears the Hidden flag.
        QVERIFY(menuTexts(menu).contains(ui::ProjectMarkActions::kUnhide));
        menu->hide();
        marks()->hideAction()->trigger();
        // at(1) is b, because stored() orders by id and addFour adds a, b, c, d in that order.
        QCOMPARE(stored().at(1), u"b:0:-:0"_s);
        marks()->setShowHidden(false);
        // b is no longer hidden, so it stays in the grid once hidden rows are not shown, and the
        // count is back to 3.
        QCOMPARE(guidsOf(grid), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(browser()->pages()->tabText(0), u"Недавние (3)"_s);
    }

    void favouritesPageListsEveryFavouriteWithSearchOrderAndDetails()
    {
        addFour();
        // Another archived project, older than d, so that the archive holds two rows to select.
        m_fixture.addProject(u"e"_s, m_fixture.now.addDays(-400));
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        // The favourites tab shows a count only while it has unread favourites; there are none
        // yet, so the text has no number.
        QCOMPARE(browser()->pages()->tabText(kFavouritesPage), u"Избранное"_s);
        // From the rows' menu, on the archive.
        browser()->pages()->setCurrentIndex(1);
        ui::ProjectGrid* archive = browser()->archiveGrid();
        selectRows(archive, {u"d"_s, u"e"_s});
        // The right click is on e, which is inside the selection, so the menu's actions apply to
        // both d and e.
        QMenu* menu = openRowMenu(window, archive, test::WindowFixture::rowOf(archive, u"e"_s));
        QVERIFY(menu);
        // Only the tail from kFavourite onwards is compared: the mark entries must come in this
        // order, while the entries before them are not checked.
        QCOMPARE(menuTexts(menu).mid(menuTexts(menu).indexOf(ui::ProjectMarkActions::kFavourite)),
                 (QStringList{ui::ProjectMarkActions::kFavourite, ui::ProjectMarkActions::kAnswered,
                              ui::ProjectMarkActions::kHide, ui::ProjectMarkActions::kShowHidden,
                              ui::ProjectMarkActions::kExport}));
        menu->hide();
        marks()->favouriteAction()->trigger();
        marks()->answeredAction()->trigger();
        // A hidden favourite stays on the page.
        browser()->pages()->setCurrentIndex(0);
        selectRows(browser()->recentGrid(), {u"a"_s});
        marks()->favouriteAction()->trigger();
        // a becomes both favourite and hidden; it is checked below that a hidden favourite is
        // still listed.
        marks()->hideAction()->trigger();

        browser()->pages()->setCurrentIndex(kFavouritesPage);
        ui::ProjectGrid* favourites = browser()->favouriteGrid();
        // Newest first: a, then d, then e, with the hidden a included.
        QCOMPARE(guidsOf(favourites), (QStringList{u"a"_s, u"d"_s, u"e"_s}));
        QVERIFY(favourites->model()->index(0, 0).data(ui::ProjectListModel::HiddenRole).toBool());
        QVERIFY(!favourites->model()->index(1, 1).data(Qt::DecorationRole).isNull()); // the star
        // The footer counts all three rows, hidden a among them.
        QCOMPARE(favourites->footerText(), u"Всего: 3"_s);
        favourites->view()->sortByColumn(ui::ProjectListModel::DateColumn, Qt::AscendingOrder);
        // Ascending by date puts e (400 days old) before d (10 days) before a.
        QCOMPARE(guidsOf(favourites), (QStringList{u"e"_s, u"d"_s, u"a"_s}));

        // The details panel tells when the response went.
        favourites->view()->setCurrentRow(1);
        ui::ProjectDetailsPanel* details = browser()->details();
        QCOMPARE(details->titleLabel()->text(), u"Проект d"_s);
        QVERIFY(details->answeredLabel()->isVisibleTo(details));
        // The label shows the time of the answered command, which is the fixture's clock because
        // the clock does not move during the test.
        QCOMPARE(details->answeredLabel()->text(),
                 u"Отклик отправлен "_s + m_fixture.now.toString(u"dd.MM.yyyy HH:mm"_s));
        // Row 2 is a, which was never answered, so the label is hidden.
        favourites->view()->setCurrentRow(2);
        QVERIFY(!details->answeredLabel()->isVisibleTo(details));

        // The search narrows this page as the others, and keeps its project.
        browser()->searchEdit()->setText(u"Проект d"_s);
        // QTRY waits because the filter may apply after setText returns; only d's title holds the
        // search text.
        QTRY_COMPARE(guidsOf(favourites), QStringList{u"d"_s});
        QCOMPARE(m_fixture.currentGuid(favourites), u"d"_s);
    }

    void aReadMarkShowsOnEveryPageOfTheProject()
    {
        addFour();
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        ui::ProjectGrid* recent = browser()->recentGrid();
        ui::ProjectGrid* favourites = browser()->favouriteGrid();
        selectRows(recent, {u"a"_s});
        marks()->favouriteAction()->trigger();
        // QTRY waits for the favourites page to pick up the new favourite.
        QTRY_COMPARE(guidsOf(favourites), QStringList{u"a"_s});
        // The count 1 is the unread favourite a.
        QCOMPARE(browser()->pages()->tabText(kFavouritesPage), u"Избранное (1)"_s);

        // Read on "Недавние", it is read on "Избранное" too, and back.
        recent->model()->setUnread(test::WindowFixture::rowOf(recent, u"a"_s), false);
        QVERIFY(!favourites->model()->index(0, 0).data(ui::ProjectListModel::UnreadRole).toBool());
        QCOMPARE(browser()->pages()->tabText(kFavouritesPage), u"Избранное"_s);
        // The other direction: making it unread on the favourites page marks it unread on the
        // recent page.
        favourites->model()->setUnread(0, true);
        const int row = test::WindowFixture::rowOf(recent, u"a"_s);
        QVERIFY(recent->model()->index(row, 0).data(ui::ProjectListModel::UnreadRole).toBool());
        // Back to 3 unread recent rows: a, b and c.
        QCOMPARE(recent->model()->unreadCount(), 3);
    }

    void marksAndTheFavouritesPlaceStayAcrossARestart()
    {
        addFour();
        QVERIFY(m_fixture.startShown());
        selectRows(browser()->recentGrid(), {u"a"_s, u"b"_s});
        marks()->favouriteAction()->trigger();
        selectRows(browser()->recentGrid(), {u"b"_s});
        // b becomes both favourite and hidden, while a is only a favourite.
        marks()->hideAction()->trigger();
        const QStringList marked = stored();
        // The favourites page in front, oldest first, left on its last row.
        browser()->pages()->setCurrentIndex(kFavouritesPage);
        ui::ProjectGrid* favourites = browser()->favouriteGrid();
        // Ascending date puts b (120 s old) before a (60 s), so a is the last row.
        favourites->view()->sortByColumn(ui::ProjectListModel::DateColumn, Qt::AscendingOrder);
        favourites->view()->setCurrentRow(test::WindowFixture::rowOf(favourites, u"a"_s));
        // Destroying the window is the restart; whatever must come back after startShown has to be
        // written by then.
        m_fixture.window.reset();

        QVERIFY(m_fixture.startShown());
        QCOMPARE(stored(), marked);
        // b stays hidden after the restart, so the recent list holds only a and c.
        QCOMPARE(guidsOf(browser()->recentGrid()), (QStringList{u"a"_s, u"c"_s}));
        QCOMPARE(browser()->pages()->currentIndex(), kFavouritesPage);
        // The ascending date order comes back, and so does the hidden favourite b.
        QCOMPARE(guidsOf(browser()->favouriteGrid()), (QStringList{u"b"_s, u"a"_s}));
        QCOMPARE(m_fixture.currentGuid(browser()->favouriteGrid()), u"a"_s);
    }

    void exportSavesWhatThePageShowsForASpreadsheet()
    {
        // Holds a ";", quotes and a line feed, so the CSV must quote the field and double its
        // quotes.
        const QString tricky = u"Сайт; \"под ключ\"\nи поддержка"_s;
        // The id returned by addProject lets the lambda below address this row; this project gets
        // a budget and a currency, b gets neither.
        const qint64 a = m_fixture.addProject(u"a"_s, m_fixture.now.addSecs(-60), 150000, u"руб."_s);
        const auto retitle = [this](qint64 id, const QString& title, const QString& description) {
            QSqlQuery update = store::prepare(m_fixture.db(), u"UPDATE projects SET title = :title, "
                                                              "description = :description WHERE id = :id"_s);
            update.bindValue(u":title"_s, title);
            update.bindValue(u":description"_s, description);
            update.bindValue(u":id"_s, id);
            store::exec(update);
        };
        // Only the description of a holds the searched word, so the search checks descriptions as
        // well as titles, regardless of case.
        retitle(a, tricky, u"Проект интернет-магазина"_s);
        // Links a to a category by name, so the sections column gets a value for a alone.
        store::exec(m_fixture.db(),
                    u"INSERT INTO project_cat (project, category) SELECT %1, id FROM category "
                    "WHERE name = 'Разработка сайтов'"_s.arg(a));
        m_fixture.addProject(u"b"_s, m_fixture.now.addSecs(-120));
        m_fixture.addProject(u"c"_s, m_fixture.now.addSecs(-180), 30, u"$"_s);
        // Neither the title nor the description of d holds the searched word, so the search leaves
        // d out of the export.
        retitle(m_fixture.addProject(u"d"_s, m_fixture.now.addSecs(-240)), u"Логотип"_s, u"Рисунок"_s);
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        ui::ProjectGrid* grid = browser()->recentGrid();
        selectRows(grid, {u"a"_s});
        marks()->favouriteAction()->trigger();
        marks()->answeredAction()->trigger();
        // What the page shows: in its order (title descending), without what the search hides.
        grid->view()->sortByColumn(ui::ProjectListModel::TitleColumn, Qt::DescendingOrder);
        browser()->searchEdit()->setText(u"проект"_s);
        QTRY_COMPARE(guidsOf(grid), (QStringList{u"a"_s, u"c"_s, u"b"_s}));

        // Through the file dialog, as the user saves it.
        const QString path = m_fixture.dir->filePath(u"list.csv"_s);
        // A zero timer fires inside the export's modal dialog loop; it finds the visible file
        // dialog, picks the path and accepts it, and the lambda holds its own copy of path.
        QTimer::singleShot(0, [path] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                    dialog->selectFile(path);
                    static_cast<QDialog*>(dialog)->accept(); // as the "Сохранить" button
                }
            }
        });
        test::ModalAnswer noErrors;
        marks()->exportAction()->trigger();
        // No messages may be collected during the export.
        QVERIFY(noErrors.texts.isEmpty());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file starts with three marker bytes, which are dropped with mid(3) before decoding,
        // and it ends with CR LF, so readCsv sees no unfinished last record.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith("\r\n"));
        const QList<QStringList> records = readCsv(QString::fromUtf8(bytes.mid(3)));
        // Export dates carry seconds, unlike the minute-precision time in the marks column.
        const QString date = m_fixture.now.addSecs(-60).toString(u"dd.MM.yyyy HH:mm:ss"_s);
        // A header, then the rows in page order a, c, b; fields for a missing budget, section or
        // mark are empty, and the marks of a are joined with a comma.
        const QList<QStringList> expected{
            {u"Дата публикации"_s, u"Заголовок"_s, u"Бюджет"_s, u"Валюта"_s, u"Разделы"_s, u"Ссылка"_s,
             u"Отметки"_s},
            {date, tricky, u"150000"_s, u"руб."_s, u"Разработка сайтов"_s,
             u"https://freelance.example/projects/a"_s,
             u"Избранное, Отклик отправлен "_s + m_fixture.now.toString(u"dd.MM.yyyy HH:mm"_s)},
            {m_fixture.now.addSecs(-180).toString(u"dd.MM.yyyy HH:mm:ss"_s),
             u"Проект c"_s,
             u"30"_s,
             u"$"_s,
             {},
             u"https://freelance.example/projects/c"_s,
             {}},
            {m_fixture.now.addSecs(-120).toString(u"dd.MM.yyyy HH:mm:ss"_s),
             u"Проект b"_s,
             {},
             {},
             {},
             u"https://freelance.example/projects/b"_s,
             {}}};
        QCOMPARE(records, expected);
    }

    void csvFieldsAreQuotedOnlyWhenTheyMustBe_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << u"Сайт под ключ"_s << u"Сайт под ключ"_s;
        // An empty text gives an empty field, not a pair of quotes.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("separator") << u"a;b"_s << u"\"a;b\""_s;
        QTest::newRow("quotes doubled") << u"\"ключ\""_s << u"\"\"\"ключ\"\"\""_s;
        QTest::newRow("line feed") << u"a\nb"_s << u"\"a\nb\""_s;
        QTest::newRow("carriage return") << u"a\rb"_s << u"\"a\rb\""_s;
        // The comma is not the separator, so it needs no quotes.
        QTest::newRow("comma stays plain") << u"a, b"_s << u"a, b"_s;
    }

    void csvFieldsAreQuotedOnlyWhenTheyMustBe()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(ui::ProjectCsv::field(text), field);
        // Round trip: the line joins the fields with ";" and ends the record, and the reader gets
        // both fields back unchanged.
        QCOMPARE(readCsv(ui::ProjectCsv::line({text, u"x"_s})), (QList<QStringList>{{text, u"x"_s}}));
    }

    void csvCellsThatWouldRunAsFormulasAreText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        // A leading "=" gets a "'" in front, then the field is quoted on the prefixed text, so the
        // "'" sits inside the quotes and the inner quotes are doubled.
        QTest::newRow("equals") << u"=HYPERLINK(\"http://x\")"_s << u"\"'=HYPERLINK(\"\"http://x\"\")\""_s;
        QTest::newRow("plus") << u"+7 999 123"_s << u"'+7 999 123"_s;
        QTest::newRow("minus") << u"-50% на всё"_s << u"'-50% на всё"_s;
        QTest::newRow("at") << u"@SUM(A1:A9)"_s << u"'@SUM(A1:A9)"_s;
        // A leading tab is prefixed as well, so the cell starts with "'" and not with the tab.
        QTest::newRow("tab") << u"\t=1"_s << u"'\t=1"_s;
        // The prefix comes first, and the ";" then makes the whole prefixed field quoted.
        QTest::newRow("quoted as well") << u"=1;2"_s << u"\"'=1;2\""_s;
        // Only the first character decides, so an "=" inside the text is left as it is.
        QTest::newRow("inside stays") << u"a=b"_s << u"a=b"_s;
    }

    void csvCellsThatWouldRunAsFormulasAreText()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(ui::ProjectCsv::field(text), field);
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot as a test.
QTEST_MAIN(TestMarks)
#include "tst_marks.moc"
