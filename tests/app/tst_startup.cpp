// The start-up sequence as the program runs it before its window: the single-instance guard,
// the folders of the database and the settings (the program's own or the user's), compaction,
// the database's test, its connection and upgrade, and the settings that survive a failed start.
#include "app/Startup.h"
#include "app/UpgradeWindow.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "tests/ui/main/MainWindowTest.h"
#include "ui/main/Tray.h"
#include "ui/main/Workspace.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QLineEdit>
#include <QSystemTrayIcon>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::test;
using namespace Qt::StringLiterals;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Every file under `root`, with its size.
QStringList files(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << u"%1 %2"_s.arg(info.filePath()).arg(info.size());
    }
    entries.sort();
    return entries;
}

/// A project of today, unread, in the database at `path`.
void addProjectTo(const QString& path, const QString& guid)
{
    store::Connection connection;
    connection.openFile(path);
    QSqlQuery insert = store::prepare(connection.database(), store::sql::kInsertProject);
    insert.bindValue(u":title"_s, guid);
    insert.bindValue(u":link"_s, QString(u"https://freelance.example/projects/"_s + guid));
    insert.bindValue(u":description"_s, guid);
    insert.bindValue(u":guid"_s, guid);
    insert.bindValue(u":DateCreate"_s, QDateTime::currentDateTime().toString(store::sql::kDateTimeFormat));
    insert.bindValue(u":Budget"_s, 0);
    insert.bindValue(u":Cy"_s, QString());
    store::exec(insert);
}

} // namespace

