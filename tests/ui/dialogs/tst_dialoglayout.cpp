/*
 * Checks that the settings, new-version and about dialogs and the filter bar show every caption
 * whole, at the desktop's font and at 1.5 times it; that the fixed dialogs keep one size and offer
 * only a close box; and that the filter bar fits the ribbon. Each data row stores a factory, and
 * its test builds the widget, shows it, waits for it to be exposed, then hands it to cutCaptions.
 * cutCaptions walks every visible captioned descendant and checks its size against neededWidth and
 * the font height, its place in its parent, and its siblings. One database in a temporary folder,
 * opened in initTestCase, serves every row.
 */
#include "harvest/SharedState.h"
#include "store/Connection.h"
#include "tests/support/TestDatabase.h"
#include "ui/main/AutoUpdateControls.h"
#include "ui/main/FilterBar.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/version/AboutDialog.h"
#include "ui/version/NewVersionDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

// Keeps the toggle's state in `down` and ignores the timer and notice calls, so a settings dialog
// has auto-update controls to read and set.
class Controls : public ui::AutoUpdateControls
{
public:
    bool down = false;
    bool autoUpdateToggleDown() const override { return down; }
    void setAutoUpdateToggleDown(bool value) override { down = value; }
    void setAutoUpdateTimerEnabled(bool) override {}
    void showAutoUpdateOff() override {}
};

QString describe(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    return u"%1 \"%2\""_s.arg(widget->objectName().isEmpty()
                                  ? QString::fromLatin1(widget->metaObject()->className())
                                  : widget->objectName(),
                              text);
}

/// The width a captioned control needs to show its caption whole.
int neededWidth(const QWidget* widget)
{
    // Caption advance, plus the icon's width and a 4 px gap when an icon is set, plus 8 px of
    // margin: a 60 px caption with a 16 px icon needs 60 + 20 + 8 = 88.
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return button->fontMetrics().horizontalAdvance(button->text()) + icon + 8;
    }
    // Other buttons, such as tool buttons, need 0 here, so only their height is checked.
    if (qobject_cast<const QLabel*>(widget) || qobject_cast<const QCheckBox*>(widget))
        return widget->sizeHint().width();
    return 0;
}

bool captioned(const QWidget* widget)
{
    // A label with any text counts, wrapped or not.
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (label)
        return !label->text().isEmpty();
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return button && !button->text().isEmpty();
}

/// Every caption of `root` drawn whole: wide and tall enough, inside its parent, and clear of the
/// controls beside it.
QStringList cutCaptions(QWidget* root)
{
    QStringList problems;
    const auto widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // A page of a tab widget that is not current is invisible and is skipped; the row that
        // selects that page checks it.
        if (!captioned(widget) || !widget->isVisible() ||
            !widget->parentWidget()) // another page: its own row
            continue;
        if (widget->width() < neededWidth(widget) || widget->height() < widget->fontMetrics().height())
            problems << u"%1 is cut: %2x%3, needs %4"_s.arg(describe(widget))
                            .arg(widget->width())
                            .arg(widget->height())
                            .arg(neededWidth(widget));
        // Geometry is in the parent's coordinates, so comparing it with the parent's rect catches
        // a caption that reaches past the parent's edge.
        if (!widget->parentWidget()->rect().contains(widget->geometry()))
            problems << describe(widget) + u" sticks out of its parent"_s;
        const auto siblings = widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* sibling : siblings) {
            // Labels that show a pixmap are passed over as siblings, so a caption may lie over a
            // picture.
            const auto* picture = qobject_cast<QLabel*>(sibling);
            if (sibling == widget || sibling->isHidden() || sibling->isWindow() ||
                (picture && !picture->pixmap().isNull()))
                continue;
            // Two captioned controls that overlap are reported once from each side.
            if (widget->geometry().intersects(sibling->geometry()))
                problems << describe(widget) + u" overlaps "_s + describe(sibling);
        }
    }
    return problems;
}

} // namespace

