// The settings page "Уведомления": the command for new projects kept in Kestrova.ini by OK,
// and "Проверить" run on the window's current project or an example one, driven offscreen.

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "tests/support/TestDatabase.h"
#include "ui/AutoUpdate.h"
#include "ui/settings/NotifyPage.h"
#include "ui/settings/SettingsDialog.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kestrova;
using namespace Qt::StringLiterals;
using kestrova::test::fileText;

// Each test function gets a new temporary folder and database from init; cleanup closes the
// connection before deleting the folder that holds its file.
class TestNotifyPage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    store::Connection m_connection;
    // The dialog's constructor takes an auto-update; here it runs on the real clock and is not
    // otherwise used.
    std::unique_ptr<ui::AutoUpdate> m_autoUpdate;
    QString m_ini;

    // Every dialog reads and writes the settings file in the test's own folder.
    std::unique_ptr<ui::SettingsDialog> makeDialog()
    {
        return std::make_unique<ui::SettingsDialog>(*m_autoUpdate, m_ini, m_connection.database());
    }

    // Inserts one project with budget 700 and the given title, and returns its row id for the
    // page's current-project callback to hand back.
    qint64 addProject(const QString& title)
    {
        QSqlQuery insert = store::prepare(m_connection.database(), store::sql::kInsertProject);
        insert.bindValue(u":title"_s, title);
        insert.bindValue(u":link"_s, u"https://freelance.example/projects/42"_s);
        insert.bindValue(u":description"_s, u"Описание"_s);
        insert.bindValue(u":guid"_s, u"42"_s);
        insert.bindValue(u":DateCreate"_s, u"2026-12-13 10:00:00"_s);
        insert.bindValue(u":Budget"_s, 700);
        insert.bindValue(u":Cy"_s, u"$"_s);
        store::exec(insert);
        return insert.lastInsertId().toLongLong();
    }

    /// Clicks "Проверить" and waits for its result.
    static void check(ui::NotifyPage* page)
    {
        // Connected before the click so that a check which finishes quickly is still recorded.
        QSignalSpy checked(page, &ui::NotifyPage::checked);
        QTest::mouseClick(page->checkButton(), Qt::LeftButton);
        QVERIFY(!page->checkButton()->isEnabled()); // one check at a time
        // Allows up to twenty seconds for the command to finish; the button comes back only with
        // the result.
        QVERIFY(checked.wait(20000));
        QVERIFY(page->checkButton()->isEnabled());
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_connection.openFile(test::makeDatabase(m_dir->path()));
        m_ini = m_dir->filePath(u"Kestrova.ini"_s);
        m_autoUpdate = std::make_unique<ui::AutoUpdate>([] { return QDateTime::currentDateTime(); });
    }

    void cleanup()
    {
        m_connection.close();
        m_dir.reset();
    }

    void okKeepsTheCommand()
    {
        auto dialog = makeDialog();
        QCOMPARE(dialog->pages()->tabText(2), u"Уведомления"_s);
        ui::NotifyPage* page = dialog->notifyPage();
        QCOMPARE(dialog->pages()->widget(2), page);
        QCOMPARE(page->commandEdit()->text(), QString()); // nothing runs by default
        QCOMPARE(page->commandEdit()->accessibleName(), u"Команда для новых проектов"_s);
        QCOMPARE(page->checkButton()->text(), u"Проверить"_s);

        const QString command = u"curl -s -d \"text=$KESTROVA_TITLE\" https://chat.example/bot"_s;
        // Blanks around the command are stored trimmed, as the comparisons below expect.
        page->commandEdit()->setText(u"  "_s + command + u' ');
        {
            const settings::IniFile ini(m_ini);
            QCOMPARE(settings::read(ini, settings::keys::kProjectCommand), QString()); // not before OK
        }
        dialog->okButton()->click();
        {
            const settings::IniFile ini(m_ini);
            QCOMPARE(settings::read(ini, settings::keys::kProjectCommand), command);
        }
        // The command lives in the [Notify] section of the file.
        QVERIFY(fileText(m_ini).contains(u"[Notify]"_s));
        dialog.reset();
        // A new dialog shows the stored command, read back from the file.
        QCOMPARE(makeDialog()->notifyPage()->commandEdit()->text(), command);
    }

    // Each row gives whether the window shows a project, the command, the result text expected
    // under the button, and what the command wrote to OUT. printenv prints each variable's value
    // on its own line, title first.
    void checkRunsTheCommandOnce_data()
    {
        QTest::addColumn<bool>("current"); // the window shows a project
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("title"); // what the command got
        // The title contains a shell substitution; seeing it printed literally shows it reached
        // the command as an environment value, not as command text.
        QTest::newRow("current project") << true << u"printenv KESTROVA_TITLE KESTROVA_BUDGET > OUT"_s
                                         << u"Команда выполнена"_s << u"Заказ $(touch CANARY)\n700\n"_s;
        // Without a current project the check uses the example project, whose budget is 1000.
        QTest::newRow("example project") << false << u"printenv KESTROVA_TITLE KESTROVA_BUDGET > OUT"_s
                                         << u"Команда выполнена"_s << u"Пример проекта Kestrova\n1000\n"_s;
        // A failing command writes nothing to OUT; the result quotes the exit code and what the
        // command printed on stderr.
        QTest::newRow("failure") << true << u"echo 'сервер ответил 401' >&2; exit 22"_s
                                 << u"Команда не выполнена: код выхода 22\nсервер ответил 401"_s << QString();
        // A blank command counts as no command, and nothing runs.
        QTest::newRow("no command") << true << u" "_s << u"Команда не задана"_s << QString();
    }

    void checkRunsTheCommandOnce()
    {
        QFETCH(bool, current);
        QFETCH(QString, command);
        QFETCH(QString, result);
        QFETCH(QString, title);
        const QString out = m_dir->filePath(u"out"_s);
        const QString canary = m_dir->filePath(u"canary"_s);
        const qint64 project = addProject(u"Заказ $(touch %1)"_s.arg(canary));
        auto dialog = makeDialog();
        ui::NotifyPage* page = dialog->notifyPage();
        // The callback returns 0 when the window shows no project.
        page->setCurrentProject([current, project] { return current ? project : 0; });
        // OUT becomes the output path in single quotes, so the shell takes it as one word even
        // with blanks in it.
        page->commandEdit()->setText(command.replace(u"OUT"_s, u'\'' + out + u'\''));
        // A blank command produces its result without a run, so a plain click replaces check(),
        // which would wait for checked and expect the button to be disabled.
        if (command.trimmed().isEmpty())
            QTest::mouseClick(page->checkButton(), Qt::LeftButton);
        else
            check(page);
        QCOMPARE(page->checkResult()->text(), result);
        QCOMPARE(fileText(out), title.replace(u"CANARY"_s, canary));
        // The canary file would exist only if the shell had run the substitution inside the title.
        QVERIFY(!QFile::exists(canary));
        // A check writes nothing.
        const settings::IniFile ini(m_ini);
        QCOMPARE(settings::read(ini, settings::keys::kProjectCommand), QString());
    }
};

QTEST_MAIN(TestNotifyPage)
#include "tst_notifypage.moc"
