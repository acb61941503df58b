/*
 * Checks the settings dialog offscreen: the stored auto-update settings it applies at creation,
 * the category lists it builds from the category table, adding and removing setCat rows through
 * the grid, and the feed state each grid row shows. It also checks what OK, the close box and
 * destruction write to the settings file and signal. The autostart desktop entry the dialog writes
 * or removes is tested too, including how the program's path is quoted in Exec. init gives each
 * test a new folder and database and an auto-update whose clock setLastUpdate can stop and whose
 * signals land in m_log. Message boxes shown meanwhile are recorded by test::ModalAnswer for
 * comparison.
 */
#include "settings/IniFile.h"
#include "store/Connection.h"
#include "store/FeedHealth.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "tests/support/TestDatabase.h"
#include "tests/ui/ModalAnswer.h"
#include "ui/AutoUpdate.h"
#include "ui/settings/Autostart.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/settings/SubscriptionGrid.h"
#include "ui/settings/SubscriptionModel.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/TickSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kestrova;
using namespace Qt::StringLiterals;
using kestrova::test::fileText;

namespace {

// Runs a statement and returns its first column as strings, in the order the query yields them;
// empty when no row comes back.
QStringList column(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query = store::exec(db, sql);
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

} // namespace

// init gives each test function a new folder and database, a settings file path inside it that
// does not exist yet, and an auto-update whose signals are logged; cleanup closes the connection
// before the folder goes.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    store::Connection m_connection;
    /// The auto-update the dialog drives; what it signalled, in order.
    std::unique_ptr<ui::AutoUpdate> m_autoUpdate;
    QStringList m_log;
    QDateTime m_clockStopped; ///< what the auto-update's clock says while valid
    QString m_ini;
    // A day before the test starts. init sets it as the last update, so a countdown the dialog
    // restarts shows up as a lastUpdate at or after a time taken just before.
    const QDateTime m_longAgo = QDateTime::currentDateTime().addDays(-1);

    QSqlDatabase db() const { return m_connection.database(); }
    // Truncates and rewrites the settings file. A failed open is recorded as a failure but only
    // returns from this helper.
    void writeIni(const QString& text)
    {
        QFile file(m_ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    std::unique_ptr<ui::SettingsDialog> makeDialog()
    {
        return std::make_unique<ui::SettingsDialog>(*m_autoUpdate, m_ini, db());
    }
    /// The countdown runs from `time`.
    void setLastUpdate(const QDateTime& time)
    {
        // Order matters: the clock is stopped at time, restartCountdown reads it as the last
        // update, then the clock runs again so later reads get the real time.
        m_clockStopped = time;
        m_autoUpdate->restartCountdown();
        m_clockStopped = QDateTime();
    }
    void exec(const QString& sql) { store::exec(db(), sql); }
    // One line per setCat row in id order, such as 901/5150 followed by the stored name.
    QStringList subscriptions() const
    {
        return column(db(), u"SELECT cat || '/' || subcat || ' ' || name FROM setCat ORDER BY id"_s);
    }
    /// Chooses entries by their texts, as the user does in the two lists.
    static void choose(ui::SettingsDialog& dialog, const QString& category, const QString& subcategory)
    {
        // findText matches the whole text. The section is set first because it refills the
        // subcategory list that the second lookup searches.
        const int index = dialog.sectionCombo()->findText(category);
        QVERIFY2(index >= 0, qPrintable(category));
        dialog.sectionCombo()->setCurrentIndex(index);
        const int subIndex = dialog.subsectionCombo()->findText(subcategory);
        QVERIFY2(subIndex >= 0, qPrintable(subcategory));
        dialog.subsectionCombo()->setCurrentIndex(subIndex);
    }

    /// The entry's Exec value as a desktop reads it back: the value's escapes first, then the
    /// quoting of each argument.
    static QStringList execArguments(const QString& value)
    {
        // First pass undoes the value's own escapes: \s becomes a blank, \n a line break, and a
        // backslash before any other character leaves just that character. A lone backslash at the
        // very end is kept.
        QString unescaped;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i] == u'\\' && i + 1 < value.size()) {
                const QChar next = value[++i];
                unescaped += next == u's' ? u' ' : next == u'n' ? u'\n' : next;
            } else {
                unescaped += value[i];
            }
        }
        QStringList arguments;
        QString current;
        bool quoted = false;
        bool any = false;
        for (qsizetype i = 0; i < unescaped.size(); ++i) {
            const QChar c = unescaped[i];
            if (quoted && c == u'\\' && i + 1 < unescaped.size()) {
                current += unescaped[++i];
            } else if (c == u'"') {
                quoted = !quoted;
                any = true;
            } else if (c == u' ' && !quoted) {
                if (any || !current.isEmpty())
                    arguments << current;
                current.clear();
                any = false;
            } else if (c == u'%' && i + 1 < unescaped.size() && unescaped[i + 1] == u'%') {
                current += c;
                ++i;
            } else {
                current += c;
            }
        }
        if (any || !current.isEmpty())
            arguments << current;
        return arguments;
    }

    // Returns the rest of the first line that starts with key and '='; the '=' keeps a longer key
    // from matching. Empty when no line has it, so an absent key and an empty value look alike.
    static QString entryKey(const QString& entry, const QString& key)
    {
        for (const QString& line : entry.split(u'\n'))
            if (line.startsWith(key + u'='))
                return line.mid(key.size() + 1);
        return {};
    }

