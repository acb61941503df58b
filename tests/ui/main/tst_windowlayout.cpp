// The main window at every size and desktop font scale: the ribbon whole at the default size and
// collapsing group by group below it (never scrolling), the details panel's share of the width
// with a long title wrapped whole, and a saved size that does not fit the screen.
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestFeeds.h"
#include "tests/ui/LayoutCheck.h"
#include "tests/ui/main/MainWindowTest.h"
#include "ui/main/FilterBar.h"
#include "ui/main/MainRibbon.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/widgets/RibbonButton.h"
#include "ui/widgets/RibbonGroup.h"
#include "ui/widgets/SideSplitter.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace kestrova;
using namespace kestrova::test;
using namespace Qt::StringLiterals;

namespace {

/// The window's default outer size, and its client area without a frame.
constexpr QSize kDefaultClient(1044, 642);

/// Every command of the ribbon's groups that is shown (in the ribbon or an open drop-down).
QStringList ribbonProblems(ui::MainRibbon* ribbon)
{
    QStringList problems;
    const auto bars = ribbon->window()->findChildren<QScrollBar*>();
    for (const QScrollBar* bar : bars)
        if (bar->isVisible() && ribbon->isAncestorOf(bar))
            problems << u"a scroll bar in the ribbon"_s;
    const auto buttons = ribbon->findChildren<QToolButton*>();
    for (const QToolButton* button : buttons) {
        // A line edit's own icon buttons have no caption to cut.
        if (!button->isVisible() || qobject_cast<QLineEdit*>(button->parentWidget()))
            continue;
        // Never elided: as wide as its caption needs.
        if (button->width() < button->sizeHint().width())
            problems << u"%1 \"%2\" is %3 wide, needs %4"_s.arg(button->objectName(), button->text())
                            .arg(button->width())
                            .arg(button->sizeHint().width());
        const QRect inRibbon(button->mapTo(ribbon, QPoint(0, 0)), button->size());
        if (!ribbon->rect().contains(inRibbon))
            problems << button->objectName() + u" is outside the ribbon"_s;
    }
    const auto groups = ribbon->groups();
    for (const ui::RibbonGroup* group : groups) {
        const QRect inRibbon = group->geometry();
        if (!ribbon->rect().contains(inRibbon))
            problems << group->caption() + u" is outside the ribbon"_s;
    }
    if (!ribbon->newVersionEntry()->isHidden() &&
        !ribbon->rect().contains(ribbon->newVersionEntry()->geometry()))
        problems << u"the notice is outside the ribbon"_s;
    return problems;
}

} // namespace

class TestWindowLayout : public MainWindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The desktop's font as Debian sets it.
        QFont desktop(u"DejaVu Sans"_s);
        desktop.setPointSize(10);
        QApplication::setFont(desktop);
    }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void ribbonWholeAtTheDefaultSize_data()
    {
        QTest::addColumn<bool>("notice");
        QTest::addColumn<double>("fontScale");
        QTest::addColumn<bool>("everyGroupOpen");
        QTest::addColumn<bool>("running"); // while a run waits for the exchange
        QTest::newRow("fonts 1x") << false << 1.0 << true << false;
        QTest::newRow("fonts 1x, new version") << true << 1.0 << true << false;
        QTest::newRow("fonts 1.5x") << false << 1.5 << false << false;
        QTest::newRow("fonts 1.5x, new version") << true << 1.5 << false << false;
        QTest::newRow("fonts 1x, a run goes") << false << 1.0 << true << true;
        QTest::newRow("fonts 1x, new version, a run goes") << true << 1.0 << true << true;
        QTest::newRow("fonts 1.5x, new version, a run goes") << true << 1.5 << false << true;
    }

    void ribbonWholeAtTheDefaultSize()
    {
        // At the default size every caption reads whole and nothing scrolls; at the desktop's
        // font every group shows its commands.
        QFETCH(bool, notice);
        QFETCH(double, fontScale);
        QFETCH(bool, everyGroupOpen);
        QFETCH(bool, running);
        const DesktopFontScale fonts(fontScale);
        if (notice) {
            settings::IniFile ini(iniPath());
            settings::write(ini, settings::keys::kNoticeVersion, u"9.0"_s);
        }
        test::HttpsTestServer server;
        if (running)
            QVERIFY(waitingExchange(server));
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        window->resize(kDefaultClient); // whatever the test screen's size
        QTRY_COMPARE(window->size(), kDefaultClient);
        auto* stop = window->findChild<QToolButton*>(u"stopButton"_s);
        QVERIFY(stop);
        const auto stopRun = qScopeGuard([&] {
            if (stop->isVisible())
                stop->click();
            QVERIFY(waitForRunEnd());
        });
        if (running) {
            window->updateButton()->click();
            QTRY_VERIFY(!server.requests().isEmpty()); // the run waits for the answer
            QVERIFY(stop->isVisible() && !window->updateButton()->isEnabled());
        }
        QCoreApplication::processEvents();
        QCOMPARE(!window->newVersionEntry()->isHidden(), notice);

        ui::MainRibbon* ribbon = window->ribbon();
        const QStringList problems = ribbonProblems(ribbon) + cutCaptions(window);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        if (everyGroupOpen) {
            for (const ui::RibbonGroup* group : ribbon->groups())
                QVERIFY2(!group->isCollapsed(), qPrintable(group->caption()));
        }
        // "Инструменты" and "Выход" are there, expanded or behind their group's button.
        QVERIFY(ribbon->exitButton()->isVisible() || ribbon->groups().last()->collapsedButton()->isVisible());
    }

