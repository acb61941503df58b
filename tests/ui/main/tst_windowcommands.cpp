// What the user does to the window and its lists: opening a project from its row (double-click,
// Enter, the row menu), copying its address, the first start with nothing subscribed, the
// keyboard, and a start hidden in the tray.

#include "tests/ui/ModalAnswer.h"
#include "tests/ui/main/WindowFixture.h"
#include "ui/main/FilterBar.h"
#include "ui/main/MainRibbon.h"
#include "ui/main/ProjectActions.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/main/Tray.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/widgets/LinkEdit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

/// Records the addresses the desktop was asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Registering this object as the handler for http, https and file makes
    // QDesktopServices::openUrl hand those addresses to the open slot instead of the desktop, so a
    // test can see exactly what would have been opened.
    UrlRecorder()
    {
        // setUrlHandler names the slot by string, so open has to stay a slot, declared under
        // public slots in a Q_OBJECT class, for the call to reach it.
        for (const QString& scheme : {u"http"_s, u"https"_s, u"file"_s})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Unsetting the handlers when the recorder goes out of scope leaves later tests with no
    // handler for web addresses. The copy-offer test below expects exactly that.
    ~UrlRecorder() override
    {
        for (const QString& scheme : {u"http"_s, u"https"_s, u"file"_s})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Holds every address in the order it was asked to open. Tests compare the whole list, so a
    // duplicate open would show up as a second entry.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

/// Closes the settings dialog whenever it is shown, remembering the page it showed.
class SettingsCloser : public QObject
{
public:
    // A timer that polls every 5 ms still fires while the dialog runs modally, because a modal
    // exec keeps processing timer events. In the tests the closer is declared after the dialog, so
    // it is destroyed first and the timer never touches a dead dialog.
    explicit SettingsCloser(ui::SettingsDialog* dialog)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, dialog] {
            if (dialog->isVisible()) {
                // The page index is recorded before onShown runs and before the dialog is
                // rejected, so pages shows the page the dialog opened on.
                pages << dialog->pages()->currentIndex();
                // onShown lets a test act inside the dialog, such as subscribing to a section,
                // before the dialog is dismissed.
                if (onShown)
                    onShown();
                // reject closes the dialog as Cancel would. Later ticks find it hidden and record
                // nothing until it is shown again.
                dialog->reject();
            }
        });
        m_timer.start(5);
    }
    QList<int> pages;
    std::function<void()> onShown;

private:
    QTimer m_timer;
};

// Sends a context-menu event at the centre of the row's title cell to the viewport, which is the
// widget that receives mouse events in an item view. It then returns the row menu that
// ProjectActions keeps, so the caller can inspect that menu's actions.
QMenu* openRowMenu(ui::MainWindow* window, ui::ProjectGrid* grid, int row)
{
    ui::GridView* view = grid->view();
    const QPoint position =
        view->visualRect(view->model()->index(row, ui::ProjectListModel::TitleColumn)).center();
    // The event carries both the local position and its global mapping, as a real right-click
    // would.
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, view->viewport()->mapToGlobal(position));
    QApplication::sendEvent(view->viewport(), &event);
    return window->browser()->projectActions()->rowMenu();
}

