// Where the database and the settings file live: the program folder of a build, a folder given
// with --dir, or the user's XDG folders of the installed program, filled from the shipped
// database at the first start.

#include "settings/DataFolders.h"
#include "settings/SettingsError.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;
using namespace Qt::StringLiterals;
using settings::DataFolders;

namespace {

// A marker that environment() takes as "leave this variable out". It stays distinct from an empty
// string, which rows use for a variable that is set but empty.
const QString kUnset = u"<unset>"_s;

void writeFile(const QString& path, const QByteArray& bytes)
{
    // QVERIFY in a void helper records a failure and returns from the helper only. Parent folders
    // are made first, so deep paths such as ~/build/bin/db.mdb can be written in one call.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Every file and folder under `root` with its size and time of change.
QStringList snapshot(const QString& root)
{
    // Hidden and System entries are included, so dot files, locks and sockets show up too.
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Each entry is path, size and modification time in milliseconds. Two equal snapshots mean
        // nothing was created, removed, resized or touched under the root.
        entries << u"%1 %2 %3"_s.arg(info.filePath())
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
    }
    // Sorting makes the comparison independent of the iterator's order.
    entries.sort();
    return entries;
}

// Owner read, write and execute with the matching current-user bits, as QFileInfo reports them for
// folders this process owns. No group or other bits are included.
constexpr QFileDevice::Permissions kUserOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                               QFileDevice::WriteUser | QFileDevice::ExeUser;

} // namespace

class TestDataFolders : public QObject
{
    Q_OBJECT

private:
    // Holds every fixed layout built in initTestCase. path() maps "~" onto it.
    QTemporaryDir m_root;
    QString m_shippedScriptDatabase; // a database made from data/db.sql, copied into each layout

    /// A path under the test's root; "~" stands for the root.
    QString path(QString relative) const { return QDir::cleanPath(relative.replace(u'~', m_root.path())); }

    /// An installed tree under `prefix`: bin/ without a database, the shipped one in share/.
    QString install(const QString& prefix)
    {
        // kShippedDatabase is resolved against bin/, so the copy lands where an installed tree's
        // shipped database is looked for.
        const QString shipped = QDir(prefix + u"/bin"_s).filePath(DataFolders::kShippedDatabase);
        if (!QDir().mkpath(prefix + u"/bin"_s) || !QDir().mkpath(QFileInfo(shipped).path()) ||
            !QFile::copy(m_shippedScriptDatabase, shipped))
            qFatal("can't lay out %s", qPrintable(prefix));
        return prefix + u"/bin"_s;
    }

    QProcessEnvironment environment(const QString& home, const QString& dataHome = kUnset,
                                    const QString& configHome = kUnset) const
    {
        // Starts from an empty environment, so none of the test process's own variables reach
        // locate(). Only HOME and the XDG variables a row asks for are set.
        QProcessEnvironment environment;
        environment.insert(u"HOME"_s, home);
        if (dataHome != kUnset)
            environment.insert(u"XDG_DATA_HOME"_s, dataHome);
        if (configHome != kUnset)
            environment.insert(u"XDG_CONFIG_HOME"_s, configHome);
        return environment;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // The database made from the script once per run. install() copies it into each layout as
        // the shipped database.
        m_shippedScriptDatabase = test::makeDatabase(m_root.path(), u"script.mdb"_s);
        // A build's program folder (db.mdb beside the program), an installed program's (none), and
        // a folder whose "db.mdb" is a folder.
        writeFile(path(u"~/build/bin/db.mdb"_s), "portable");
        QVERIFY(QDir().mkpath(path(u"~/usr/bin"_s)));
        QVERIFY(QDir().mkpath(path(u"~/odd/bin/db.mdb"_s)));
    }