private:
    /// A subscription whose feed the exchange (`server`) reads the request for and never answers.
    bool waitingExchange(test::HttpsTestServer& server)
    {
        if (!server.listen())
            return false;
        settings::IniFile ini(iniPath());
        settings::write(ini, settings::keys::kExchangeHost, server.host());
        settings::write(ini, settings::keys::kCaFile, test::HttpsTestServer::caFile());
        QSqlQuery subscribe = store::prepare(db(), store::sql::kInsertSubscription);
        subscribe.bindValue(u":cat"_s, 1);
        subscribe.bindValue(u":subcat"_s, 1);
        subscribe.bindValue(u":name"_s, u"Подписка"_s);
        store::exec(subscribe);
        test::TestResponse silent;
        silent.neverAnswer = true;
        server.setResponse(test::feedTarget(1, 1), silent);
        return true;
    }

private slots:
    void ribbonCollapsesWhenNarrow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("fontScale");
        for (const double scale : {1.0, 1.5})
            for (const int width : {600, 800, 1000, 1366})
                QTest::newRow(qPrintable(u"%1 px, fonts %2x"_s.arg(width).arg(scale))) << width << scale;
    }

    void ribbonCollapsesWhenNarrow()
    {
        // Narrower than its groups, the ribbon collapses them (the tools first, then the filter):
        // nothing overlaps, nothing scrolls, and every command is one drop-down away.
        QFETCH(int, width);
        QFETCH(double, fontScale);
        const DesktopFontScale fonts(fontScale);
        {
            settings::IniFile ini(iniPath());
            settings::write(ini, settings::keys::kNoticeVersion, u"9.0"_s); // the notice takes room too
        }
        addProject(u"L"_s, m_now, 150000, u"руб."_s);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        window->resize(width, 560);
        QTRY_COMPARE(window->width(), width);
        QCoreApplication::processEvents();

        QVERIFY(window->minimumWidth() <= 600);
        ui::MainRibbon* ribbon = window->ribbon();
        const QStringList problems = ribbonProblems(ribbon) + cutCaptions(window);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        // A group collapses only where the expanded groups would not fit.
        const QList<ui::RibbonGroup*> groups = ribbon->groups();
        const bool collapsed = std::any_of(groups.begin(), groups.end(),
                                           [](const ui::RibbonGroup* group) { return group->isCollapsed(); });
        QCOMPARE(collapsed, ribbon->expandedWidth() > ribbon->width());

        for (ui::RibbonGroup* group : groups) {
            if (!group->isCollapsed())
                continue;
            // Its button drops down the very commands, each whole, and takes the keyboard there.
            QToolButton* button = group->collapsedButton();
            QVERIFY(button->isVisible());
            QVERIFY(button->focusPolicy() & Qt::TabFocus);
            button->click();
            QTRY_VERIFY(group->dropDown()->isVisible());
            QVERIFY(group->dropDown()->isAncestorOf(QApplication::focusWidget()));
            const QStringList cut = cutCaptions(group->dropDown());
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!group->dropDown()->isVisible());
            QCOMPARE(QApplication::focusWidget(), button);
        }
        // Widened again, every group opens.
        window->resize(1600, 560);
        QTRY_VERIFY(std::none_of(groups.begin(), groups.end(),
                                 [](const ui::RibbonGroup* group) { return group->isCollapsed(); }) ||
                    ribbon->expandedWidth() > ribbon->width());
        QVERIFY(ribbon->filterBar()->isVisible() || ribbon->expandedWidth() > ribbon->width());
    }

    void longTitleWrapsWholeInTheDetails_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("fontScale");
        for (const double scale : {1.0, 1.5})
            for (const int width : {600, 800, 1044, 1366})
                QTest::newRow(qPrintable(u"%1 px, fonts %2x"_s.arg(width).arg(scale))) << width << scale;
    }

    void longTitleWrapsWholeInTheDetails()
    {
        QFETCH(int, width);
        QFETCH(double, fontScale);
        const DesktopFontScale fonts(fontScale);
        QString title;
        // As long as the exchange writes them at most: several times the panel's width.
        while (title.size() < 200)
            title += u"Разработка интернет-магазина на WordPress с интеграцией 1С "_s;
        title = title.trimmed();
        addProject(u"T"_s, m_now, 150000, u"руб."_s, title);
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        window->resize(width, 600);
        QTRY_COMPARE(window->width(), width);
        window->browser()->recentGrid()->view()->setFocus();
        QTRY_COMPARE(window->browser()->details()->projectId() > 0, true);
        QCoreApplication::processEvents();

        QLabel* shown = window->browser()->details()->titleLabel();
        QCOMPARE(shown->text(), title);
        QVERIFY(shown->wordWrap());
        // Several times the panel's width: it takes several lines, each inside the panel, and the
        // label is tall enough for all of them.
        const QWidget* panel = window->browser()->details();
        QVERIFY(QFontMetrics(shown->font()).horizontalAdvance(title) > 2 * panel->width());
        const QRect inPanel(shown->mapTo(panel, QPoint(0, 0)), shown->size());
        QVERIFY(inPanel.right() <= panel->rect().right());
        QVERIFY2(shown->height() >= shown->heightForWidth(shown->width()),
                 qPrintable(u"%1 < %2"_s.arg(shown->height()).arg(shown->heightForWidth(shown->width()))));
        QVERIFY(shown->height() >= 3 * QFontMetrics(shown->font()).height());
        // In view as far as a third of the panel allows; beyond that it scrolls, never cut off.
        auto* scroll = panel->findChild<QScrollArea*>(u"titleScroll"_s);
        QVERIFY(scroll);
        const int inView = scroll->viewport()->height();
        QVERIFY2(inView >= std::min(shown->height(), panel->height() / 3) - 1,
                 qPrintable(u"%1 %2 %3"_s.arg(inView).arg(shown->height()).arg(panel->height())));
        QCOMPARE(scroll->verticalScrollBar()->isVisible(), shown->height() > inView);
        const QStringList problems = cutCaptions(window);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void detailsPanelKeepsItsShare()
    {
        // The details take a share of the width: at the default size the saved width, narrower
        // in a narrower window, and what the user dragged it to from then on.
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        auto* splitter = window->findChild<ui::SideSplitter*>(u"splitter"_s);
        QVERIFY(splitter);
        const int saved = settings::keys::kDetailsPanelWidth.defaultValue;
        QCOMPARE(window->detailsPanelWidth(), saved);
        window->resize(600, 500);
        QTRY_COMPARE(window->width(), 600);
        QVERIFY(window->detailsPanelWidth() < saved);
        const int lists = splitter->sizes().value(0);
        QVERIFY2(lists > 300, qPrintable(QString::number(lists)));

        // The user drags the handle: the share follows.
        splitter->setSizes({splitter->sizes().value(0) + splitter->sizes().value(1) - 150, 150});
        emit splitter->splitterMoved(splitter->sizes().value(0), 1);
        const double share = splitter->sideShare();
        window->resize(1200, 600);
        QTRY_COMPARE(window->width(), 1200);
        QVERIFY(std::abs(splitter->sideShare() - share) < 0.01);
        QVERIFY(std::abs(window->detailsPanelWidth() - share * (splitter->width() - splitter->handleWidth())) <= 2);
    }

    void savedSizeLargerThanTheScreenFitsIt_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("too wide") << 2400 << 600;
        QTest::newRow("too tall") << 900 << 3000;
        QTest::newRow("both") << 5000 << 4000;
    }

    void savedSizeLargerThanTheScreenFitsIt()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        {
            settings::IniFile ini(iniPath());
            settings::write(ini, settings::keys::kWindowLeft, 0);
            settings::write(ini, settings::keys::kWindowTop, 0);
            settings::write(ini, settings::keys::kWindowWidth, width);
            settings::write(ini, settings::keys::kWindowHeight, height);
        }
        ui::MainWindow* window = startShown();
        QVERIFY(window);
        const QRect room = window->screen()->availableGeometry();
        QVERIFY2(window->width() <= room.width() && window->height() <= room.height(),
                 qPrintable(u"%1x%2 on %3x%4"_s.arg(window->width())
                                .arg(window->height())
                                .arg(room.width())
                                .arg(room.height())));
        // A size that fits stays as it was.
        QCOMPARE(window->width(), std::min(width, room.width()));
    }
};

QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