private slots:
    void initTestCase()
    {
        // The autostart entry goes to a folder of the tests' own, never the user's.
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        // The entry a previous test left is removed before anything reads it; test mode keeps
        // entryPath inside a test folder.
        QFile::remove(ui::Autostart::entryPath());
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_connection.openFile(test::makeDatabase(m_dir->path()));
        m_ini = m_dir->filePath(u"Kestrova.ini"_s);
        // While m_clockStopped is valid the clock returns it; otherwise it returns the real time.
        m_autoUpdate = std::make_unique<ui::AutoUpdate>(
            [this] { return m_clockStopped.isValid() ? m_clockStopped : QDateTime::currentDateTime(); });
        m_log.clear();
        // The log records switched and nextUpdateChanged in order, as "on 1" or "timer 0"; each
        // test clears it at the point it cares about before comparing.
        connect(m_autoUpdate.get(), &ui::AutoUpdate::switched, this,
                [this](bool on) { m_log << u"on %1"_s.arg(on); });
        connect(m_autoUpdate.get(), &ui::AutoUpdate::nextUpdateChanged, this,
                [this](const QDateTime& next) { m_log << u"timer %1"_s.arg(next.isValid()); });
        // Starts every test with the last update a day back, set after the connections are made.
        setLastUpdate(m_longAgo);
    }
    void cleanup()
    {
        m_connection.close();
        m_dir.reset();
    }

    // Rows give the settings file's text (none for a missing file), and the period, switch state
    // and second tab title the dialog must show.
    void creationAppliesTheStoredSettings_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("sectionsPage");

        QTest::newRow("no settings file") << QString() << 5 << true << u"Разделы биржи"_s;
        // Periods are clamped to 5..60: 3 reads as 5 and 90 as 60.
        QTest::newRow("period below the range")
            << u"[AutoUpdate]\nPeriod=3\n"_s << 5 << true << u"Разделы биржи"_s;
        QTest::newRow("period above the range")
            << u"[AutoUpdate]\nPeriod=90\n"_s << 60 << true << u"Разделы биржи"_s;
        // The section name matches regardless of case, 0x14 reads as 20, and Active=0 leaves the
        // switch off.
        QTest::newRow("hex period, off")
            << u"[autoupdate]\nPeriod=0x14\nActive=0\n"_s << 20 << false << u"Разделы биржи"_s;
        // An exchange name in the file goes into the second tab's title.
        QTest::newRow("exchange named") << u"[Exchange]\nName=FL.example\n[AutoUpdate]\nActive=1\n"_s << 5
                                        << true << u"Разделы FL.example"_s;
    }
    void creationAppliesTheStoredSettings()
    {
        QFETCH(QString, ini);
        QFETCH(int, period);
        QFETCH(bool, active);
        QFETCH(QString, sectionsPage);

        if (!ini.isEmpty())
            writeIni(ini);
        const QDateTime before = QDateTime::currentDateTime();
        const auto dialog = makeDialog();

        QCOMPARE(dialog->windowTitle(), u"Настройки"_s);
        // The design's size, grown with the desktop's font, and fixed.
        QCOMPARE(dialog->size(), QSize(ui::scaled(554), ui::scaled(372)));
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(dialog->pages()->currentIndex(), 0);
        QCOMPARE(dialog->pages()->tabText(0), u"Обновление"_s);
        QCOMPARE(dialog->pages()->tabText(1), sectionsPage);
        QCOMPARE(dialog->period(), period);
        QCOMPARE(dialog->autoUpdateCheck()->isChecked(), active);
        QCOMPARE(m_autoUpdate->isOn(), active);
        QCOMPARE(m_autoUpdate->isCounting(), active);
        if (active) {
            // The countdown runs from the full period, from the moment of creation.
            QVERIFY(m_autoUpdate->lastUpdate() >= before);
            QCOMPARE(m_log, QStringList({u"on 1"_s, u"timer 1"_s}));
        } else {
            // When switched off, creation leaves the countdown where init put it.
            QCOMPARE(m_autoUpdate->lastUpdate(), m_longAgo);
            QCOMPARE(m_log, QStringList({u"on 0"_s, u"timer 0"_s}));
        }
        // Creation reads; it never writes.
        QCOMPARE(QFile::exists(m_ini), !ini.isEmpty());
        m_log.clear();
    }

    // Adds category 900 with no subcategories and category 901 with 150 of them (subcat 5001 to
    // 5150, ids 9003 to 9152), then checks both lists against the table.
    void listsFollowTheCategoryTable()
    {
        // A category without subcategories, and one with more entries than any fixed table would take.
        exec(u"INSERT INTO category (id, cat, subcat, name) VALUES (9001, 900, 0, 'Без подразделов')"_s);
        exec(u"INSERT INTO category (id, cat, subcat, name) VALUES (9002, 901, 0, 'Много подразделов')"_s);
        for (int i = 1; i <= 150; ++i)
            exec(u"INSERT INTO category (id, cat, subcat, name) VALUES (%1, 901, %2, 'Подраздел %2')"_s
                     .arg(9002 + i)
                     .arg(5000 + i));
        const auto dialog = makeDialog();

        const QStringList sections =
            column(db(), u"SELECT name FROM category WHERE subcat = 0 ORDER BY id"_s);
        // The first list holds each row with subcat 0, in id order, and starts on the first one.
        QCOMPARE(dialog->sectionCombo()->count(), sections.size());
        for (int i = 0; i < sections.size(); ++i)
            QCOMPARE(dialog->sectionCombo()->itemText(i), sections[i]);
        QCOMPARE(dialog->sectionCombo()->currentIndex(), 0);

        // The first category's subcategories, "Весь раздел" first, in the order of id.
        const QStringList first = column(db(), u"SELECT name FROM category WHERE cat = (SELECT cat FROM "
                                               u"category WHERE subcat = 0 ORDER BY id LIMIT 1) "
                                               u"AND subcat <> 0 ORDER BY id"_s);
        // One entry more than there are subcategories, for the leading whole-category entry.
        QCOMPARE(dialog->subsectionCombo()->count(), first.size() + 1);
        QCOMPARE(dialog->subsectionCombo()->itemText(0), u"Весь раздел"_s);
        QCOMPARE(dialog->subsectionCombo()->itemText(1), first.value(0));
        QCOMPARE(dialog->subsectionCombo()->currentIndex(), 0);

        choose(*dialog, u"Без подразделов"_s, u"Весь раздел"_s);
        // A category without subcategories offers only the whole category.
        QCOMPARE(dialog->subsectionCombo()->count(), 1);

        // The last of 150 subcategories is there and can be subscribed: 150 plus the
        // whole-category entry make 151, and the stored row has cat 901, subcat 5150 and both
        // names joined by a bullet.
        choose(*dialog, u"Много подразделов"_s, u"Подраздел 5150"_s);
        QCOMPARE(dialog->subsectionCombo()->count(), 151);
        dialog->addButton()->click();
        QCOMPARE(subscriptions(), QStringList{u"901/5150 Много подразделов • Подраздел 5150"_s});
    }

    // Return goes to the focused push button when one has focus; otherwise it accepts the dialog.
    void enterPressesTheFocusedButton()
    {
        const auto dialog = makeDialog();
        // Page 1 holds the lists and the add button.
        dialog->pages()->setCurrentIndex(1);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QSignalSpy accepted(dialog.get(), &QDialog::accepted);

        dialog->addButton()->setFocus();
        QTest::keyClick(dialog->addButton(), Qt::Key_Return);
        QCOMPARE(subscriptions().size(), 1); // "Добавить" added, the dialog stays open
        QVERIFY(dialog->isVisible());
        QCOMPARE(accepted.size(), 0);

        dialog->sectionCombo()->setFocus(); // elsewhere, Enter is the dialog's "ОК"
        QTest::keyClick(dialog->sectionCombo(), Qt::Key_Return);
        QCOMPARE(accepted.size(), 1);
        // Accepting adds nothing.
        QCOMPARE(subscriptions().size(), 1);
    }

    void addingSubscriptions()
    {
        const auto dialog = makeDialog();
        // A fresh database has no subscriptions, so removing is disabled.
        QCOMPARE(dialog->subscriptions()->rowCount(), 0);
        QVERIFY(!dialog->removeButton()->isEnabled());
        // Records the text of any message box shown while it lives; this test expects none.
        test::ModalAnswer answer;

        const QString section = dialog->sectionCombo()->itemText(0);
        // The cat of the first section, read in the same id order the dialog uses for its list.
        const int cat =
            column(db(), u"SELECT cat FROM category WHERE subcat = 0 ORDER BY id LIMIT 1"_s).value(0).toInt();
        choose(*dialog, section, u"Весь раздел"_s);
        dialog->addButton()->click();
        // A whole-category subscription is stored with subcat 0 and named after the section and
        // the whole-category entry.
        const QString whole = u"%1/0 %2 • Весь раздел"_s.arg(cat).arg(section);
        QCOMPARE(subscriptions(), QStringList{whole});
        QCOMPARE(dialog->subscriptions()->rowCount(), 1);
        QVERIFY(dialog->removeButton()->isEnabled());

        // A subcategory beside its whole category.
        const QString subsection = dialog->subsectionCombo()->itemText(2);
        choose(*dialog, section, subsection);
        dialog->addButton()->click();
        const QString subcat = column(db(), u"SELECT subcat FROM category WHERE cat = %1 AND subcat <> 0 "
                                            "ORDER BY id LIMIT 1 OFFSET 1"_s.arg(cat))
                                   .value(0);
        // After %1 takes cat, arg with three strings fills %2 to %4 at once.
        const QString sub = u"%1/%2 %3 • %4"_s.arg(cat).arg(subcat, section, subsection);
        QCOMPARE(subscriptions(), QStringList({whole, sub}));
        QCOMPARE(dialog->subscriptions()->rowCount(), 2);
        QCOMPARE(
            dialog->subscriptions()->data(dialog->subscriptions()->index(1, 0), Qt::DisplayRole).toString(),
            u"%1 • %2"_s.arg(section, subsection));
        // The new row takes the focus.
        QCOMPARE(dialog->subscriptionGrid()->focusedRow(), 1);

        // The same pair again: nothing inserted, nothing said, the grid read anew all the same.
        exec(u"UPDATE setCat SET name = 'renamed elsewhere' WHERE subcat = 0"_s);
        dialog->addButton()->click();
        QCOMPARE(subscriptions().size(), 2);
        QCOMPARE(
            dialog->subscriptions()->data(dialog->subscriptions()->index(0, 0), Qt::DisplayRole).toString(),
            u"renamed elsewhere"_s);
        // Adding a pair that is already there shows no message.
        QVERIFY(answer.texts.isEmpty());
        QCOMPARE(dialog->subscriptionGrid()->model()->headerData(0, Qt::Horizontal).toString(),
                 u"Выбранные разделы:"_s);
    }

    void gridShowsHowEachFeedFares()
    {
        using State = ui::SubscriptionModel::FeedState;
        // Four subscriptions under cat 1, subcat 1 to 4, each left in a different feed state
        // below.
        for (int subcat = 1; subcat <= 4; ++subcat) {
            QSqlQuery insert = store::prepare(db(), store::sql::kInsertSubscription);
            insert.bindValue(u":cat"_s, 1);
            insert.bindValue(u":subcat"_s, subcat);
            insert.bindValue(u":name"_s, u"Подписка %1"_s.arg(subcat));
            store::exec(insert);
        }
        const QDateTime read = QDateTime(QDate(2025, 7, 14), QTime(12, 15)); // local time
        // An hour ahead of now, so the wait the server asked for has not run out when the grid is
        // read.
        const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(3600);
        // Subcat 1 gets one read, so it is Ok. Subcat 2 gets a read and then two failures in a
        // row, so it is Failing with a count of 2 and the later message.
        store::recordFeedRead(db(), 1, 1, read, "\"v\"", {}, {});
        store::recordFeedRead(db(), 1, 2, read, {}, {}, {});
        store::recordFeedFailure(db(), 1, 2, u"Ответ сервера: HTTP 500"_s, {});
        store::recordFeedFailure(db(), 1, 2, u"Сервер не отвечает 30 с"_s, {});
        // Subcat 3 gets a failure carrying a time to wait until and no read, so it is Waiting.
        // Subcat 4 gets nothing and stays NeverRead.
        store::recordFeedFailure(db(), 1, 3, u"Ответ сервера: HTTP 503"_s, later);
        // A failure for a pair with no subscription adds no row, so the count stays at 4.
        store::recordFeedFailure(db(), 7, 7, u"a subscription removed since"_s, {});

        const auto dialog = makeDialog();
        ui::SubscriptionModel* model = dialog->subscriptions();
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), u"Состояние"_s);
        QCOMPARE(dialog->subscriptionGrid()->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        const auto status = [model](int row, int role) {
            return model->data(model->index(row, 1), role);
        };
        // Times are shown in local time as dd.MM.yyyy HH:mm.
        const QString shownRead = u"14.07.2025 12:15"_s;
        const QString shownLater = later.toLocalTime().toString(u"dd.MM.yyyy HH:mm"_s);

        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(status(0, ui::SubscriptionModel::FeedStateRole).value<State>(), State::Ok);
        QCOMPARE(status(0, Qt::DisplayRole).toString(), shownRead);
        QCOMPARE(status(0, Qt::ToolTipRole).toString(), u"Прочитана "_s + shownRead);

        QCOMPARE(status(1, ui::SubscriptionModel::FeedStateRole).value<State>(), State::Failing);
        QCOMPARE(status(1, Qt::DisplayRole).toString(), shownRead);
        QCOMPARE(status(1, Qt::ToolTipRole).toString(),
                 u"Неудачных попыток подряд: 2\nСервер не отвечает 30 с\nПоследнее чтение: "_s + shownRead);

        QCOMPARE(status(2, ui::SubscriptionModel::FeedStateRole).value<State>(), State::Waiting);
        QCOMPARE(status(2, Qt::DisplayRole).toString(), u"—"_s);
        QCOMPARE(status(2, Qt::ToolTipRole).toString(),
                 u"Сервер просил подождать до "_s + shownLater +
                     u"\nОтвет сервера: HTTP 503\nЕщё ни разу не прочитана"_s);

        QCOMPARE(status(3, ui::SubscriptionModel::FeedStateRole).value<State>(), State::NeverRead);
        QCOMPARE(status(3, Qt::DisplayRole).toString(), u"—"_s);
        QCOMPARE(status(3, Qt::ToolTipRole).toString(), u"Лента ещё не запрашивалась"_s);

        // Each state has its own icon; a feed never asked for has none.
        const QImage ok = status(0, Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
        const QImage failing = status(1, Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
        const QImage waiting = status(2, Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
        QVERIFY(!ok.isNull() && !failing.isNull() && !waiting.isNull());
        QVERIFY(ok != failing && failing != waiting && ok != waiting);
        QVERIFY(status(3, Qt::DecorationRole).value<QIcon>().isNull());
        // The first column's tooltip is the subscription's name.
        QCOMPARE(model->data(model->index(1, 0), Qt::ToolTipRole).toString(), u"Подписка 2"_s);

        // After a run the grid is read anew, the focused subscription staying focused.
        dialog->subscriptionGrid()->setCurrentRow(1);
        // A newer read after the failures turns the feed back to Ok, showing the time a day later.
        store::recordFeedRead(db(), 1, 2, read.addDays(1), {}, {}, {});
        dialog->refreshSubscriptions();
        QCOMPARE(dialog->subscriptionGrid()->focusedRow(), 1);
        QCOMPARE(status(1, ui::SubscriptionModel::FeedStateRole).value<State>(), State::Ok);
        QCOMPARE(status(1, Qt::DisplayRole).toString(), u"15.07.2025 12:15"_s);
    }

    void removingTheLastRowEmptiesTheGrid()
    {
        const auto dialog = makeDialog();
        // With the lists untouched, the click adds the first category as a whole.
        dialog->addButton()->click();
        QCOMPARE(subscriptions().size(), 1);
        QVERIFY(dialog->removeButton()->isEnabled());

        // Answers the confirmation with the yes text and records it, so the test can check that
        // exactly one question was asked.
        test::ModalAnswer answering(ui::SubscriptionGrid::kYesText);
        dialog->removeButton()->click();
        QCOMPARE(answering.texts, QStringList{ui::SubscriptionGrid::kConfirmText});
        QVERIFY(subscriptions().isEmpty());
        QCOMPARE(dialog->subscriptions()->rowCount(), 0);
        QVERIFY(!dialog->removeButton()->isEnabled());

        // The empty grid says so.
        dialog->subscriptionGrid()->resize(401, 222);
        const QImage image = dialog->subscriptionGrid()->viewport()->grab().toImage();
        const QRgb base = image.pixel(image.width() - 2, image.height() - 2);
        int drawn = 0;
        for (int y = 0; y < 30 && y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                drawn += image.pixel(x, y) != base;
        }
        QVERIFY(drawn > 20);
    }

    void everyDeleteCommandAsksFirst_data()
    {
        // The Delete key and "Удалить" follow one rule: the same question, the same answers.
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("left");
        // left is the number of rows that remain: no keeps both, yes removes one.
        QTest::newRow("Delete key, no") << false << ui::SubscriptionGrid::kNoText << 2;
        QTest::newRow("Delete key, yes") << false << ui::SubscriptionGrid::kYesText << 1;
        QTest::newRow("button, no") << true << ui::SubscriptionGrid::kNoText << 2;
        QTest::newRow("button, yes") << true << ui::SubscriptionGrid::kYesText << 1;
    }
    void everyDeleteCommandAsksFirst()
    {
        QFETCH(bool, byButton);
        QFETCH(QString, answer);
        QFETCH(int, left);

        const auto dialog = makeDialog();
        dialog->addButton()->click();
        // A second row, the second section as a whole, beside the first section's row from the
        // first click.
        choose(*dialog, dialog->sectionCombo()->itemText(1), u"Весь раздел"_s);
        dialog->addButton()->click();
        QCOMPARE(dialog->subscriptions()->rowCount(), 2);
        const QString kept =
            dialog->subscriptions()->data(dialog->subscriptions()->index(1, 0), Qt::DisplayRole).toString();

        // Row 0 is the one to delete; row 1's text was kept to check that it survives.
        dialog->subscriptionGrid()->setCurrentRow(0);
        test::ModalAnswer answering(answer);
        if (byButton)
            dialog->removeButton()->click();
        else
            QTest::keyClick(dialog->subscriptionGrid(), Qt::Key_Delete);
        QCOMPARE(answering.texts, QStringList{ui::SubscriptionGrid::kConfirmText});
        QCOMPARE(dialog->subscriptions()->rowCount(), left);
        QCOMPARE(subscriptions().size(), left);
        // The surviving last row is always the one that was row 1: index 1 when both remain, index
        // 0 after a removal.
        QCOMPARE(dialog->subscriptions()
                     ->data(dialog->subscriptions()->index(left - 1, 0), Qt::DisplayRole)
                     .toString(),
                 kept);
    }

    void failedStatementsStillShowTheTable()
    {
        const auto dialog = makeDialog();
        dialog->addButton()->click();
        // Triggers make every insert and delete on setCat abort with the given message, which the
        // dialog shows as the error text; updates still go through.
        exec(
            u"CREATE TRIGGER refuse_insert BEFORE INSERT ON setCat BEGIN SELECT RAISE(ABORT, 'no inserts'); END"_s);
        exec(
            u"CREATE TRIGGER refuse_delete BEFORE DELETE ON setCat BEGIN SELECT RAISE(ABORT, 'no deletes'); END"_s);
        // Renames the row behind the dialog's back, so a re-read shows in the grid.
        exec(u"UPDATE setCat SET name = 'changed elsewhere'"_s);

        // "Добавить" reports the error and shows the table as it is all the same.
        test::ModalAnswer answer(ui::SubscriptionGrid::kYesText);
        choose(*dialog, dialog->sectionCombo()->itemText(1), u"Весь раздел"_s);
        dialog->addButton()->click();
        QCOMPARE(answer.texts, QStringList{u"no inserts"_s});
        QCOMPARE(dialog->subscriptions()->rowCount(), 1);
        QCOMPARE(
            dialog->subscriptions()->data(dialog->subscriptions()->index(0, 0), Qt::DisplayRole).toString(),
            u"changed elsewhere"_s);

        // "Удалить" and the grid's own command ask alike and report the error alike.
        dialog->removeButton()->click();
        // The confirmation comes first, then the error; the row stays and removing stays enabled.
        QCOMPARE(answer.texts,
                 QStringList({u"no inserts"_s, ui::SubscriptionGrid::kConfirmText, u"no deletes"_s}));
        QCOMPARE(dialog->subscriptions()->rowCount(), 1);
        QVERIFY(dialog->removeButton()->isEnabled());
        // The grid's own delete command goes through the same question and the same error.
        dialog->subscriptionGrid()->deleteFocusedRow();
        QCOMPARE(answer.texts,
                 QStringList({u"no inserts"_s, ui::SubscriptionGrid::kConfirmText, u"no deletes"_s,
                              ui::SubscriptionGrid::kConfirmText, u"no deletes"_s}));
        QCOMPARE(dialog->subscriptions()->rowCount(), 1);
    }

    // stored is the Active value in the file, checked is what the box is set to before OK, and log
    // holds the signals OK must cause.
    void okAppliesTheCheckBox_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QStringList>("log");

        // Nothing changes, so nothing is signalled.
        QTest::newRow("unchanged: the countdown goes on") << true << true << QStringList();
        QTest::newRow("checked: the countdown starts")
            << false << true << QStringList({u"on 1"_s, u"timer 1"_s});
        QTest::newRow("unchecked: the timer stops")
            << true << false << QStringList({u"on 0"_s, u"timer 0"_s});
    }
    void okAppliesTheCheckBox()
    {
        QFETCH(bool, stored);
        QFETCH(bool, checked);
        QFETCH(QStringList, log);

        // A comment line leads the file so the test can check that OK keeps text it doesn't own.
        writeIni(u"; user's note\n[AutoUpdate]\nActive=%1\nPeriod=10\n"_s.arg(stored));
        const auto dialog = makeDialog();
        dialog->show();
        // Clears what creation logged and puts the last update back a day, so only the effects of
        // OK are measured.
        m_log.clear();
        setLastUpdate(m_longAgo);

        dialog->autoUpdateCheck()->setChecked(checked);
        dialog->periodSlider()->setValue(25);
        const QDateTime before = QDateTime::currentDateTime();
        dialog->okButton()->click();

        QVERIFY(!dialog->isVisible());
        QCOMPARE(m_log, log);
        // Only switching on restarts the countdown, from the moment of OK.
        QCOMPARE(m_autoUpdate->lastUpdate() >= before, checked && !stored);
        const settings::IniFile ini(m_ini);
        QCOMPARE(ini.readInteger(u"AutoUpdate"_s, u"Period"_s, 0), 25);
        // The default of !checked makes a missing key fail the comparison.
        QCOMPARE(ini.readBool(u"AutoUpdate"_s, u"Active"_s, !checked), checked);
        QVERIFY(fileText(m_ini).startsWith(u"; user's note\n"_s));
    }

    void checkBoxAndSliderFollowTheAutoUpdate()
    {
        writeIni(u"[AutoUpdate]\nActive=1\nPeriod=10\n"_s);
        const auto dialog = makeDialog();
        QCOMPARE(m_autoUpdate->period(), 10);
        // The ribbon's toggle switches it off: the check box shows it, and OK finds nothing to apply.
        m_autoUpdate->setOn(false);
        QVERIFY(!dialog->autoUpdateCheck()->isChecked());
        m_log.clear();
        dialog->okButton()->click();
        // The state already matches, so OK signals nothing, yet it writes Active=false; the
        // default of true would show a missing key.
        QVERIFY(m_log.isEmpty());
        QCOMPARE(settings::IniFile(m_ini).readBool(u"AutoUpdate"_s, u"Active"_s, true), false);
        // The slider sets the period as it moves; a period set elsewhere moves the slider.
        dialog->periodSlider()->setValue(35);
        QCOMPARE(m_autoUpdate->period(), 35);
        m_autoUpdate->setPeriod(20);
        QCOMPARE(dialog->period(), 20);
    }

    void sliderIsInForceBeforeOk()
    {
        auto dialog = makeDialog();
        dialog->show();
        // The period takes effect while the slider moves, before OK.
        dialog->periodSlider()->setValue(17);
        QCOMPARE(dialog->period(), 17);
        QCOMPARE(m_autoUpdate->period(), 17);
        // The arrow key on the inner slider adds one step.
        QTest::keyClick(dialog->periodSlider()->slider(), Qt::Key_Right);
        QCOMPARE(dialog->period(), 18);
        // Values are clamped to 5..60: 100 gives 60 and 1 gives 5.
        dialog->periodSlider()->setValue(100);
        QCOMPARE(dialog->period(), 60);
        dialog->periodSlider()->setValue(1);
        QCOMPARE(dialog->period(), 5);
        dialog->periodSlider()->setValue(42);

        // The close box writes nothing and leaves the toggle alone.
        dialog->autoUpdateCheck()->setChecked(false);
        // reject leaves the period at 42, because the slider applied it already, and keeps the
        // switch on despite the unchecked box.
        dialog->reject();
        QVERIFY(!QFile::exists(m_ini));
        QVERIFY(m_autoUpdate->isOn());
        QCOMPARE(dialog->period(), 42);

        // The end of the program performs OK.
        m_log.clear();
        // Shown, hidden, then destroyed: destruction writes the unchecked box and period 42 to the
        // file and switches off.
        dialog->show();
        dialog->hide();
        dialog.reset();
        const settings::IniFile ini(m_ini);
        QCOMPARE(ini.readInteger(u"AutoUpdate"_s, u"Period"_s, 0), 42);
        QCOMPARE(ini.readBool(u"AutoUpdate"_s, u"Active"_s, true), false);
        QCOMPARE(m_log, QStringList({u"on 0"_s, u"timer 0"_s}));
    }

    void aFailedWriteKeepsTheDialogOpen()
    {
        // The folder does not exist, so the write at OK fails.
        m_ini = m_dir->filePath(u"missing-folder/Kestrova.ini"_s);
        auto dialog = makeDialog();
        dialog->show();
        dialog->autoUpdateCheck()->setChecked(false);
        m_log.clear();

        test::ModalAnswer answer;
        dialog->okButton()->click();
        // The error names the file path; the dialog stays visible and nothing is switched.
        QCOMPARE(answer.texts, QStringList{u"Unable to write to "_s + m_ini});
        QVERIFY(dialog->isVisible());
        QVERIFY(m_log.isEmpty());

        // Nor does the destruction throw.
        dialog.reset();
        // Destruction tries the write again and reports it a second time.
        QCOMPARE(answer.texts.size(), 2);
    }

    void withoutAConnectionTheSubscriptionsStayClosed()
    {
        test::ModalAnswer answer;
        // A default-constructed QSqlDatabase is invalid; the dialog reports this once, at
        // construction.
        ui::SettingsDialog dialog(*m_autoUpdate, m_ini, QSqlDatabase());
        QCOMPARE(answer.texts, QStringList{u"Нет подключения к базе данных"_s});
        QVERIFY(!dialog.subscriptions()->isOpen());
        QVERIFY(!dialog.removeButton()->isEnabled());
        QCOMPARE(dialog.sectionCombo()->count(), 0);
        // The countdown is set from the settings all the same.
        QVERIFY(m_autoUpdate->isCounting() && m_autoUpdate->isOn());

        dialog.addButton()->click();
        dialog.removeButton()->click();
        // Without a connection, adding and removing show nothing more.
        QCOMPARE(answer.texts.size(), 1);
    }

    void autostartCheckBoxWritesOrRemovesTheEntry()
    {
        const QString entry = ui::Autostart::entryPath();
        // Under test mode the entry lies in a test folder, not in the user's real config folder.
        QVERIFY(entry.endsWith(u"/autostart/kestrova.desktop"_s));
        QVERIFY(!entry.startsWith(QDir::homePath() + u"/.config/"_s));
        auto dialog = makeDialog();
        QCheckBox* check = dialog->autostartCheck();
        QCOMPARE(check->text(), u"Запускать при входе в систему"_s);
        QCOMPARE(check->parentWidget(), dialog->autoUpdateCheck()->parentWidget()); // "Обновление"
        QVERIFY(!check->isChecked());

        check->click();
        QVERIFY(check->isChecked());
        const QString text = fileText(entry);
        // The file holds exactly the text Autostart builds.
        QCOMPARE(text, ui::Autostart().entryText());
        QVERIFY(text.startsWith(u"[Desktop Entry]\nType=Application\n"_s));
        // Exec, read back as a desktop reads it, gives the test binary's path and --hidden.
        QCOMPARE(execArguments(entryKey(text, u"Exec"_s)),
                 (QStringList{QCoreApplication::applicationFilePath(), u"--hidden"_s}));
        // The test's own folder holds no db.mdb: it starts as the installed program does.
        QVERIFY2(!text.contains(u"\nPath="_s), qPrintable(text));

        check->click();
        QVERIFY(!check->isChecked());
        QVERIFY(!QFile::exists(entry));

        // The box shows the entry as it is whenever the dialog is shown.
        ui::Autostart().setEnabled(true);
        dialog->show();
        QVERIFY(check->isChecked());
        dialog->hide();
        {
            QFile file(entry);
            QVERIFY(file.open(QIODevice::Append));
            file.write("Hidden=true\n"); // switched off in the desktop's session settings
        }
        dialog->show();
        // An entry marked Hidden counts as off.
        QVERIFY(!check->isChecked());
        dialog->hide();
        QFile::remove(entry);

        // A folder that can't be written: the error is shown and the box says how things are.
        const QString folder = QFileInfo(entry).absolutePath();
        // A plain file takes the autostart folder's place, so the entry can't be written.
        QDir(folder).removeRecursively();
        {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        test::ModalAnswer answer;
        check->click();
        QCOMPARE(answer.texts.size(), 1);
        QVERIFY2(answer.texts[0].startsWith(u"Не удалось записать файл автозапуска"_s),
                 qPrintable(answer.texts[0]));
        // After the failure the box shows the entry as absent.
        QVERIFY(!check->isChecked());
        QVERIFY(QFile::remove(folder));
    }

    // Each row gives a program path and the exact Exec value expected. Blanks need only the
    // quotes; double quote, $, backtick and backslash get a backslash, itself doubled by the
    // value's own escaping; % is doubled.
    void autostartEntryQuotesTheProgramsPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << u"/opt/kestrova/kestrova"_s << u"\"/opt/kestrova/kestrova\" --hidden"_s;
        QTest::newRow("blanks") << u"/home/u/Мои программы/kestrova"_s
                                << u"\"/home/u/Мои программы/kestrova\" --hidden"_s;
        QTest::newRow("double quote") << u"/tmp/a\"b/kestrova"_s << u"\"/tmp/a\\\\\"b/kestrova\" --hidden"_s;
        QTest::newRow("dollar and backtick")
            << u"/tmp/$HOME`id`/kestrova"_s << u"\"/tmp/\\\\$HOME\\\\`id\\\\`/kestrova\" --hidden"_s;
        // The four backslashes in the value become two after the value's escapes and one after the
        // quoting.
        QTest::newRow("backslash") << u"/tmp/a\\b/kestrova"_s << u"\"/tmp/a\\\\\\\\b/kestrova\" --hidden"_s;
        // 100% becomes 100%% so that it is not read as a field code.
        QTest::newRow("percent") << u"/tmp/100%/kestrova"_s << u"\"/tmp/100%%/kestrova\" --hidden"_s;
    }

    void autostartEntryQuotesTheProgramsPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        // Passing a folder gives the entry a Path line holding it as written, blanks and all.
        const QString text = ui::Autostart(path, u"/srv/dir with blanks"_s).entryText();
        QCOMPARE(entryKey(text, u"Exec"_s), exec);
        QCOMPARE(execArguments(entryKey(text, u"Exec"_s)), (QStringList{path, u"--hidden"_s}));
        QCOMPARE(entryKey(text, u"Path"_s), u"/srv/dir with blanks"_s);
    }

    // A portable copy starts in its folder, as scripts/run starts it; the installed program finds
    // its data by its own place, and a folder to start in would mean nothing.
    void autostartGivesAFolderOnlyToAPortableCopy_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::newRow("a db.mdb beside the program") << true;
        QTest::newRow("installed") << false;
    }

    // With a db.mdb made beside the program, the entry's Path is that folder; without one there is
    // no Path line at all.
    void autostartGivesAFolderOnlyToAPortableCopy()
    {
        QFETCH(bool, portable);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"Мои программы/bin"_s);
        QVERIFY(QDir().mkpath(folder));
        if (portable)
            test::makeDatabase(folder);
        const QString executable = folder + u"/kestrova"_s;
        const QString text = ui::Autostart(executable).entryText();
        QCOMPARE(execArguments(entryKey(text, u"Exec"_s)), (QStringList{executable, u"--hidden"_s}));
        QCOMPARE(entryKey(text, u"Path"_s), portable ? folder : QString());
        QCOMPARE(text.contains(u"\nPath="_s), portable);
    }

    // A line break in the program path or in the folder would start a new key line in the
    // line-based entry, such as a second Exec; building the text throws instead.
    void autostartRefusesAPathWithALineBreak()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 ui::Autostart(u"/tmp/a\nExec=evil/kestrova"_s, u"/tmp"_s).entryText());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ui::Autostart(u"/tmp/k"_s, u"/tmp/\nx"_s).entryText());
    }

    // With the category table empty both lists are empty, and adding neither stores a row nor
    // shows a message.
    void addingWithoutAnyCategoryDoesNothing()
    {
        exec(u"DELETE FROM category"_s);
        const auto dialog = makeDialog();
        QCOMPARE(dialog->sectionCombo()->count(), 0);
        QCOMPARE(dialog->subsectionCombo()->count(), 0);
        test::ModalAnswer answer;
        dialog->addButton()->click();
        QVERIFY(subscriptions().isEmpty());
        QVERIFY(answer.texts.isEmpty());
    }
};

// QTEST_MAIN supplies main with the application object; the moc include is needed for the Q_OBJECT
// class in this file.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