    void locate_data()
    {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<QString>("chosenFolder");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<DataFolders::Kind>("kind");
        QTest::addColumn<QString>("databaseFolder");
        QTest::addColumn<QString>("settingsFolder");

        using Kind = DataFolders::Kind;
        // Together the rows fix the order: --dir first, then a db.mdb file beside the program,
        // then the user's XDG folders. The environment is ignored by the first two.
        QTest::newRow("a db.mdb beside the program: its folder")
            << u"~/build/bin"_s << QString() << kUnset << kUnset << Kind::Program << u"~/build/bin"_s
            << u"~/build/bin"_s;
        QTest::newRow("a db.mdb beside the program wins over XDG variables")
            << u"~/build/bin"_s << QString() << u"~/data"_s << u"~/config"_s << Kind::Program
            << u"~/build/bin"_s << u"~/build/bin"_s;
        QTest::newRow("--dir over a db.mdb beside the program")
            << u"~/build/bin"_s << u"~/chosen"_s << kUnset << kUnset << Kind::Chosen << u"~/chosen"_s
            << u"~/chosen"_s;
        QTest::newRow("--dir over the user's folders")
            << u"~/usr/bin"_s << u"~/chosen"_s << u"~/data"_s << u"~/config"_s << Kind::Chosen
            << u"~/chosen"_s << u"~/chosen"_s;
        QTest::newRow("installed, XDG variables unset: under HOME")
            << u"~/usr/bin"_s << QString() << kUnset << kUnset << Kind::User
            << u"~/home/.local/share/kestrova"_s << u"~/home/.config/kestrova"_s;
        // The trailing slash of "~/config/" must not appear in the result, so the folder is
        // normalised before "kestrova" is added.
        QTest::newRow("installed, XDG variables set")
            << u"~/usr/bin"_s << QString() << u"~/data"_s << u"~/config/"_s << Kind::User
            << u"~/data/kestrova"_s << u"~/config/kestrova"_s;
        QTest::newRow("installed, only XDG_DATA_HOME set")
            << u"~/usr/bin"_s << QString() << u"~/data"_s << kUnset << Kind::User << u"~/data/kestrova"_s
            << u"~/home/.config/kestrova"_s;
        QTest::newRow("installed, only XDG_CONFIG_HOME set")
            << u"~/usr/bin"_s << QString() << kUnset << u"~/config"_s << Kind::User
            << u"~/home/.local/share/kestrova"_s << u"~/config/kestrova"_s;
        // Empty or relative XDG values fall back to HOME's defaults, as if unset: "data" and
        // "./config" both count as relative.
        QTest::newRow("installed, XDG variables empty count as unset")
            << u"~/usr/bin"_s << QString() << QString() << QString() << Kind::User
            << u"~/home/.local/share/kestrova"_s << u"~/home/.config/kestrova"_s;
        QTest::newRow("installed, relative XDG variables count as unset")
            << u"~/usr/bin"_s << QString() << u"data"_s << u"./config"_s << Kind::User
            << u"~/home/.local/share/kestrova"_s << u"~/home/.config/kestrova"_s;
        // A folder named db.mdb does not make a portable layout, so the installed rules apply.
        QTest::newRow("a folder named db.mdb is no database")
            << u"~/odd/bin"_s << QString() << kUnset << kUnset << Kind::User
            << u"~/home/.local/share/kestrova"_s << u"~/home/.config/kestrova"_s;
    }

    void locate()
    {
        QFETCH(QString, programFolder);
        QFETCH(QString, chosenFolder);
        QFETCH(QString, dataHome);
        QFETCH(QString, configHome);
        QFETCH(DataFolders::Kind, kind);
        QFETCH(QString, databaseFolder);
        QFETCH(QString, settingsFolder);

        const QStringList before = snapshot(m_root.path());
        // An empty chosen folder stays a null string. XDG values are expanded only when they start
        // with "~", so empty and relative values reach locate() exactly as written, and kUnset
        // stays the marker.
        const DataFolders folders = DataFolders::locate(
            path(programFolder), chosenFolder.isEmpty() ? QString() : path(chosenFolder),
            environment(path(u"~/home"_s), dataHome.startsWith(u'~') ? path(dataHome) : dataHome,
                        configHome.startsWith(u'~') ? path(configHome) : configHome));
        QCOMPARE(folders.kind(), kind);
        QCOMPARE(folders.databaseFolder(), path(databaseFolder));
        QCOMPARE(folders.settingsFolder(), path(settingsFolder));
        QCOMPARE(folders.databasePath(), path(databaseFolder) + u"/db.mdb"_s);
        QCOMPARE(folders.settingsPath(), path(settingsFolder) + u"/Kestrova.ini"_s);
        // Only the User kind has a shipped database, found from the program folder through
        // ../share/kestrova/shipped. The other kinds return a null string.
        QCOMPARE(folders.shippedDatabasePath(),
                 kind == DataFolders::Kind::User
                     ? path(programFolder + u"/../share/kestrova/shipped/db.mdb"_s)
                     : QString());
        // Deciding writes nothing.
        QCOMPARE(snapshot(m_root.path()), before);
    }