// Returns null when no action has exactly this text. Callers pass ProjectActions' own text
// constants, so the lookup follows any change to the menu's wording.
QAction* item(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class TestWindowCommands : public QObject
{
    Q_OBJECT

    test::WindowFixture m_fixture;

private slots:
    // Every test function, and every data row of it, gets a fresh fixture: setUp runs before it
    // and tearDown after it.
    void init() { m_fixture.setUp(); }
    void cleanup() { m_fixture.tearDown(); }

    // ---- Opening a project -----------------------------------------------------------------

    void rowOpensTheProject_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        // Each of the three ways of opening is tried on an https, an http and a file address,
        // giving nine rows. In them only the web addresses are expected to reach the desktop.
        for (const QString& how : {u"double-click"_s, u"Enter"_s, u"row menu"_s}) {
            QTest::addRow("%s, https", qPrintable(how))
                << how << u"https://freelance.example/projects/1"_s << true;
            QTest::addRow("%s, http", qPrintable(how))
                << how << u"http://freelance.example/projects/2"_s << true;
            QTest::addRow("%s, local file", qPrintable(how)) << how << u"file:///etc/passwd"_s << false;
        }
        // An address without a scheme is also expected not to be opened. Only Enter checks this
        // case.
        QTest::newRow("Enter, no scheme") << u"Enter"_s << u"freelance.example/projects/3"_s << false;
    }

    void rowOpensTheProject()
    {
        QFETCH(QString, how);
        QFETCH(QString, link);
        QFETCH(bool, opened);
        // Project "a" is newer than "p" (60 s old against 120 s). The LinkRole comparison below
        // confirms that row 1 holds "p"'s link. "a" staying unread shows that only the opened row
        // is marked as seen.
        m_fixture.addProject(u"a"_s, m_fixture.now.addSecs(-60));
        m_fixture.addProject(u"p"_s, m_fixture.now.addSecs(-120), 0, {}, link);
        // The recorder is created before the window starts, so any open during the test lands in
        // it.
        UrlRecorder recorder;
        // With no answer given, ModalAnswer only records message box texts. This test expects
        // none.
        test::ModalAnswer boxes;
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        ui::ProjectGrid* grid = window->browser()->recentGrid();
        ui::GridView* view = grid->view();
        const QModelIndex cell = view->model()->index(1, ui::ProjectListModel::TitleColumn);
        QCOMPARE(cell.data(ui::ProjectListModel::LinkRole).toString(), link);

        if (how == u"double-click"_s) {
            const QPoint at = view->visualRect(cell).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        } else if (how == u"Enter"_s) {
            // Return reaches row 1 only if the view has focus and row 1 is current.
            view->setFocus();
            view->setCurrentRow(1);
            QTest::keyClick(view, Qt::Key_Return);
        } else {
            QMenu* menu = openRowMenu(window, grid, 1);
            QVERIFY(menu);
            QAction* open = item(menu, ui::ProjectActions::kOpen);
            QVERIFY(open);
            // Open must be the menu's default action and must be enabled only when the address can
            // be opened, so the file rows show it disabled.
            QCOMPARE(menu->defaultAction(), open);
            QCOMPARE(open->isEnabled(), opened);
            menu->hide();
            open->trigger();
        }

        // For the rows that should open, exactly one address, equal to the stored link, reaches
        // the desktop. For the other rows, none does.
        QCOMPARE(recorder.opened, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>());
        QVERIFY(boxes.texts.isEmpty());
        // Opening it is seeing it.
        QCOMPARE(m_fixture.storedUnread(u"p"_s), !opened);
        QCOMPARE(cell.data(ui::ProjectListModel::UnreadRole).toBool(), !opened);
        QVERIFY(m_fixture.storedUnread(u"a"_s));
    }

    void anAddressTheDesktopCannotOpenIsOfferedForCopying_data()
    {
        // Each answer is the text of a button in the failure message box: copy the link, or close.
        QTest::addColumn<QString>("answer");
        QTest::newRow("copied") << u"Копировать ссылку"_s;
        QTest::newRow("closed") << u"Закрыть"_s;
    }

    void anAddressTheDesktopCannotOpenIsOfferedForCopying()
    {
        // No handler for web addresses: the offscreen desktop opens nothing.
        QFETCH(QString, answer);
        const QString link = u"https://freelance.example/projects/77"_s;
        m_fixture.addProject(u"p"_s, m_fixture.now, 0, {}, link);
        // Seeding the clipboard proves that the close answer leaves it untouched.
        QGuiApplication::clipboard()->setText(u"before"_s);
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        // From here on, every message box is answered by pressing the button with this text, and
        // its text is recorded.
        test::ModalAnswer boxes(answer);

        // openProject returns false when the desktop cannot open the address. Row 0 is the only
        // project.
        QVERIFY(!window->browser()->projectActions()->openProject(window->browser()->recentGrid(), 0));
        QCOMPARE(boxes.texts.size(), 1);
        // The message starts with a fixed line followed by the address. QVERIFY2 prints the actual
        // text if the check fails.
        QVERIFY2(boxes.texts[0].startsWith(u"Не удалось открыть адрес в браузере:\n"_s + link),
                 qPrintable(boxes.texts[0]));
        // The clipboard holds the link only when the copy button was chosen.
        QCOMPARE(QGuiApplication::clipboard()->text(), answer == u"Закрыть"_s ? u"before"_s : link);
        QVERIFY(m_fixture.storedUnread(u"p"_s)); // not opened, not seen

        // The link field says so too.
        QVERIFY(!window->browser()->details()->linkEdit()->openLink());
        // The link field in the details panel reports the failure through a message box of its
        // own, which brings the count to two.
        QCOMPARE(boxes.texts.size(), 2);
    }

    void rowMenuCopiesTheAddress()
    {
        m_fixture.addProject(u"p"_s, m_fixture.now, 0, {}, u"https://freelance.example/projects/9"_s);
        m_fixture.addProject(u"none"_s, m_fixture.now.addSecs(-60), 0, {}, u""_s);
        ui::MainWindow* window = m_fixture.start();
        // "p" is newer than "none", so it is expected in row 0 and "none", with its empty address,
        // in row 1.
        QMenu* menu = openRowMenu(window, window->browser()->recentGrid(), 0);
        QAction* copy = item(menu, ui::ProjectActions::kCopyLink);
        QVERIFY(copy && copy->isEnabled());
        menu->hide();
        copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"https://freelance.example/projects/9"_s);
        QVERIFY(m_fixture.storedUnread(u"p"_s)); // copying is not reading

        menu = openRowMenu(window, window->browser()->recentGrid(), 1);
        // With an empty address both copy and open are disabled, while mark-read is still offered.
        QVERIFY(!item(menu, ui::ProjectActions::kCopyLink)->isEnabled());
        QVERIFY(!item(menu, ui::ProjectActions::kOpen)->isEnabled());
        menu->hide();
        QCOMPARE(item(menu, ui::ProjectActions::kMarkRead) != nullptr, true);
    }

    // ---- Nothing subscribed yet ----------------------------------------------------------

    void emptyListsOfferToChooseSections()
    {
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        // The dialog is built on the window's own auto-update, ini file and database, so a
        // subscription made in it is one the window sees.
        ui::SettingsDialog settings(*window->autoUpdate(), window->iniFileName(),
                                    window->connection().database(), window);
        // The window only emits subscriptionSettingsRequested. This connection is what makes that
        // signal show the Subscriptions page.
        connect(window, &ui::MainWindow::subscriptionSettingsRequested, &settings,
                [&settings] { settings.showPage(ui::SettingsDialog::Page::Subscriptions); });
        window->setDialogs(&settings, nullptr, nullptr);
        for (ui::ProjectGrid* grid : {window->browser()->recentGrid(), window->browser()->archiveGrid()}) {
            // isHidden checks each hint's own flag. The archive grid sits on a tab that is not
            // shown, so isVisible would be false there even with the hint enabled.
            QVERIFY(!grid->subscribeHint()->isHidden());
            QCOMPARE(grid->chooseSectionsButton()->text(), u"Выбрать разделы…"_s);
        }
        QVERIFY(window->browser()->recentGrid()->subscribeHint()->isVisible());
        QCOMPARE(window->browser()->recentGrid()->subscribeHint()->findChild<QLabel*>()->text(),
                 ui::ProjectGrid::kNoSubscriptions);

        // The button opens the settings on the sections page, where the user subscribes.
        SettingsCloser closer(&settings);
        // Clicking the add button inside the dialog subscribes to a section before the dialog
        // closes, so both hints should be gone afterwards.
        closer.onShown = [&settings] {
            settings.addButton()->click();
        };
        window->browser()->recentGrid()->chooseSectionsButton()->click();
        // Page index 1 is where the dialog's Subscriptions page is expected to be.
        QCOMPARE(closer.pages, QList<int>{1});
        for (ui::ProjectGrid* grid : {window->browser()->recentGrid(), window->browser()->archiveGrid()})
            QVERIFY(grid->subscribeHint()->isHidden());
    }

    void updateWithoutSubscriptionsSaysSo_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("settingsShown");
        QTest::newRow("choose sections") << u"Выбрать разделы…"_s << true;
        QTest::newRow("close") << u"Закрыть"_s << false;
    }

    void updateWithoutSubscriptionsSaysSo()
    {
        QFETCH(QString, answer);
        QFETCH(bool, settingsShown);
        m_fixture.addProject(u"kept"_s, m_fixture.now); // lists not empty: only the button says it
        ui::MainWindow* window = m_fixture.start();
        ui::SettingsDialog settings(*window->autoUpdate(), window->iniFileName(),
                                    window->connection().database(), window);
        connect(window, &ui::MainWindow::subscriptionSettingsRequested, &settings,
                [&settings] { settings.showPage(ui::SettingsDialog::Page::Subscriptions); });
        window->setDialogs(&settings, nullptr, nullptr);
        QVERIFY(window->browser()->recentGrid()->subscribeHint()->isHidden());
        SettingsCloser closer(&settings);
        test::ModalAnswer boxes(answer);
        // The spy proves that no update run got as far as a tray notification.
        QSignalSpy balloons(window->tray(), &ui::Tray::balloonShown);

        window->updateButton()->click();
        // Exactly one box appears, and its text is the same constant the empty-list hint shows.
        QCOMPARE(boxes.texts, QStringList{ui::ProjectGrid::kNoSubscriptions});
        // The settings dialog appears, on page 1, only when the user chose to go to the sections.
        QCOMPARE(closer.pages, settingsShown ? QList<int>{1} : QList<int>());
        // No run started.
        QVERIFY(window->updateButton()->isEnabled());
        QCOMPARE(window->statusText(), u"Автообновление: отключено"_s);
        QCOMPARE(balloons.size(), 0);
    }

    // ---- Keyboard --------------------------------------------------------------------------

    void shortcuts()
    {
        m_fixture.subscribe(2, 0, u"Дизайн • Весь раздел"_s); // a feed no server answers
        ui::MainWindow* window = m_fixture.startShown();
        QVERIFY(window);
        // The tooltips name the shortcuts, while the button text stays without them.
        QCOMPARE(window->updateButton()->toolTip(), u"Обновить (F5)"_s);
        QCOMPARE(window->ribbon()->exitButton()->toolTip(), u"Выход (Ctrl+Q)"_s);
        QCOMPARE(window->updateButton()->text(), u"Обновить"_s);

        // Ctrl+F goes to the search field, from wherever the focus is.
        window->browser()->recentGrid()->view()->setFocus();
        QLineEdit* search = window->browser()->searchEdit();
        search->setText(u"php"_s);
        // The key goes to the list view, not to the search field, which proves the shortcut works
        // from another focused widget.
        QTest::keyClick(window->browser()->recentGrid()->view(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(search->hasFocus());
        // Moving focus by Ctrl+F selects the text already in the field.
        QCOMPARE(search->selectedText(), u"php"_s);

        // F5 updates, once: a second F5 during the run does nothing.
        QTest::keyClick(window, Qt::Key_F5);
        QCOMPARE(window->statusText(), u"Автообновление: идет обновление"_s);
        QVERIFY(!window->updateButton()->isEnabled());
        // The second F5 arrives while the button is disabled. waitForRunEnd then confirms that the
        // single run finishes.
        QTest::keyClick(window, Qt::Key_F5);
        QVERIFY(m_fixture.waitForRunEnd());

        // Ctrl+Q ends the program as "Выход" does.
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(window->exitRequested());
        QVERIFY(window->endRequested());
    }

    // ---- Start hidden in the tray ----------------------------------------------------------

    void hiddenStart_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("shown");
        QTest::newRow("as usual") << false << true << true;
        QTest::newRow("hidden, in the tray") << true << true << false;
        QTest::newRow("hidden, but no tray") << true << false << true;
    }

    void hiddenStart()
    {
        QFETCH(bool, hidden);
        QFETCH(bool, tray);
        QFETCH(bool, shown);
        // The tray flag is set on the fixture before start, so the window is built with or without
        // a tray.
        m_fixture.tray = tray;
        app::StartupOptions options = m_fixture.options();
        options.startHidden = hidden;
        ui::MainWindow* window = m_fixture.start(options);
        // showAtStart leaves the window hidden only when hiding was asked for and a tray is
        // available. The third data row shows a hidden start without a tray still showing the
        // window.
        window->showAtStart();
        QCOMPARE(window->isVisible(), shown);
        QVERIFY(window->tray()->isVisible());
        if (!shown) {
            // The tray menu's open action is found by its object name.
            window->tray()->menu()->findChild<QAction*>(u"trayOpen"_s)->trigger();
            QVERIFY(window->isVisible());
        }
    }
};

// QTEST_MAIN creates the application and runs every private slot as a test, with init and cleanup
// around each one.
QTEST_MAIN(TestWindowCommands)
#include "tst_windowcommands.moc"
