// The main window by keyboard and screen reader: the question at exit over unsaved filter edits,
// accessible names and roles of every control, and what the lists and the status bar show of
// budgets, titles, empty lists and failures.
#include "harvest/UpdateRunner.h"
#include "tests/ui/AccessibleCheck.h"
#include "tests/ui/FocusCheck.h"
#include "tests/ui/ModalAnswer.h"
#include "tests/ui/main/MainWindowTest.h"
#include "ui/main/FilterBar.h"
#include "ui/main/MainRibbon.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/main/ProjectGrid.h"
#include "ui/main/RunReport.h"
#include "ui/widgets/GridView.h"
#include "ui/widgets/NumberEdit.h"
#include "ui/widgets/RibbonGroup.h"
#include "ui/widgets/Skin.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

using namespace kestrova;
using namespace kestrova::test;
using namespace Qt::StringLiterals;

// MainWindowTest supplies setUp, tearDown, startShown, addProject, m_now, typeText, clickHeader
// and shownGuids, all used below.
class TestWindowKeyboard : public MainWindowTest
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void exitAsksAboutUnsavedFilterEdits_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ends");
        // savedKeywords is what the saved filter should hold afterwards. It is empty unless the
        // answer saved the edit.
        QTest::addColumn<QString>("savedKeywords");
        QTest::newRow("save") << u"Сохранить"_s << true << u"php"_s;
        QTest::newRow("don't save") << u"Не сохранять"_s << true << QString();
        QTest::newRow("cancel") << u"Отмена"_s << false << QString();
    }

    void exitAsksAboutUnsavedFilterEdits()
    {
        QFETCH(QString, answer);
        QFETCH(bool, ends);
        QFETCH(QString, savedKeywords);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        // Typed and not even committed: it counts all the same.
        QLineEdit* keywords = window->filterBar()->keywordsEdit();
        keywords->setFocus();
        // typeText enters keystrokes without pressing Enter, so the edit is still pending when the
        // program is asked to exit.
        typeText(keywords, u"php"_s);

        ModalAnswer boxes(answer);
        window->exitProgram();
        QCOMPARE(boxes.texts, QStringList{u"Параметры фильтра изменены, но не сохранены. Сохранить их?"_s});
        // The cancel answer keeps the program running, and it leaves the filter unsaved as well.
        QCOMPARE(window->exitRequested(), ends);
        QCOMPARE(window->endRequested(), ends);
        QCOMPARE(window->sharedState().savedFilter().keywords, savedKeywords);
    }

    void exitWithoutEditsAsksNothing()
    {
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        ModalAnswer boxes;
        window->exitProgram();
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(window->exitRequested());
    }

    void everyControlHasAnAccessibleName()
    {
        // A screen reader names the ribbon's commands, the filter's fields, the lists, the search
        // and the details; a collapsed group's button too.
        addProject(u"A"_s, m_now, 1000, u"руб."_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        // The names are checked at full width and at 600 px, where a ribbon group may collapse
        // into a single button that needs a name too.
        for (const int width : {1366, 600}) {
            window->resize(width, 600);
            // QTRY waits until the resize has been applied, and processEvents lets layouts settle
            // before the controls are walked.
            QTRY_COMPARE(window->width(), width);
            QCoreApplication::processEvents();
            const QStringList problems = unnamedControls(window);
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        }
        QAccessibleInterface* update = QAccessible::queryAccessibleInterface(window->updateButton());
        QCOMPARE(update->text(QAccessible::Name), u"Обновить"_s);
        QCOMPARE(update->role(), QAccessible::Button);
        QAccessibleInterface* keywords =
            QAccessible::queryAccessibleInterface(window->filterBar()->keywordsEdit());
        QCOMPARE(keywords->text(QAccessible::Name), u"Ключевые слова"_s);
    }

    void focusedControlsWearTheRing_data()
    {
        // The keyboard's place is plain to see on the main window's controls as well.
        QTest::addColumn<std::function<QWidget*(ui::MainWindow*)>>("control");
        // Each row stores a function that picks its control, because the window it picks from is
        // created only later, in the test itself.
        const auto row = [](const char* name, std::function<QWidget*(ui::MainWindow*)> control) {
            QTest::newRow(name) << control;
        };
        row("page tabs", [](ui::MainWindow* w) { return w->browser()->pages()->tabBar(); });
        row("list", [](ui::MainWindow* w) { return w->browser()->recentGrid()->view(); });
        row("search", [](ui::MainWindow* w) { return w->browser()->searchEdit(); });
        row("description", [](ui::MainWindow* w) { return w->browser()->details()->descriptionMemo(); });
        row("keywords", [](ui::MainWindow* w) { return w->filterBar()->keywordsEdit(); });
        row("budget from", [](ui::MainWindow* w) { return w->filterBar()->budgetFromEdit(); });
        row("Обновить", [](ui::MainWindow* w) { return w->updateButton(); });
    }
    void focusedControlsWearTheRing()
    {
        QFETCH(std::function<QWidget*(ui::MainWindow*)>, control);
        // The dark skin is applied before the window starts, so the ring is checked under the look
        // the program itself uses.
        ui::applyDarkSkin(*qApp); // the program's own look, as it starts
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        QWidget* focused = control(window);
        QWidget* elsewhere = window->browser()->searchEdit();
        // The widget focus is moved to must differ from the one being checked. When the search
        // field is the one checked, the keywords field is used instead.
        if (focused == elsewhere)
            elsewhere = window->filterBar()->keywordsEdit();
        const QString problem = focusRingProblem(focused, elsewhere);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void listsShowBudgetsTitlesAndEmptiness()
    {
        // No budget shows nothing; numbers in titles sort by value.
        addProject(u"n2"_s, m_now.addSecs(-30), 500, u"руб."_s, u"Лендинг №2"_s);
        addProject(u"n101"_s, m_now.addSecs(-20), 500, u"руб."_s, u"Лендинг №101"_s);
        addProject(u"n11"_s, m_now.addSecs(-10), 500, u"руб."_s, u"Лендинг №11"_s);
        addProject(u"none"_s, m_now.addSecs(-40), 0, QString(), u"Без бюджета"_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        ui::ProjectGrid* grid = window->browser()->recentGrid();
        ui::ProjectListModel* list = window->browser()->recentList();

        // Titles compare their numbers by value: №2, №11, №101. Text order would give №101, №11,
        // №2.
        clickHeader(grid, ui::ProjectListModel::TitleColumn);
        QStringList titles;
        for (int row = 0; row < list->rowCount(); ++row)
            titles << list->index(row, ui::ProjectListModel::TitleColumn).data().toString();
        // The first header click may sort either way, so the list is turned to ascending before it
        // is compared.
        if (titles.first() != u"Без бюджета"_s)
            std::reverse(titles.begin(), titles.end());
        QCOMPARE(titles, (QStringList{u"Без бюджета"_s, u"Лендинг №2"_s, u"Лендинг №11"_s, u"Лендинг №101"_s}));

        // Budgets descending: the three equal ones newest first, the one without a budget last,
        // showing no amount.
        clickHeader(grid, ui::ProjectListModel::BudgetColumn);
        // The first budget click may sort ascending. If "none" comes first, a second click makes
        // the order descending.
        if (shownGuids(list).first() == u"none"_s)
            clickHeader(grid, ui::ProjectListModel::BudgetColumn);
        // The three 500 budgets are ordered newest first: n11 (10 s old), n101 (20 s), n2 (30 s).
        // The zero budget comes last.
        QCOMPARE(shownGuids(list), (QStringList{u"n11"_s, u"n101"_s, u"n2"_s, u"none"_s}));
        // Row 3 is "none". A zero budget shows an empty cell, while row 0 shows the amount joined
        // to its currency.
        QCOMPARE(list->index(3, ui::ProjectListModel::BudgetColumn).data().toString(), QString());
        QCOMPARE(list->index(0, ui::ProjectListModel::BudgetColumn).data().toString(), u"500 руб."_s);
        // Ascending, equal budgets stay newest first.
        clickHeader(grid, ui::ProjectListModel::BudgetColumn);
        // Ascending order reverses only the budgets. The tie between equal budgets is still broken
        // newest first.
        QCOMPARE(shownGuids(list), (QStringList{u"none"_s, u"n11"_s, u"n101"_s, u"n2"_s}));
    }

    void firstStartGuideStandsAloneInTheEmptyList()
    {
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        ui::ProjectGrid* grid = window->browser()->recentGrid();
        // While there are no subscriptions, the hint shows and the view's own empty-list text is
        // held back. Clearing the flag brings that text back.
        QVERIFY(grid->subscribeHint()->isVisible());
        QVERIFY(!grid->view()->emptyTextShown());
        grid->setNoSubscriptions(false);
        QVERIFY(grid->view()->emptyTextShown());
    }

    void statusBarFailureIsElidedWithAnEllipsis()
    {
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        harvest::RunSummary summary;
        summary.subscriptions = 3;
        harvest::FeedReport failed;
        failed.name = u"Разработка мобильных приложений • Весь раздел"_s;
        // The error is repeated eight times so the report is wider than the space it has, forcing
        // it to be elided.
        failed.error = QString(u"Ошибка соединения с сервером биржи "_s).repeated(8).trimmed();
        summary.failedFeeds << failed;
        // Emitting runFinished directly gives the window the summary of a finished run without any
        // network access.
        emit window->updateRunner()->runFinished(summary);
        auto* report = qobject_cast<ui::RunReport*>(window->runProblemsLabel());
        QVERIFY(report);
        QTRY_VERIFY(report->isVisible());
        QCoreApplication::processEvents();
        // First this proves that the full text cannot fit. Then it checks that the shown text ends
        // in an ellipsis and fits the contents rect, while the tooltip keeps the whole error.
        QVERIFY(report->fontMetrics().horizontalAdvance(report->plainText()) > report->width());
        QVERIFY2(report->shownText().endsWith(u'…'), qPrintable(report->shownText()));
        QVERIFY(report->fontMetrics().horizontalAdvance(report->shownText()) <= report->contentsRect().width());
        QVERIFY(report->toolTip().contains(failed.error));
    }
};

QTEST_MAIN(TestWindowKeyboard)
#include "tst_windowkeyboard.moc"
