#include "store/Compaction.h"

#include "base/Logging.h"
#include "base/ProgramFolder.h"
#include "store/Connection.h"
#include "store/SearchTokenizer.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUrl>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::store {

namespace {

/// The name of a compaction's temporary copy in the database's folder: QTemporaryFile puts six
/// letters or digits in place of the X's.
const QString kCopyTemplate = QStringLiteral("mdbXXXXXX.tmp");
const QRegularExpression kCopyName(QStringLiteral("^mdb[A-Za-z0-9]{6}\\.tmp$"));

/// An exclusive flock on a file, taken without waiting; released when this goes away.
class ExclusiveLock
{
public:
    ExclusiveLock() = default;
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;
    ~ExclusiveLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the flock
    }

    /// Opens `path` (created when `create`) and locks it; false when either fails.
    bool take(const QString& path, bool create)
    {
        const int flags = create ? O_RDWR | O_CREAT : O_RDONLY | O_NOFOLLOW;
        const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        m_fd = fd;
        return true;
    }

    /// Whether `path` still names the locked file (a name may be removed or reused meanwhile).
    bool holds(const QString& path) const
    {
        struct stat locked = {};
        struct stat named = {};
        return m_fd >= 0 && ::fstat(m_fd, &locked) == 0 &&
               ::lstat(QFile::encodeName(path).constData(), &named) == 0 && locked.st_dev == named.st_dev &&
               locked.st_ino == named.st_ino;
    }

private:
    int m_fd = -1;
};

bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

/// Removes the copies that compactions killed half-way left in `folder`. Called under the
/// database's exclusive lock, so no compaction of this database is writing one; a compaction of
/// another database in the same folder holds its copy locked, and that copy is passed over.
void removeStaleCopies(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!kCopyName.match(name).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        ExclusiveLock copy;
        if (copy.take(path, false) && copy.holds(path))
            ::unlink(QFile::encodeName(path).constData());
    }
}

/// A short-lived connection to the database at `source` that never creates a file; closed and
/// removed when this goes away (the last connection checkpoints the log and removes it).
class ShortConnection
{
public:
    explicit ShortConnection(const QString& source)
        : m_name(QStringLiteral("kestrova-compaction-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QUrl uri = QUrl::fromLocalFile(source);
        uri.setQuery(QStringLiteral("mode=rw")); // never creates a file
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        if (db.open())
            registerSearchTokenizer(db);
    }
    ShortConnection(const ShortConnection&) = delete;
    ShortConnection& operator=(const ShortConnection&) = delete;
    ~ShortConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    /// Null when it could not be opened.
    QSqlDatabase database() const
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        return db.isOpen() ? db : QSqlDatabase();
    }

private:
    QString m_name;
};

/// The number a pragma answers; -1 when it fails.
qint64 pragmaValue(const QSqlDatabase& db, const QString& pragma)
{
    QSqlQuery query(db);
    return query.exec(pragma) && query.next() ? query.value(sql::ValueColumn::Value).toLongLong() : -1;
}

/// Whether the database at `source` has enough free pages to be worth compacting; false when
/// they can't be counted (the copy would fail too).
bool hasNoticeableFreeSpace(const QString& source)
{
    const ShortConnection connection(source);
    const QSqlDatabase db = connection.database();
    if (!db.isValid())
        return false;
    const qint64 pageSize = pragmaValue(db, sql::kPageSize);
    const qint64 pageCount = pragmaValue(db, sql::kPageCount);
    const qint64 freePages = pragmaValue(db, sql::kFreePageCount);
    if (pageSize <= 0 || pageCount < 0 || freePages < 0)
        return false;
    const bool worth = worthCompacting(pageSize, pageCount, freePages);
    if (!worth)
        qCInfo(log) << "compaction skipped:" << freePages << "of" << pageCount << "pages free";
    return worth;
}

/// VACUUM INTO `copy` from the database at `source`, then closes it. False when anything
/// failed or when a write-ahead log stayed behind that the copy would not match.
bool vacuumInto(const QString& source, const QString& copy)
{
    bool done = false;
    {
        const ShortConnection connection(source);
        const QSqlDatabase db = connection.database();
        if (db.isValid()) {
            QSqlQuery vacuum(db);
            done = vacuum.prepare(sql::kVacuumInto);
            if (done) {
                vacuum.bindValue(QStringLiteral(":file"), copy);
                done = vacuum.exec();
            }
        }
    }
    const QFileInfo log(source + QStringLiteral("-wal"));
    return done && !(log.exists() && log.size() > 0);
}

