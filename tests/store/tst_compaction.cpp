/*
 * Checks database compaction on real files in a fresh temporary folder that is also the current
 * directory, so bare names such as "db.mdb" resolve there. The helpers fill and guids use
 * short-lived connections of their own. A file is therefore in use only while a test holds a
 * Connection, or while a child run of this executable started with "--hold" holds it. A new inode
 * means the compacted copy took the file's place; an unchanged inode with identical bytes means
 * the file was left alone. Cases cover the free-page rule, symbolic links, missing sources, stale
 * temporary copies and waiting on the lock file.
 */
#include "store/Compaction.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

// main compares argv[1] with this: given it and a path, the executable holds that database instead
// of running the tests. The in-use tests pass it to their child process.
const QString kHoldArgument = u"--hold"_s;

/// The test executable started again with "--hold FILE": keeps a connection to FILE open until
/// its standard input closes, as a first instance of the program would.
int holdDatabase(const QString& path)
{
    store::Connection connection;
    connection.openFile(path);
    // Printed only after openFile has returned, and flushed by endl, so the parent's wait for this
    // line guarantees the hold is in place before it compacts.
    std::cout << "open" << std::endl;
    std::string line;
    // Blocks until the parent closes the child's standard input, which ends the read; returning
    // then drops the connection and frees the file.
    std::getline(std::cin, line);
    return 0;
}

// Writes `rows` projects, then deletes every row whose key exceeds `kept`. The tests expect keys
// to start at 1 in the made database, so fill(path, 300, 40) keeps g0 to g39 and leaves the pages
// of the other 260 rows free inside the file.
void fill(const QString& path, int rows, int kept)
{
    store::Connection connection;
    connection.openFile(path);
    for (int i = 0; i < rows; ++i) {
        QSqlQuery insert = store::prepare(connection.database(), store::sql::kInsertProject);
        insert.bindValue(u":title"_s, u"Проект %1"_s.arg(i));
        insert.bindValue(u":link"_s, u"https://freelance.example/projects/%1"_s.arg(i));
        // A long text makes every row take real space, so deleting most rows frees enough pages to
        // pass the free-page rule.
        insert.bindValue(u":description"_s, QString(2000, u'о'));
        insert.bindValue(u":guid"_s, u"g%1"_s.arg(i));
        insert.bindValue(u":DateCreate"_s, u"2013-12-11 19:40:00"_s);
        insert.bindValue(u":Budget"_s, i);
        insert.bindValue(u":Cy"_s, u"USD"_s);
        store::exec(insert);
    }
    QSqlQuery remove = store::prepare(connection.database(), u"DELETE FROM projects WHERE id > :kept"_s);
    remove.bindValue(u":kept"_s, kept);
    store::exec(remove);
}

