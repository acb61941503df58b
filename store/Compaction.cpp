#include "store/Compaction.h"

#include "store/Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUrl>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace kestrova::store {

namespace {

/// Exclusive locks on the lock files beside the database, taken without waiting; released
/// when this goes away.
class ExclusiveLocks
{
public:
    ~ExclusiveLocks()
    {
        for (int fd : m_fds)
            ::close(fd); // releases the flock
    }

    bool take(const QString& databasePath)
    {
        const QByteArray path = QFile::encodeName(databasePath + QStringLiteral(".lock"));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        m_fds.push_back(fd);
        return true;
    }

private:
    std::vector<int> m_fds;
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

/// VACUUM INTO `copy` from the database at `source`, then closes it. False when anything
/// failed or when a write-ahead log stayed behind that the copy would not match.
bool vacuumInto(const QString& source, const QString& copy)
{
    const QString name =
        QStringLiteral("kestrova-compaction-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool done = false;
    {
        QUrl uri = QUrl::fromLocalFile(source);
        uri.setQuery(QStringLiteral("mode=rw")); // never creates a file
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        if (db.open()) {
            QSqlQuery vacuum(db);
            done = vacuum.prepare(sql::kVacuumInto);
            if (done) {
                vacuum.bindValue(QStringLiteral(":file"), copy);
                done = vacuum.exec();
            }
        }
        db.close(); // the last connection checkpoints the log and removes it
    }
    QSqlDatabase::removeDatabase(name);
    const QFileInfo log(source + QStringLiteral("-wal"));
    return done && !(log.exists() && log.size() > 0);
}

} // namespace

void CompactJetDatabase(const QString& source, const QString& destination, const QString& password)
{
    Q_UNUSED(password); // SQLite files carry no password

    const QFileInfo sourceInfo(QDir::current(), source);
    if (!sourceInfo.exists())
        return;
    const QString sourcePath = sourceInfo.absoluteFilePath();
    // A link is compacted in its target's place, so the link stays a link.
    const QString targetPath = sourceInfo.canonicalFilePath();

    // Any connection to the file, in this process or another, holds the lock shared.
    ExclusiveLocks locks;
    if (!locks.take(sourcePath) || (targetPath != sourcePath && !locks.take(targetPath)))
        return;

    QString copyPath;
    if (!destination.isEmpty()) {
        copyPath = QFileInfo(QDir::current(), destination).absoluteFilePath();
        QFile::remove(copyPath);
    } else {
        // Left empty: VACUUM INTO accepts an empty file, and the name stays ours meanwhile.
        QTemporaryFile temporary(QFileInfo(targetPath).absolutePath() + QStringLiteral("/mdbXXXXXX.tmp"));
        temporary.setAutoRemove(false);
        if (!temporary.open())
            return;
        copyPath = temporary.fileName();
    }

    if (!vacuumInto(sourcePath, copyPath)) {
        QFile::remove(copyPath);
        return;
    }
    if (!destination.isEmpty())
        return;

    // SQLite does not sync the copy; it must be on disk before it takes the database's name.
    QFile::setPermissions(copyPath, QFile::permissions(targetPath));
    if (!syncPath(copyPath, O_RDONLY) ||
        ::rename(QFile::encodeName(copyPath).constData(), QFile::encodeName(targetPath).constData()) != 0) {
        QFile::remove(copyPath);
        return;
    }
    syncPath(QFileInfo(targetPath).absolutePath(), O_RDONLY | O_DIRECTORY);
}

} // namespace kestrova::store