class TestDialogLayout : public QObject
{
    Q_OBJECT

private:
    // These live as long as the test object, so every row that builds a settings dialog shares the
    // same folder, database, state and controls.
    QTemporaryDir m_dir;
    store::Connection m_connection;
    harvest::SharedState m_state;
    Controls m_controls;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true); // the settings dialog reads the autostart entry
        QVERIFY(m_dir.isValid());
        m_connection.openFile(test::makeDatabase(m_dir.path()));
    }

    void captionsShowInFull_data()
    {
        QTest::addColumn<std::function<QWidget*()>>("make");
        QTest::addColumn<int>("page");
        QTest::addColumn<double>("fontScale"); // of the desktop's font

        const auto settings = [this] {
            return new ui::SettingsDialog(m_controls, m_state, m_dir.filePath(u"Kestrova.ini"_s),
                                          m_connection.database());
        };
        const auto newVersion = [] {
            settings::VersionNotice notice;
            notice.number = u"1.4.0"_s;
            notice.text = u"Строка\r\nЕщё строка"_s;
            notice.path = u"https://kestrova.example/get"_s;
            return new ui::NewVersionDialog(notice);
        };
        // Each row appears at both scales; the 1.5 rows get the suffix ", fonts 1.5x" so that
        // their names stay unique.
        for (const double scale : {1.0, 1.5}) {
            const QByteArray at = scale == 1.0 ? QByteArray() : QByteArray(", fonts 1.5x");
            const auto row = [&at](const char* name) -> QTestData& {
                return QTest::newRow(QByteArray(name + at).constData());
            };
            row("filter bar") << std::function<QWidget*()>([this] { return new ui::FilterBar(m_state); })
                              << -1 << scale;
            // The page index is applied in captionsShowInFull; -1 means the window has no page to
            // choose.
            row("settings, update page") << std::function<QWidget*()>(settings) << 0 << scale;
            row("settings, sections page") << std::function<QWidget*()>(settings) << 1 << scale;
            row("new version") << std::function<QWidget*()>(newVersion) << -1 << scale;
            row("about") << std::function<QWidget*()>([] { return new ui::AboutDialog; }) << -1 << scale;
        }
    }
    void captionsShowInFull()
    {
        QFETCH(std::function<QWidget*()>, make);
        QFETCH(int, page);
        QFETCH(double, fontScale);

        // The font is raised before make() builds the window, so the new widgets lay out with it.
        const QFont desktop = QApplication::font();
        QFont larger = desktop;
        larger.setPointSizeF(desktop.pointSizeF() * fontScale);
        QApplication::setFont(larger);
        // The guard puts the desktop font back even when QVERIFY2 returns early.
        const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });

        std::unique_ptr<QWidget> window(make());
        // Only a settings dialog has pages; the index is ignored for every other window.
        if (auto* settings = qobject_cast<ui::SettingsDialog*>(window.get()); settings && page >= 0)
            settings->pages()->setCurrentIndex(page);
        window->show();
        // Measuring before exposure would read geometry the layouts have not yet given.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QStringList problems = cutCaptions(window.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void fixedDialogsOfferOnlyTheCloseBox_data()
    {
        QTest::addColumn<std::function<QDialog*()>>("make");
        QTest::newRow("settings") << std::function<QDialog*()>([this] {
            return new ui::SettingsDialog(m_controls, m_state, m_dir.filePath(u"Kestrova.ini"_s),
                                          m_connection.database());
        });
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
        // Equal minimum and maximum sizes leave the user no way to resize the dialog.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    }

    void filterBarFitsTheRibbon()
    {
        QWidget host;
        // The host owns the bar and gives it a window to be shown in.
        auto* bar = new ui::FilterBar(m_state, &host);
        // The ribbon is 101 px high, its group caption included.
        QVERIFY2(bar->sizeHint().height() <= 80, qPrintable(QString::number(bar->sizeHint().height())));

        // A crowded ribbon may give the bar no more than its minimum: its captions stay whole.
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The bar is set at the origin to the larger of its minimum size hint and its minimum
        // size, the least room a crowded layout can give it.
        bar->setGeometry(QRect(QPoint(0, 0), bar->minimumSizeHint().expandedTo(bar->minimumSize())));
        const QStringList problems = cutCaptions(bar);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }
};

// Creates the application that the widgets need and runs each private slot, with its data rows, in
// turn.
QTEST_MAIN(TestDialogLayout)
#include "tst_dialoglayout.moc"