class TestStartup : public MainWindowTest
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // What the start says when it can't go on: the database's own trouble under the common text
    // where the user can do something about it (a held file, a file that is no database).
    void startupFailures_data()
    {
        QTest::addColumn<QString>("damage"); // what is done to the program folder's db.mdb
        QTest::addColumn<bool>("firstInstance");
        QTest::addColumn<QString>("detail"); // "%1" for the database's path; null: no message
        QTest::addColumn<bool>("exitRequested");
        QTest::newRow("another instance runs") << u"none"_s << false << QString() << false;
        QTest::newRow("a damaged database") << u"damaged"_s << true << u""_s << true;
        QTest::newRow("an empty database file")
            << u"empty"_s << true << u"Файл базы данных %1 пуст"_s << true;
        QTest::newRow("a file that is no SQLite database")
            << u"text"_s << true << u"Файл %1 не является базой данных SQLite"_s << true;
        QTest::newRow("held by another process longer than the wait")
            << u"held"_s << true
            << u"Файл базы данных %1 занят другим процессом: он не освободился за 0.2 с"_s << true;
    }

    void startupFailures()
    {
        QFETCH(QString, damage);
        QFETCH(bool, firstInstance);
        QFETCH(QString, detail);
        QFETCH(bool, exitRequested);

        m_db.reset();
        const QString database = m_program->filePath(u"db.mdb"_s);
        const QMap<QString, QByteArray> contents = {
            {u"damaged"_s, QByteArray("SQLite format 3\0", 16) + QByteArray(4080, 'x')},
            {u"empty"_s, QByteArray()},
            {u"text"_s, QByteArray("[Exchange]\nHost=freelance.example\n")}};
        if (contents.contains(damage)) {
            QFile file(database);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(contents[damage]);
        }
        const QByteArray before = fileBytes(database);
        // Another process compacting the file holds its lock alone.
        const int lock = ::open(QFile::encodeName(database + u".lock"_s).constData(), O_RDWR | O_CREAT, 0644);
        QVERIFY(lock >= 0);
        if (damage == u"held"_s)
            QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
        m_firstInstance = firstInstance;
        {
            settings::IniFile ini(iniPath());
            settings::write(ini, settings::keys::kKeywords, u"php;дизайн"_s);
            settings::write(ini, settings::keys::kWindowLeft, 10);
            settings::write(ini, settings::keys::kWindowTop, 20);
            settings::write(ini, settings::keys::kWindowWidth, 700);
            settings::write(ini, settings::keys::kWindowHeight, 500);
            settings::write(ini, settings::keys::kDetailsPanelWidth, 300);
        }

        MessageBoxes boxes;
        app::StartupOptions startup = options();
        startup.lockWait = std::chrono::milliseconds(200);
        ui::MainWindow* window = start(startup);
        ::close(lock);

        QCOMPARE(boxes.seen.size(), detail.isNull() ? 0 : 1);
        if (!detail.isNull()) {
            QCOMPARE(boxes.seen[0].caption, u"Ошибка запуска программы \"Kestrova\""_s);
            QCOMPARE(boxes.seen[0].text, detail.isEmpty() ? ui::Workspace::kConnectionFailedText
                                                          : ui::Workspace::kConnectionFailedText + u"\n\n"_s +
                                                                detail.arg(database));
            QCOMPARE(boxes.seen[0].icon, QMessageBox::Warning);
        }
        QVERIFY(window->endRequested());
        QCOMPARE(window->exitRequested(), exitRequested);
        QVERIFY(window->tray()->icon()->isVisible());
        QCOMPARE(window->sharedState().savedFilter().keywords, u"php;дизайн"_s);

        // The end writes back what start-up read, and nothing is written to the database file.
        m_window.reset();
        const settings::IniFile ini(iniPath());
        QCOMPARE(settings::read(ini, settings::keys::kKeywords), u"php;дизайн"_s);
        QCOMPARE(settings::read(ini, settings::keys::kWindowLeft), 10);
        QCOMPARE(settings::read(ini, settings::keys::kWindowTop), 20);
        QCOMPARE(settings::read(ini, settings::keys::kWindowWidth), 700);
        QCOMPARE(settings::read(ini, settings::keys::kWindowHeight), 500);
        QCOMPARE(settings::read(ini, settings::keys::kDetailsPanelWidth), 300);
        if (damage != u"none"_s)
            QCOMPARE(fileBytes(database), before);
    }

    // Where the window finds its database and settings: beside the program when a db.mdb lies
    // there (never in the current directory), else in the user's folders, which the first start
    // fills from the shipped database.
    void dataFolders_data()
    {
        QTest::addColumn<bool>("portable");        // a db.mdb beside the program
        QTest::addColumn<bool>("shipped");         // the installed tree holds the shipped database
        QTest::addColumn<bool>("userDatabase");    // the user's data folder holds a database already
        QTest::addColumn<QString>("shown");        // the project the lists show; empty: none
        QTest::addColumn<QStringList>("messages"); // the start's errors, each by its beginning
        QTest::newRow("portable: the program folder")
            << true << true << true << u"portable"_s << QStringList();
        QTest::newRow("installed, first start: the shipped database is copied")
            << false << true << false << u"shipped"_s << QStringList();
        QTest::newRow("installed, a later start: the user's database")
            << false << true << true << u"user"_s << QStringList();
        QTest::newRow("installed without a shipped database")
            << false << false << false << QString()
            << QStringList{u"Нет исходной базы данных"_s, app::Startup::kNoDatabaseText};
    }

    void dataFolders()
    {
        QFETCH(bool, portable);
        QFETCH(bool, shipped);
        QFETCH(bool, userDatabase);
        QFETCH(QString, shown);
        QFETCH(QStringList, messages);

        QTemporaryDir root;
        const QString program = root.filePath(u"usr/bin"_s);
        const QString dataFolder = root.filePath(u"data/kestrova"_s);
        const QString configFolder = root.filePath(u"home/.config/kestrova"_s);
        for (const QString& folder : {program, root.filePath(u"usr/share/kestrova/shipped"_s), dataFolder,
                                      root.filePath(u"current"_s)})
            QVERIFY(QDir().mkpath(folder));
        if (portable)
            addProjectTo(test::makeDatabase(program), u"portable"_s);
        if (shipped)
            addProjectTo(test::makeDatabase(root.filePath(u"usr/share/kestrova/shipped"_s)), u"shipped"_s);
        else
            QVERIFY(QDir().rmpath(root.filePath(u"usr/share/kestrova/shipped"_s)));
        if (userDatabase)
            addProjectTo(test::makeDatabase(dataFolder), u"user"_s);
        else
            QVERIFY(QDir().rmdir(dataFolder));
        // The current directory holds a database of its own, which no start takes.
        addProjectTo(test::makeDatabase(root.filePath(u"current"_s)), u"current"_s);
        const QString previousCurrent = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root.filePath(u"current"_s)));
        const QStringList installed = files(root.filePath(u"usr"_s));

        app::StartupOptions startup = options();
        startup.programDir = program;
        startup.environment = QProcessEnvironment();
        startup.environment.insert(u"HOME"_s, root.filePath(u"home"_s));
        startup.environment.insert(u"XDG_DATA_HOME"_s, root.filePath(u"data"_s));
        MessageBoxes boxes;
        ui::MainWindow* window = start(startup);
        QDir::setCurrent(previousCurrent);

        QCOMPARE(boxes.seen.size(), messages.size());
        for (qsizetype i = 0; i < messages.size(); ++i)
            QVERIFY2(boxes.seen[i].text.startsWith(messages[i]), qPrintable(boxes.seen[i].text));
        QCOMPARE(test::shownGuids(window->browser()->recentList()),
                 shown.isEmpty() ? QStringList() : QStringList{shown});
        const QString settingsFile = (portable ? program : configFolder) + u"/Kestrova.ini"_s;
        QCOMPARE(window->iniFileName(), settingsFile);
        m_window.reset();

        // The end writes the settings there; the installed tree stays as it was.
        QVERIFY(QFileInfo(settingsFile).isFile());
        QCOMPARE(QFileInfo::exists(configFolder), !portable);
        QCOMPARE(QFileInfo::exists(dataFolder), !portable || userDatabase);
        QCOMPARE(QFileInfo::exists(dataFolder + u"/db.mdb"_s), shipped && (!portable || userDatabase));
        if (!portable)
            QCOMPARE(files(root.filePath(u"usr"_s)), installed);
    }

    // The real program placed in a folder whose name isn't UTF-8: Qt can't name that folder, so
    // the program says so and takes no other for it (once it took the current directory's db.mdb).
    void aProgramFolderNamedInOtherBytesEndsTheStart()
    {
        QTemporaryDir dir;
        QTemporaryDir made(dir.filePath(u"made-XXXXXX"_s));
        QVERIFY(QFile::copy(QStringLiteral(KESTROVA_EXE), made.filePath(u"kestrova"_s)));
        made.setAutoRemove(false);
        const QByteArray folder = QFile::encodeName(dir.path()) + "/\xff\xfe";
        QCOMPARE(::rename(QFile::encodeName(made.path()).constData(), folder.constData()), 0);
        const QString currentDatabase = m_program->filePath(u"db.mdb"_s);
        m_db.reset();
        const QStringList before = files(m_program->path());

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, dir.filePath(u"home"_s));
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_program->path()); // a folder with a database of its own
        // The shell passes the folder's bytes as they are, which QProcess's program name can't.
        process.start(u"/bin/sh"_s, {u"-c"_s, u"exec \"$0/$(printf '\\377\\376')/kestrova\""_s, dir.path()});
        QString err;
        QDeadlineTimer deadline(20000);
        while (!err.contains(u"не в кодировке UTF-8"_s) && !deadline.hasExpired() &&
               process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            err += QString::fromUtf8(process.readAllStandardError());
        }
        // It waits for the message to be read; what it would have done is already done.
        process.kill();
        process.waitForFinished();
        QVERIFY2(err.contains(u"не в кодировке UTF-8"_s), qPrintable(err));
        QCOMPARE(files(m_program->path()), before);
        QVERIFY(!QFileInfo::exists(dir.filePath(u"home"_s)));
        QVERIFY(QFileInfo::exists(currentDatabase));
        QCOMPARE(::rename(folder.constData(), QFile::encodeName(made.path()).constData()), 0);
        made.setAutoRemove(true);
    }

    void startUpCompactsOnlyWhatGivesBackSpace_data()
    {
        QTest::addColumn<int>("kept"); // projects kept of 200 stored
        QTest::addColumn<bool>("compacted");
        QTest::newRow("nothing to reclaim") << 200 << false;
        QTest::newRow("most of it free") << 20 << true;
    }

    void startUpCompactsOnlyWhatGivesBackSpace()
    {
        QFETCH(int, kept);
        QFETCH(bool, compacted);
        for (int i = 0; i < 200; ++i)
            addProject(u"p%1"_s.arg(i), m_now.addDays(-3));
        QSqlQuery remove = store::prepare(db(), u"DELETE FROM projects WHERE id > :kept"_s);
        remove.bindValue(u":kept"_s, kept);
        store::exec(remove);
        m_db.reset(); // no connection of another instance stands in the way
        const QString path = m_program->filePath(u"db.mdb"_s);
        const auto inode = [&path] {
            struct stat info = {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
        };
        const ino_t before = inode();

        ui::MainWindow* window = start();
        QCOMPARE(inode() != before, compacted);
        QCOMPARE(window->browser()->archiveList()->rowCount(), kept);
    }

    void olderFileStartShowsProgressAndEndsWithWorkingLists()
    {
        // As the previous version left it, with projects of the last hours (the recent list).
        constexpr int kProjects = 3000;
        for (const QString& statement :
             {store::sql::kDropSearchInsertTrigger, store::sql::kDropSearchDeleteTrigger,
              store::sql::kDropSearchUpdateTrigger, store::sql::kDropSearchIndex, store::sql::kDropSearchText,
              u"DROP INDEX projects_title_key"_s, u"ALTER TABLE projects DROP COLUMN TitleSortKey"_s})
            store::exec(db(), statement);
        QSqlQuery fill = store::prepare(
            db(), u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) "
                  "INSERT INTO projects (title, link, description, guid, DateCreate, Budget, Cy) "
                  "SELECT 'Проект ' || i || iif(i % 3 = 0, ' логотип', ''), '', 'Описание ' || i, 'g' || i, "
                  ":date, 0, '' FROM n"_s);
        fill.bindValue(u":count"_s, kProjects);
        fill.bindValue(u":date"_s, m_now.addSecs(-3600).toString(store::sql::kDateTimeFormat));
        store::exec(fill);

        // What the upgrade's window shows, each change of it, from the moment it appears.
        QStringList shown;
        bool visibleAtOnce = false;
        app::StartupOptions startup = options();
        startup.upgradeWindowShown = [&](app::UpgradeWindow* window) {
            visibleAtOnce = window->isVisible();
            QObject::connect(window, &app::UpgradeWindow::changed, [&shown, window] {
                shown << window->stepText() + u" | "_s + window->figureText();
            });
        };
        ui::MainWindow* window = m_fixture.start(startup);

        QVERIFY(visibleAtOnce);
        const QString sorting = store::upgradeStepText(store::UpgradeStep::SortingTitles);
        const QString indexing = store::upgradeStepText(store::UpgradeStep::IndexingSearch);
        QVERIFY2(shown.contains(u"%1… | %2 из %2 (100 %)"_s.arg(sorting).arg(kProjects)),
                 qPrintable(shown.join(u'\n')));
        QVERIFY2(shown.contains(u"%1… | 0 из %2 (0 %)"_s.arg(indexing).arg(kProjects)),
                 qPrintable(shown.join(u'\n')));
        QVERIFY2(shown.last() == u"%1… | %2 из %2 (100 %)"_s.arg(indexing).arg(kProjects),
                 qPrintable(shown.join(u'\n')));
        // Its window is gone; the lists are open, sorted and searchable.
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<app::UpgradeWindow*>(widget));
        QCOMPARE(window->schemaVersion(), store::kSchemaVersion);
        QCOMPARE(window->browser()->recentList()->rowCount(), kProjects);
        QVERIFY(!store::upgradeNeeded(db()));
        window->browser()->searchEdit()->setText(u"логотип"_s);
        QTRY_COMPARE(window->browser()->recentList()->rowCount(), kProjects / 3);
    }

    void failedUpgradeIsShownAndTheSettingsSurvive()
    {
        store::exec(db(), u"DROP TABLE projects"_s);
        {
            settings::IniFile ini(iniPath());
            settings::write(ini, settings::keys::kBudgetBegin, 150);
            settings::write(ini, settings::keys::kCurrency, u"Руб"_s);
        }
        MessageBoxes boxes;
        ui::MainWindow* window = start();

        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QVERIFY2(boxes.seen[0].text.contains(u"projects"_s), qPrintable(boxes.seen[0].text));
        QVERIFY(!window->endRequested());
        QVERIFY(!window->browser()->recentList()->isOpen());

        m_window.reset();
        const settings::IniFile ini(iniPath());
        QCOMPARE(settings::read(ini, settings::keys::kBudgetBegin), 150);
        QCOMPARE(settings::read(ini, settings::keys::kCurrency), u"Руб"_s);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
