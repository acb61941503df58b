/*
 * Checks how the settings, new-version and about dialogs and the filter bar look and behave under
 * the program's dark skin, mostly at the desktop's font size and at 1.5 times it. Captions and
 * subscription names must show whole, the period slider's labels must not touch, controls must
 * carry accessible names and a visible focus ring, fixed dialogs offer only a close box, and the
 * filter bar must fit the ribbon. initTestCase builds one database in a temporary directory, which
 * every test then shares together with one harvest state and one auto-update. Data tables hold
 * factories rather than widgets, so each row builds, shows and deletes its own window.
 */
#include "harvest/SharedState.h"
#include "store/Connection.h"
#include "store/Subscriptions.h"
#include "tests/support/TestDatabase.h"
#include "tests/ui/AccessibleCheck.h"
#include "tests/ui/FocusCheck.h"
#include "tests/ui/LayoutCheck.h"
#include "ui/AutoUpdate.h"
#include "ui/main/FilterBar.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/settings/SubscriptionGrid.h"
#include "ui/settings/SubscriptionModel.h"
#include "ui/version/AboutDialog.h"
#include "ui/version/NewVersionDialog.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/TickSlider.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QStandardPaths>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace kestrova;
using namespace Qt::StringLiterals;

class TestDialogLayout : public QObject
{
    Q_OBJECT

private:
    // Holds the test database and the settings dialogs' ini path, and is removed together with the
    // test object.
    QTemporaryDir m_dir;
    store::Connection m_connection;
    harvest::SharedState m_state;
    // Default-built; every settings dialog here is handed this one auto-update.
    ui::AutoUpdate m_autoUpdate;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true); // the settings dialog reads the autostart entry
        QVERIFY(m_dir.isValid());
        // makeDatabase creates the database file in the temporary directory and gives back what
        // the connection then opens.
        m_connection.openFile(test::makeDatabase(m_dir.path()));
        ui::applyDarkSkin(*qApp); // the program's own look, as it starts
    }

    // Twelve rows: the six widgets below at each of two font scales, with the 1.5x rows named by a
    // suffix. page picks the settings dialog's tab and is -1 for widgets without pages. Widgets
    // come from factories, so each row gets a new one, built after its font scale is set.
    void captionsShowInFull_data()
    {
        QTest::addColumn<std::function<QWidget*()>>("make");
        QTest::addColumn<int>("page");
        QTest::addColumn<double>("fontScale"); // of the desktop's font

        // The three settings rows share this factory, and each call makes a separate dialog.
        const auto settings = [this] {
            return new ui::SettingsDialog(m_autoUpdate, m_dir.filePath(u"Kestrova.ini"_s),
                                          m_connection.database());
        };
        const auto newVersion = [] {
            settings::VersionNotice notice;
            notice.number = u"1.4.0"_s;
            // Two lines joined by CR LF, so the notice text spans more than one line.
            notice.text = u"Строка\r\nЕщё строка"_s;
            notice.path = u"https://kestrova.example/get"_s;
            return new ui::NewVersionDialog(notice);
        };
        for (const double scale : {1.0, 1.5}) {
            // Empty at the normal scale, so those rows keep their bare names.
            const QByteArray at = scale == 1.0 ? QByteArray() : QByteArray(", fonts 1.5x");
            const auto row = [&at](const char* name) -> QTestData& {
                return QTest::newRow(QByteArray(name + at).constData());
            };
            row("filter bar") << std::function<QWidget*()>([this] { return new ui::FilterBar(m_state); })
                              << -1 << scale;
            row("settings, update page") << std::function<QWidget*()>(settings) << 0 << scale;
            row("settings, sections page") << std::function<QWidget*()>(settings) << 1 << scale;
            row("settings, notifications page") << std::function<QWidget*()>(settings) << 2 << scale;
            row("new version") << std::function<QWidget*()>(newVersion) << -1 << scale;
            row("about") << std::function<QWidget*()>([] { return new ui::AboutDialog; }) << -1 << scale;
        }
    }
    void captionsShowInFull()
    {
        QFETCH(std::function<QWidget*()>, make);
        QFETCH(int, page);
        QFETCH(double, fontScale);

        // Created before the widget and kept for the whole row, so the widget is built and laid
        // out under the scaled font.
        const test::DesktopFontScale fonts(fontScale);

        std::unique_ptr<QWidget> window(make());
        // qobject_cast gives null for any widget that isn't the settings dialog, so only that
        // dialog has a page picked; -1 skips the pick.
        if (auto* settings = qobject_cast<ui::SettingsDialog*>(window.get()); settings && page >= 0)
            settings->pages()->setCurrentIndex(page);
        window->show();
        // Captions are measured only once the window is shown and exposed, when its layout has
        // given each control its size.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // cutCaptions returns one line per clipped caption, and the joined list becomes the
        // failure message.
        const QStringList problems = test::cutCaptions(window.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // Reuses the caption rows; the test below fetches only make and page and sets no
    // DesktopFontScale.
    void everyControlHasAnAccessibleName_data() { captionsShowInFull_data(); }

    void everyControlHasAnAccessibleName()
    {
        // A screen reader names every field, button, list and tab of the dialogs and the filter.
        QFETCH(std::function<QWidget*()>, make);
        QFETCH(int, page);
        std::unique_ptr<QWidget> window(make());
        if (auto* settings = qobject_cast<ui::SettingsDialog*>(window.get()); settings && page >= 0)
            settings->pages()->setCurrentIndex(page);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QStringList problems = test::unnamedControls(window.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void periodSliderLabelsNeverTouch_data()
    {
        QTest::addColumn<double>("fontScale");
        QTest::newRow("fonts 1x") << 1.0;
        QTest::newRow("fonts 1.5x") << 1.5;
    }

    void periodSliderLabelsNeverTouch()
    {
        QFETCH(double, fontScale);
        const test::DesktopFontScale fonts(fontScale);
        ui::SettingsDialog dialog(m_autoUpdate, m_dir.filePath(u"Kestrova.ini"_s), m_connection.database());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* slider = dialog.findChild<ui::TickSlider*>(u"periodSlider"_s);
        QVERIFY(slider);
        // Null places are skipped below, but the first label must have one.
        const QList<QRect> labels = slider->labelPlaces();
        QVERIFY(!labels.isEmpty() && !labels.first().isNull());
        QRect before;
        for (const QRect& label : labels) {
            if (label.isNull())
                continue;
            QVERIFY(label.left() >= 0 && label.right() < slider->width());
            // Each label must start at least two pixels past the previous one's right edge,
            // leaving a blank column between them: a label ending at x 40 needs the next to start
            // at 42 or later.
            if (!before.isNull())
                QVERIFY2(label.left() > before.right() + 1, qPrintable(u"%1 after %2"_s.arg(label.left()).arg(before.right())));
            before = label;
        }
        // The slider part inside the TickSlider must also carry a name for screen readers.
        QVERIFY(!slider->slider()->accessibleName().isEmpty());
    }

    void subscriptionNamesShowWhole_data()
    {
        QTest::addColumn<double>("fontScale");
        QTest::newRow("fonts 1x") << 1.0;
        QTest::newRow("fonts 1.5x") << 1.5;
    }
    void subscriptionNamesShowWhole()
    {
        // The longest names the exchange's sections make wrap instead of being cut.
        QFETCH(double, fontScale);
        const test::DesktopFontScale fonts(fontScale);
        const QStringList names{u"Разработка мобильных приложений • Кроссплатформенная разработка"_s,
                                u"Программирование • Программирование для сотовых телефонов и КПК"_s,
                                u"Тексты • Весь раздел"_s};
        // The three subscriptions are added with the numbers 900 to 902; value_or(-1) keeps a
        // failed add in the list without stopping the test.
        QList<qint64> added;
        for (int i = 0; i < names.size(); ++i)
            added << store::addSubscription(m_connection.database(), 900 + i, 0, names[i]).value_or(-1);
        // The guard removes them on every way out, failed checks included, because later tests
        // share the database.
        const auto removeAdded = qScopeGuard([&] {
            for (const qint64 id : added)
                store::removeSubscription(m_connection.database(), id);
        });

        ui::SettingsDialog dialog(m_autoUpdate, m_dir.filePath(u"Kestrova.ini"_s), m_connection.database());
        // Page 1 is the sections page, which holds the subscription grid.
        dialog.pages()->setCurrentIndex(1);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ui::SubscriptionGrid* grid = dialog.subscriptionGrid();
        const QFontMetrics metrics(grid->font());
        // Text loses the focus frame's horizontal margin plus a pixel on each side: with a 2 px
        // margin, 6 px of the cell's width are not for text.
        const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        // Every row is checked, not only the three added ones, so any subscription already in the
        // test database must fit too.
        for (int row = 0; row < dialog.subscriptions()->rowCount(); ++row) {
            const QModelIndex name = dialog.subscriptions()->index(row, ui::SubscriptionModel::NameColumn);
            const QString text = name.data().toString();
            const QRect cell = grid->visualRect(name);
            // A 10000 px tall box leaves the height free, so word wrapping alone decides how tall
            // the name becomes, and that height must then fit the cell.
            const QRect needed =
                metrics.boundingRect(QRect(0, 0, cell.width() - margin, 10000), Qt::TextWordWrap, text);
            QVERIFY2(needed.height() <= cell.height() && needed.width() <= cell.width() - margin,
                     qPrintable(u"%1: %2x%3 in %4x%5"_s.arg(text)
                                    .arg(needed.width())
                                    .arg(needed.height())
                                    .arg(cell.width())
                                    .arg(cell.height())));
            // The cell must lie inside the viewport, so the name is in view without scrolling.
            QVERIFY(grid->viewport()->rect().contains(cell));
            // The whole name in its tooltip too.
            QCOMPARE(name.data(Qt::ToolTipRole).toString(), text);
        }
    }

    void focusedControlsWearTheRing_data()
    {
        // What has the keyboard focus is plain to see: the control paints otherwise than without
        // it, with the focus ring's colour in a line as long as its side.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("name");
        QTest::newRow("subscription grid") << 1 << u"subscriptionGrid"_s;
        QTest::newRow("page tabs") << 0 << u"pageTabs"_s;
        QTest::newRow("ОК") << 0 << u"okButton"_s;
        QTest::newRow("auto-update check box") << 0 << u"autoUpdateCheck"_s;
        QTest::newRow("period slider") << 0 << u"periodSlider"_s;
        QTest::newRow("section combo box") << 1 << u"sectionCombo"_s;
        QTest::newRow("Добавить") << 1 << u"addButton"_s;
    }
    void focusedControlsWearTheRing()
    {
        QFETCH(int, page);
        QFETCH(QString, name);
        ui::SettingsDialog dialog(m_autoUpdate, m_dir.filePath(u"Kestrova.ini"_s), m_connection.database());
        // Naming the tab bar lets findChild find it for the pageTabs row.
        dialog.pages()->tabBar()->setObjectName(u"pageTabs"_s);
        dialog.pages()->setCurrentIndex(page);
        dialog.show();
        dialog.activateWindow();
        // Focus reaches a control only in the active window, so the dialog must be active before
        // the ring is checked.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* control = dialog.findChild<QWidget*>(name);
        QVERIFY(control);
        if (auto* slider = qobject_cast<ui::TickSlider*>(control))
            control = slider->slider(); // the part that takes the focus

        // The comparison needs focus on another control: the OK button, or the tab bar when the OK
        // button is the one being checked.
        QWidget* elsewhere = control == dialog.okButton() ? static_cast<QWidget*>(dialog.pages()->tabBar())
                                                          : dialog.okButton();
        // Returns an empty string when the control paints the ring; otherwise the text becomes the
        // failure message.
        const QString problem = test::focusRingProblem(control, elsewhere);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void fixedDialogsOfferOnlyTheCloseBox_data()
    {
        QTest::addColumn<std::function<QDialog*()>>("make");
        QTest::newRow("settings") << std::function<QDialog*()>([this] {
            return new ui::SettingsDialog(m_autoUpdate, m_dir.filePath(u"Kestrova.ini"_s),
                                          m_connection.database());
        });
        // A default notice is enough, since only the window's flags and sizes are read.
        QTest::newRow("new version") << std::function<QDialog*()>(
            [] { return new ui::NewVersionDialog(settings::VersionNotice{}); });
        QTest::newRow("about") << std::function<QDialog*()>([] { return new ui::AboutDialog; });
    }
    void fixedDialogsOfferOnlyTheCloseBox()
    {
        QFETCH(std::function<QDialog*()>, make);
        std::unique_ptr<QDialog> dialog(make());
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint)); // the hints below are the window's own
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
        // Equal minimum and maximum sizes keep the dialog from being resized.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    }

    void filterBarFitsTheRibbon()
    {
        QWidget host;
        // Parented to host, which deletes it. The height limit is the ribbon less its caption's
        // font height and 4 px: if scaled(101) is 101 and the font is 16 px high, the bar may be
        // at most 81 px high.
        auto* bar = new ui::FilterBar(m_state, &host);
        // The ribbon is 101 px high, its group caption included.
        QVERIFY2(bar->sizeHint().height() <= ui::scaled(101) - QFontMetrics(QApplication::font()).height() - 4, qPrintable(QString::number(bar->sizeHint().height())));

        // A crowded ribbon may give the bar no more than its minimum: its captions stay whole.
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The geometry takes the larger of the minimum size hint and the minimum size in each
        // direction: a 200x60 hint and a 220x50 minimum give 220x60.
        bar->setGeometry(QRect(QPoint(0, 0), bar->minimumSizeHint().expandedTo(bar->minimumSize())));
        const QStringList problems = test::cutCaptions(bar);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }
};

// QTEST_MAIN makes the application object that the widgets need and runs every private slot as a
// test.
QTEST_MAIN(TestDialogLayout)
#include "tst_dialoglayout.moc"