enum class Rule
{
    Always,
    WhenWorthIt
};

/// The compact copy takes the database's name in one step.
void replaceWithCopy(const QString& targetPath, const QString& copyPath)
{
    // SQLite does not sync the copy; it must be on disk before it takes the database's name.
    QFile::setPermissions(copyPath, QFile::permissions(targetPath));
    if (!syncPath(copyPath, O_RDONLY) ||
        ::rename(QFile::encodeName(copyPath).constData(), QFile::encodeName(targetPath).constData()) != 0) {
        qCWarning(log) << "compaction: the copy could not replace the database";
        QFile::remove(copyPath);
        return;
    }
    syncPath(QFileInfo(targetPath).absolutePath(), O_RDONLY | O_DIRECTORY);
}

/// A new file for the compacted copy in `folder`, locked by `copy` until it has replaced the
/// database, so that no other compaction takes it for a stale one; empty when none can be had.
/// Left empty: VACUUM INTO accepts an empty file, and the name stays ours meanwhile.
QString reserveCopy(const QString& folder, ExclusiveLock& copy)
{
    QTemporaryFile temporary(QDir(folder).filePath(kCopyTemplate));
    temporary.setAutoRemove(false);
    if (!temporary.open()) {
        qCWarning(log) << "compaction: no copy can be made in" << folder;
        return {};
    }
    const QString copyPath = temporary.fileName();
    temporary.close(); // SQLite opens it itself
    if (!copy.take(copyPath, false)) {
        QFile::remove(copyPath);
        return {};
    }
    if (!copy.holds(copyPath))
        return {}; // the name was taken from us meanwhile: not ours to remove
    return copyPath;
}

void compact(const QString& source, const QString& destination, Rule rule)
{
    // A link is compacted in its target's place, so the link stays a link; connections lock
    // beside the target too, whatever path they were given.
    const QString targetPath = QFileInfo(QDir::current(), source).canonicalFilePath();
    if (targetPath.isEmpty())
        return; // no such file
    // Nothing is made beside what is no database file (a device, an empty file), the lock file
    // neither, and a file that SQLite would take for an empty database is never replaced by one.
    try {
        checkDatabaseFile(targetPath);
    } catch (const StoreError& error) {
        qCInfo(log) << "compaction skipped:" << error.message();
        return;
    }
    const QString folder = QFileInfo(targetPath).absolutePath();

    // Any connection to the file, in this process or another, holds this lock shared, and a
    // compaction of the file holds it exclusively.
    ExclusiveLock database;
    if (!database.take(databaseLockPath(targetPath), true)) {
        qCInfo(log) << "compaction skipped: the database is in use";
        return;
    }
    removeStaleCopies(folder);
    // Counted under the lock: no other process can change the file meanwhile.
    if (rule == Rule::WhenWorthIt && !hasNoticeableFreeSpace(targetPath))
        return;

    ExclusiveLock copy;
    const QString copyPath = destination.isEmpty() ? reserveCopy(folder, copy)
                                                   : QFileInfo(QDir::current(), destination).absoluteFilePath();
    if (copyPath.isEmpty())
        return;
    if (!destination.isEmpty())
        QFile::remove(copyPath);

    if (!vacuumInto(targetPath, copyPath)) {
        qCWarning(log) << "compaction: the copy failed";
        QFile::remove(copyPath);
        return;
    }
    if (destination.isEmpty())
        replaceWithCopy(targetPath, copyPath);
}

} // namespace

void compactDatabase(const QString& source, const QString& destination)
{
    compact(source, destination, Rule::Always);
}

bool worthCompacting(qint64 pageSize, qint64 pageCount, qint64 freePages)
{
    const qint64 freeBytes = freePages * pageSize;
    return freePages > 0 && (freePages * 10 >= pageCount || freeBytes >= kNoticeableFreeBytes);
}

void compactDatabaseIfWorthIt(const QString& source)
{
    compact(source, {}, Rule::WhenWorthIt);
}

} // namespace kestrova::store