// Reads every guid in key order through a connection of its own, so the rows a compacted file
// holds can be compared with expectedGuids.
QStringList guids(const QString& path)
{
    store::Connection connection;
    connection.openFile(path);
    QSqlQuery query = store::exec(connection.database(), u"SELECT guid FROM projects ORDER BY id"_s);
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

// Returns 0 when stat fails, as for a missing file. stat follows symbolic links, so for a link
// this is its target's inode. Tests compare it before and after compaction to tell a replaced file
// from one left in place.
ino_t inode(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

/// Everything in `dir` but the lock file that connections leave beside the database.
QStringList files(const QString& dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    // With the lock file dropped, a listing of exactly {"db.mdb"} shows that no temporary copy or
    // other file was left beside the database.
    names.removeAll(u"db.mdb.lock"_s);
    return names;
}

// The guids fill writes for its first `count` rows: g0 up to g(count - 1).
QStringList expectedGuids(int count)
{
    QStringList values;
    for (int i = 0; i < count; ++i)
        values << u"g%1"_s.arg(i);
    return values;
}

} // namespace

class TestCompaction : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The working directory before init, restored in cleanup so nothing after a test keeps running
    // inside a removed folder.
    QString m_previousCurrent;

    // Absolute path of the database; the tests also pass the bare name "db.mdb", which the current
    // directory resolves to the same file.
    QString db() const { return m_dir.filePath(u"db.mdb"_s); }

private slots:
    void init()
    {
        // Removes the previous test's folder and takes a new empty one, so each test function and
        // each data row starts without files.
        m_dir.remove();
        m_dir = QTemporaryDir();
        QVERIFY(m_dir.isValid());
        m_previousCurrent = QDir::currentPath();
        // Relative names given to compactDatabase and QFile::link resolve inside the test folder
        // from here on.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    void cleanup() { QDir::setCurrent(m_previousCurrent); }

    void bareNameIsReplacedInTheCurrentDirectoryKeepingEveryRow()
    {
        test::makeDatabase(m_dir.path());
        fill(db(), 300, 40);
        const qint64 before = QFileInfo(db()).size();

        store::compactDatabase(u"db.mdb"_s);

        // Smaller, because the pages of the 260 deleted rows were left out of the copy.
        QVERIFY(QFileInfo(db()).size() < before);
        QCOMPARE(guids(db()), expectedGuids(40));
        QCOMPARE(files(m_dir.path()), QStringList{u"db.mdb"_s});
    }

    // The rows expect compaction to be worth it once at least a tenth of the pages are free or the
    // free pages reach 4 MiB. So 100 of 1000 pages passes and 99 does not, 1024 pages of 4096
    // bytes are 4 MiB while 1023 fall short, and 64 pages of 65536 bytes are again 4 MiB.
    void freePageRule_data()
    {
        QTest::addColumn<qint64>("pageSize");
        QTest::addColumn<qint64>("pageCount");
        QTest::addColumn<qint64>("freePages");
        QTest::addColumn<bool>("worth");
        QTest::newRow("nothing free") << 4096LL << 1000LL << 0LL << false;
        QTest::newRow("a tenth free") << 4096LL << 1000LL << 100LL << true;
        QTest::newRow("just under a tenth") << 4096LL << 1000LL << 99LL << false;
        QTest::newRow("a small file, half free") << 4096LL << 4LL << 2LL << true;
        QTest::newRow("4 MiB free of a large file") << 4096LL << 1000000LL << 1024LL << true;
        QTest::newRow("under 4 MiB free of a large file") << 4096LL << 1000000LL << 1023LL << false;
        QTest::newRow("4 MiB free in large pages") << 65536LL << 1000000LL << 64LL << true;
    }

    void freePageRule()
    {
        QFETCH(qint64, pageSize);
        QFETCH(qint64, pageCount);
        QFETCH(qint64, freePages);
        QFETCH(bool, worth);
        QCOMPARE(store::worthCompacting(pageSize, pageCount, freePages), worth);
    }

    // Of 300 rows, removing 5 leaves too few free pages and removing 260 leaves plenty; the last
    // row shows that a database open elsewhere is skipped even then.
    void startUpCompactsOnlyWhenItGivesBackSpace_data()
    {
        QTest::addColumn<int>("kept"); // rows kept of 300 written
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<bool>("compacted");
        QTest::newRow("nothing to reclaim") << 300 << false << false;
        QTest::newRow("a few rows removed") << 295 << false << false;
        QTest::newRow("most rows removed") << 40 << false << true;
        QTest::newRow("most rows removed, but open elsewhere") << 40 << true << false;
    }

    void startUpCompactsOnlyWhenItGivesBackSpace()
    {
        QFETCH(int, kept);
        QFETCH(bool, inUse);
        QFETCH(bool, compacted);
        test::makeDatabase(m_dir.path());
        fill(db(), 300, kept);
        store::Connection connection;
        if (inUse)
            connection.openFile(db());
        QFile original(db());
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The whole file and its inode are taken before the call, so a declined compaction can be
        // shown to leave every byte as it was.
        const QByteArray bytes = original.readAll();
        const ino_t before = inode(db());

        store::compactDatabaseIfWorthIt(u"db.mdb"_s);

        // compactDatabaseIfWorthIt gets a relative name; a new inode at the absolute path shows
        // the compacted copy replaced the file.
        QCOMPARE(inode(db()) != before, compacted);
        QFile after(db());
        QVERIFY(after.open(QIODevice::ReadOnly));
        if (!compacted) // counting the free pages changed nothing
            QVERIFY(after.readAll() == bytes);
        else
            QVERIFY(after.size() < bytes.size());
        // The hold is dropped before the read-back, so the rows and the folder are checked with no
        // connection of the test left open.
        connection.close();
        QCOMPARE(guids(db()), expectedGuids(kept));
        // Even when compaction declined, no temporary copy may remain beside the database.
        QCOMPARE(files(m_dir.path()), QStringList{u"db.mdb"_s});
    }

    // Compacting into a named destination writes the copy there, over an unrelated existing file,
    // and leaves the source with its inode and rows.
    void namedDestinationLeavesTheSourceInPlace()
    {
        test::makeDatabase(m_dir.path());
        fill(db(), 50, 50);
        const ino_t source = inode(db());
        QFile stale(m_dir.filePath(u"copy.mdb"_s));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("an older copy");
        stale.close();

        store::compactDatabase(db(), m_dir.filePath(u"copy.mdb"_s));

        QCOMPARE(inode(db()), source);
        QCOMPARE(guids(m_dir.filePath(u"copy.mdb"_s)), expectedGuids(50));
        QCOMPARE(guids(db()), expectedGuids(50));
    }

    // The second row's link points into the empty "elsewhere" folder, so db.mdb exists only as a
    // dangling link.
    void withoutSourceNothingIsLeftBehind_data()
    {
        QTest::addColumn<QString>("linkTarget"); // what db.mdb links to; empty: no db.mdb at all
        QTest::newRow("no file") << QString();
        QTest::newRow("a link to nothing") << u"elsewhere/db.mdb"_s;
    }

    // With no database behind db.mdb, compaction must create nothing: no copy, no lock file, no
    // database at the link's target. Opening afterwards must therefore still fail with StoreError.
    void withoutSourceNothingIsLeftBehind()
    {
        QFETCH(QString, linkTarget);
        QVERIFY(QDir(m_dir.path()).mkdir(u"elsewhere"_s));
        if (!linkTarget.isEmpty())
            QVERIFY(QFile::link(linkTarget, db()));
        // Lists every entry in the test folder and the link's target folder, including hidden and
        // system entries and dangling links.
        const auto entries = [this] {
            const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
            return QDir(m_dir.path()).entryList(filter) +
                   QDir(m_dir.filePath(u"elsewhere"_s)).entryList(filter);
        };
        const QStringList before = entries();

        store::compactDatabase(u"db.mdb"_s);
        store::Connection connection;
        QVERIFY_THROWS_EXCEPTION(store::StoreError, connection.openFile(db()));

        QCOMPARE(entries(), before);
    }

    // A lock held for less than the wait lets the open through; one held longer makes the open
    // give up.
    void openingWaitsForACompactionOnlySoLong_data()
    {
        QTest::addColumn<int>("heldMs"); // how long a compaction holds the lock file
        QTest::addColumn<int>("waitMs"); // how long the open waits for it
        QTest::addColumn<bool>("opens");
        QTest::newRow("released in time") << 300 << 10000 << true;
        QTest::newRow("held for longer") << 3000 << 300 << false;
    }

    // Plays a running compaction by taking an exclusive flock on the database's lock file; a
    // thread closes the descriptor after heldMs, which releases it. openFile with a timeout must
    // either wait that long and open, or fail after the full wait with DatabaseBusy and stay
    // closed.
    void openingWaitsForACompactionOnlySoLong()
    {
        QFETCH(int, heldMs);
        QFETCH(int, waitMs);
        QFETCH(bool, opens);
        test::makeDatabase(m_dir.path());
        const int held =
            ::open(QFile::encodeName(db() + u".lock"_s).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // LOCK_NB makes the test fail at once instead of blocking if the lock cannot be taken.
        QVERIFY(held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0);
        std::unique_ptr<QThread> compaction(QThread::create([held, heldMs] {
            QThread::msleep(heldMs);
            ::close(held);
        }));
        compaction->start();

        store::Connection connection;
        QElapsedTimer waited;
        waited.start();
        try {
            connection.openFile(db(), std::chrono::milliseconds(waitMs));
            QVERIFY(opens);
            // The open cannot have happened before the release; 50 ms allows for timer
            // granularity.
            QVERIFY(waited.elapsed() >= heldMs - 50);
            // The made database holds no projects, so an open that succeeded reads an empty list.
            QCOMPARE(guids(db()), QStringList());
        } catch (const store::StoreError& error) {
            QVERIFY2(!opens, qPrintable(error.message()));
            QCOMPARE(error.kind(), FailureKind::DatabaseBusy);
            // The message has to say the database is in use by another process.
            QVERIFY2(error.message().contains(u"занят другим процессом"_s), qPrintable(error.message()));
            QVERIFY(waited.elapsed() >= waitMs);
            QVERIFY(!connection.isOpen());
        }
        // The thread is joined before the unique_ptr destroys it, since destroying a QThread that
        // is still running aborts the program.
        compaction->wait();
    }

    // db.mdb is a link to a database in another folder; compaction must replace the target, and
    // the link must stay a link that reaches the compacted rows.
    void linkedDatabaseIsCompactedInItsTargetsPlace()
    {
        QTemporaryDir target;
        const QString real = test::makeDatabase(target.path());
        fill(real, 20, 10);
        QVERIFY(QFile::link(real, db()));

        store::compactDatabase(u"db.mdb"_s);

        QVERIFY(QFileInfo(db()).isSymLink());
        QCOMPARE(guids(real), expectedGuids(10));
    }

    // Stale copies are looked for only in the folder the database really lives in, and none are
    // removed when compaction gives up because the file is in use.
    void copiesLeftByAKilledCompactionAreRemoved_data()
    {
        QTest::addColumn<bool>("linked"); // db.mdb here links to a database in another folder
        QTest::addColumn<bool>("inUse");  // a connection holds it open, so compaction gives up
        QTest::newRow("database here") << false << false;
        QTest::newRow("linked database: in its target's folder only") << true << false;
        QTest::newRow("database in use: none") << false << true;
    }

    void copiesLeftByAKilledCompactionAreRemoved()
    {
        QFETCH(bool, linked);
        QFETCH(bool, inUse);
        QTemporaryDir other;
        const QDir here(m_dir.path());
        // In the linked row the database lives in `other`, and db.mdb here is only a link to it.
        const QDir folder(linked ? other.path() : m_dir.path()); // where the database really is
        const QString real = test::makeDatabase(folder.path());
        if (linked)
            QVERIFY(QFile::link(real, db()));
        fill(real, 20, 10);

        // Read from the two lists, a leftover copy is named "mdb", six letters or digits, then
        // ".tmp". The other names differ by having five, seven or no characters, a prefix, a
        // hyphen, upper case or an extra suffix.
        const QStringList stale{u"mdbA1b2C3.tmp"_s, u"mdb000000.tmp"_s};
        const QStringList notCopies{u"mdb.tmp"_s,          u"mdbABCDE.tmp"_s,  u"mdbABCDEFG.tmp"_s,
                                    u"xmdbABCDEF.tmp"_s,   u"mdbAB-DEF.tmp"_s, u"MDBABCDEF.TMP"_s,
                                    u"mdbABCDEF.tmp.bak"_s};
        // Both groups of names go into both folders, so each row also shows which folder's copies
        // are left alone.
        for (const QDir& dir : {here, QDir(other.path())}) {
            for (const QString& name : stale + notCopies) {
                QFile file(dir.filePath(name));
                QVERIFY(file.open(QIODevice::WriteOnly));
                // Each file starts as a SQLite file's header does, so notCopies must survive
                // despite looking like databases.
                file.write("SQLite format 3");
            }
        }
        // The copy of a compaction of another database in the same folder, still being written:
        // that compaction holds it locked.
        const QString running = folder.filePath(u"mdbRunnin.tmp"_s);
        // A name matching the pattern in the database's folder, locked exclusively through a
        // second descriptor; the test expects it to survive because its compaction is still
        // writing.
        QFile runningCopy(running);
        QVERIFY(runningCopy.open(QIODevice::WriteOnly));
        const int runningLock = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(runningLock >= 0 && ::flock(runningLock, LOCK_EX | LOCK_NB) == 0);
        store::Connection connection;
        if (inUse)
            connection.openFile(db());
        const ino_t before = inode(real);

        store::compactDatabase(u"db.mdb"_s);
        ::close(runningLock);

        // The database is replaced exactly when nothing held it open.
        QCOMPARE(inode(real) != before, !inUse);
        for (const QString& name : stale) {
            // In the database's folder the stale copies are gone when compaction ran and still
            // there when it gave up.
            QVERIFY2(QFile::exists(folder.filePath(name)) == inUse, qPrintable(name));
            if (linked) // the link's folder is not the database's
                QVERIFY2(QFile::exists(here.filePath(name)), qPrintable(name));
        }
        for (const QString& name : notCopies) {
            QVERIFY2(QFile::exists(here.filePath(name)), qPrintable(name));
            QVERIFY2(QFile::exists(other.filePath(name)), qPrintable(name));
        }
        QVERIFY(QFile::exists(running));
        connection.close();
        QCOMPARE(guids(real), expectedGuids(10));
    }

    // holder names what stands in db.mdb's place or keeps it open: this process's connection, a
    // child started with --hold, 8192 bytes of 'x', an empty file, or a link to /dev/null.
    // openedAs is the name the holder opens, and compactedAs the one passed to compactDatabase.
    void databaseInUseOrUnreadableIsLeftUntouched_data()
    {
        QTest::addColumn<QString>("holder");
        // Paths from the current directory, which holds the real db.mdb; "current.mdb" is a
        // relative link to it beside it, "elsewhere/db.mdb" an absolute one in another folder.
        QTest::addColumn<QString>("openedAs");
        QTest::addColumn<QString>("compactedAs");
        const QString real = u"db.mdb"_s;
        const QString beside = u"current.mdb"_s;
        const QString elsewhere = u"elsewhere/db.mdb"_s;

        QTest::newRow("open in another process") << u"process"_s << real << real;
        QTest::newRow("open in this process") << u"connection"_s << real << real;
        QTest::newRow("not a database") << u"garbage"_s << real << real;
        // SQLite would take it for an empty database, and the copy would replace it.
        QTest::newRow("an empty file") << u"empty"_s << real << real;
        QTest::newRow("a link to a device") << u"device"_s << real << real;
        QTest::newRow("open through a link in another process") << u"process"_s << elsewhere << real;
        QTest::newRow("open through a link beside it") << u"connection"_s << beside << real;
        QTest::newRow("compacted through a link") << u"connection"_s << real << elsewhere;
        QTest::newRow("open through the target in another process, compacted through a link")
            << u"process"_s << real << elsewhere;
        QTest::newRow("open and compacted through two links") << u"process"_s << beside << elsewhere;
    }

    void databaseInUseOrUnreadableIsLeftUntouched()
    {
        QFETCH(QString, holder);
        QFETCH(QString, openedAs);
        QFETCH(QString, compactedAs);
        QVERIFY(QDir(m_dir.path()).mkdir(u"elsewhere"_s));
        // A relative link beside the database and an absolute one in another folder; rows that do
        // not use them create them anyway.
        QVERIFY(QFile::link(u"db.mdb"_s, m_dir.filePath(u"current.mdb"_s)));
        QVERIFY(QFile::link(db(), m_dir.filePath(u"elsewhere/db.mdb"_s)));

        QProcess process;
        store::Connection connection;
        // Opening for writing creates the file; only the garbage row writes into it, so the empty
        // row's file stays at zero bytes.
        if (holder == u"garbage"_s || holder == u"empty"_s) {
            QFile file(db());
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (holder == u"garbage"_s)
                file.write(QByteArray(8192, 'x'));
        } else if (holder == u"device"_s) {
            // db.mdb becomes a link to a device instead of a regular file.
            QVERIFY(QFile::link(u"/dev/null"_s, db()));
        } else {
            test::makeDatabase(m_dir.path());
            fill(db(), 30, 30);
            if (holder == u"process"_s) {
                // The child opens the file through openedAs, so finding it in use means seeing
                // through links to the same file.
                process.start(QCoreApplication::applicationFilePath(),
                              {kHoldArgument, m_dir.filePath(openedAs)});
                // Compaction starts only after the child reported its open, within ten seconds.
                QVERIFY(process.waitForReadyRead(10000));
                QCOMPARE(process.readLine().trimmed(), QByteArray("open"));
            } else {
                connection.openFile(m_dir.filePath(openedAs));
            }
        }
        // In the device row this reads through the link, giving no bytes, and the inode taken is
        // the device's.
        QFile original(db());
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        const ino_t before = inode(db());

        store::compactDatabase(compactedAs);

        // Same inode and same bytes: the file was neither replaced nor written.
        QCOMPARE(inode(db()), before);
        QFile after(db());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QVERIFY(after.readAll() == bytes);
        // Among the folder's files whose names contain "mdb", none may be a temporary copy ending
        // in ".tmp".
        const QStringList left = files(m_dir.path()).filter(u"mdb"_s, Qt::CaseSensitive);
        QVERIFY2(left.filter(u".tmp"_s).isEmpty(), qPrintable(left.join(u", "_s)));
        // No lock file beside what is no database.
        QVERIFY(!QFile::exists(u"/dev/null.lock"_s));
        if (holder == u"empty"_s || holder == u"device"_s)
            QVERIFY(!QFile::exists(db() + u".lock"_s));

        if (holder == u"process"_s) {
            // Closing the child's input ends its getline, so it returns 0 and its connection goes
            // away.
            process.closeWriteChannel();
            QVERIFY(process.waitForFinished(10000));
            QCOMPARE(process.exitCode(), 0);
            // With the first instance gone the next start compacts as usual.
            store::compactDatabase(compactedAs);
            // With the hold gone, the same call now gives the file a new inode and keeps all 30
            // rows.
            QVERIFY(inode(db()) != before);
            QCOMPARE(guids(db()), expectedGuids(30));
        }
    }
};

int main(int argc, char** argv)
{
    // Exactly two arguments with --hold first switch the executable into holder mode for the
    // in-use tests; any other command line runs the tests.
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kHoldArgument) {
        QCoreApplication app(argc, argv);
        return holdDatabase(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestCompaction test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_compaction.moc"