    void locateReadsTheProcessEnvironment()
    {
        // The one-argument locate() reads the process environment itself. qputenv changes it for
        // later calls in this process.
        qputenv("XDG_DATA_HOME", path(u"~/env-data"_s).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", path(u"~/env-config"_s).toLocal8Bit());
        const DataFolders set = DataFolders::locate(path(u"~/usr/bin"_s));
        QCOMPARE(set.databasePath(), path(u"~/env-data/kestrova/db.mdb"_s));
        QCOMPARE(set.settingsPath(), path(u"~/env-config/kestrova/Kestrova.ini"_s));

        // Unset, the paths fall back to the real home folder. The variables are left unset so
        // later functions see no leftovers.
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        const DataFolders unset = DataFolders::locate(path(u"~/usr/bin"_s));
        QCOMPARE(unset.databasePath(), QDir::homePath() + u"/.local/share/kestrova/db.mdb"_s);
        QCOMPARE(unset.settingsPath(), QDir::homePath() + u"/.config/kestrova/Kestrova.ini"_s);
    }

    // A folder is named to Qt only when its bytes come back the same: others would name
    // another folder (Qt reads file names as UTF-8), or none, which would be the current one.
    void folderName_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("name"); // null: refused
        QTest::newRow("ASCII") << QByteArray("/usr/bin") << u"/usr/bin"_s;
        QTest::newRow("UTF-8") << u"/home/u/Мои программы ü"_s.toUtf8() << u"/home/u/Мои программы ü"_s;
        // Bytes that are not valid UTF-8 are refused, as are Cyrillic bytes in windows-1251.
        QTest::newRow("invalid bytes") << QByteArray("/tmp/\xff\xfe") << QString();
        QTest::newRow("windows-1251") << QByteArray("/tmp/\xcf\xe0\xef\xea\xe0") << QString();
        // An overlong encoding of '/' is refused, because accepting it could turn "a" and "b" into
        // separate path components.
        QTest::newRow("an overlong encoding of '/'") << QByteArray("/tmp/a\xc0\xaf"
                                                                   "b")
                                                     << QString();
        // Empty bytes are refused too, since an empty name would stand for the current folder.
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void folderName()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, name);
        // A null expected name marks a refused row, which must throw SettingsError instead of
        // returning a name.
        if (!name.isNull()) {
            QCOMPARE(DataFolders::folderName(path), name);
            return;
        }
        QVERIFY_THROWS_EXCEPTION(settings::SettingsError, DataFolders::folderName(path));
    }

    void programFolderIsTheExecutables()
    {
        // The program folder is the folder of the running executable, as QCoreApplication reports
        // it.
        QCOMPARE(DataFolders::programFolder(), QCoreApplication::applicationDirPath());
    }

    // What the first start (and every later one) finds in the user's data folder, and leaves there.
    void prepare_data()
    {
        QTest::addColumn<QByteArray>("existingDatabase"); // null: none
        QTest::addColumn<QStringList>("strayFiles");      // beside db.mdb before the start
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QStringList>("strayFilesLeft");

        const QStringList none;
        QTest::newRow("first start: the shipped database is copied") << QByteArray() << none << true << none;
        QTest::newRow("a database there stays as it is")
            << QByteArray("the user's projects") << none << false << none;
        QTest::newRow("a database there keeps its WAL and lock")
            << QByteArray("the user's projects")
            << QStringList{u"db.mdb-wal"_s, u"db.mdb-shm"_s, u"db.mdb.lock"_s} << false
            << QStringList{u"db.mdb-wal"_s, u"db.mdb-shm"_s, u"db.mdb.lock"_s};
        // With no database present, stray WAL, SHM and journal files are removed before the copy,
        // since they would be applied to the fresh database. The lock file is left in place.
        QTest::newRow("a removed database's journal files go before the copy")
            << QByteArray()
            << QStringList{u"db.mdb-wal"_s, u"db.mdb-shm"_s, u"db.mdb-journal"_s, u"db.mdb.lock"_s} << true
            << QStringList{u"db.mdb.lock"_s};
        // An empty db.mdb still counts as the user's database and is not overwritten.
        QTest::newRow("an empty database file is the user's too") << QByteArray("") << none << false << none;
    }

    void prepare()
    {
        QFETCH(QByteArray, existingDatabase);
        QFETCH(QStringList, strayFiles);
        QFETCH(bool, copied);
        QFETCH(QStringList, strayFilesLeft);

        QTemporaryDir dir;
        // A fresh temporary tree per row. HOME is not created; prepare() makes what it needs below
        // it.
        const QString programFolder = install(dir.path() + u"/usr"_s);
        const QString home = dir.path() + u"/home"_s;
        const QString dataFolder = home + u"/.local/share/kestrova"_s;
        if (!existingDatabase.isNull())
            writeFile(dataFolder + u"/db.mdb"_s, existingDatabase);
        for (const QString& stray : strayFiles)
            writeFile(dataFolder + u'/' + stray, "stray");
        const QStringList installed = snapshot(dir.path() + u"/usr"_s);

        // {} is an empty chosen folder, so an installed program with HOME set resolves to the User
        // kind.
        const DataFolders folders = DataFolders::locate(programFolder, {}, environment(home));
        QCOMPARE(folders.kind(), DataFolders::Kind::User);
        // prepare() returns whether it copied the shipped database.
        QCOMPARE(folders.prepare(), copied);

        // The settings folder is created even when nothing is copied.
        QVERIFY(QFileInfo(folders.settingsFolder()).isDir());
        QCOMPARE(readFile(folders.databasePath()),
                 copied ? readFile(folders.shippedDatabasePath()) : existingDatabase);
        // Files left beside the database, sorted by name. Any temporary file from a half-made copy
        // would show up here as an extra entry.
        QStringList left = QDir(dataFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        left.removeOne(u"db.mdb"_s);
        strayFilesLeft.sort();
        QCOMPARE(left, strayFilesLeft); // no copy half made either
        // Nothing is written beside the program or its shipped files.
        QCOMPARE(snapshot(dir.path() + u"/usr"_s), installed);

        if (copied) {
            // The copy is the user's: a database the program opens and writes.
            QVERIFY(QFileInfo(folders.databasePath()).isWritable());
            store::Connection connection;
            connection.openFile(folders.databasePath());
            QSqlQuery count = store::exec(connection.database(), u"SELECT count(*) FROM category"_s);
            QVERIFY(count.next());
            QVERIFY(count.value(0).toInt() > 0);
            store::exec(connection.database(), u"DELETE FROM category"_s);
            // Emptying the copy leaves the shipped file intact, so the two do not share storage.
            QVERIFY(!readFile(folders.shippedDatabasePath()).isEmpty());
        }
        // A later start keeps what is there.
        const QByteArray now = readFile(folders.databasePath());
        // A second start returns false and leaves the database byte for byte as it was, whether it
        // was copied or already there.
        QVERIFY(!folders.prepare());
        QCOMPARE(readFile(folders.databasePath()), now);
    }

    // Folders prepare() creates get mode 0700, including the intermediate "a". A data home the
    // user already made keeps its own permissions.
    void prepareMakesFoldersForTheUserAlone()
    {
        QTemporaryDir dir;
        const QString programFolder = install(dir.path() + u"/usr"_s);
        // XDG_DATA_HOME exists already, as the user made it; XDG_CONFIG_HOME doesn't.
        const QString dataHome = dir.path() + u"/data"_s;
        QVERIFY(QDir().mkpath(dataHome));
        const QFileDevice::Permissions userMade = QFileInfo(dataHome).permissions();
        const DataFolders folders = DataFolders::locate(
            programFolder, {}, environment(dir.path() + u"/home"_s, dataHome, dir.path() + u"/a/config"_s));
        QVERIFY(folders.prepare());

        QCOMPARE(QFileInfo(dataHome).permissions(), userMade);
        const QStringList made = {dataHome + u"/kestrova"_s, dir.path() + u"/a"_s,
                                  dir.path() + u"/a/config"_s, dir.path() + u"/a/config/kestrova"_s};
        for (const QString& folder : made)
            QCOMPARE(QFileInfo(folder).permissions(), kUserOnly);
        // HOME is never created, because neither XDG folder lies under it.
        QVERIFY(!QFileInfo::exists(dir.path() + u"/home"_s));
    }

    void prepareWithoutAShippedDatabaseFails()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + u"/bin"_s));
        // Installed layout with no shipped database under share/.
        const DataFolders folders = DataFolders::locate(dir.path() + u"/bin"_s, {}, environment(dir.path()));
        try {
            folders.prepare();
            QFAIL("no error");
        } catch (const settings::SettingsError& error) {
            // The error must name the missing shipped path.
            QVERIFY2(error.message().contains(folders.shippedDatabasePath()), qPrintable(error.message()));
        }
        // A failed prepare leaves no database and nothing else in the database folder.
        QVERIFY(!QFileInfo::exists(folders.databasePath()));
        QVERIFY(
            QDir(folders.databaseFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    void prepareLeavesOtherFoldersAlone_data()
    {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<QString>("chosenFolder");
        // A build's program folder and a --dir folder are not prepared. Even a missing --dir
        // folder is not created.
        QTest::newRow("the program folder") << u"~/build/bin"_s << QString();
        QTest::newRow("a --dir folder that doesn't exist") << u"~/usr/bin"_s << u"~/missing"_s;
    }

    void prepareLeavesOtherFoldersAlone()
    {
        QFETCH(QString, programFolder);
        QFETCH(QString, chosenFolder);
        const QStringList before = snapshot(m_root.path());
        const DataFolders folders =
            DataFolders::locate(path(programFolder), chosenFolder.isEmpty() ? QString() : path(chosenFolder),
                                environment(path(u"~/home"_s)));
        // prepare() returns false and the whole root's snapshot is unchanged.
        QVERIFY(!folders.prepare());
        QCOMPARE(snapshot(m_root.path()), before);
    }
};

QTEST_GUILESS_MAIN(TestDataFolders)
#include "tst_datafolders.moc"
