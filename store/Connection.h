#pragma once

#include <QSqlDatabase>
#include <QString>

#include <chrono>

namespace kestrova::store {

/// How long an open waits while another process holds the database's lock file exclusively (a
/// compaction replacing the file) before it gives up with FailureKind::DatabaseBusy.
inline constexpr std::chrono::milliseconds kLockWait = std::chrono::seconds(30);

/// The longest path of a database file, in bytes, that SQLite opens: its limit of 512 less the
/// room it keeps for a journal's suffix ("-journal").
inline constexpr qsizetype kMaxDatabasePathBytes = 504;

/// One connection to the project database. Qt SQL ties a connection to the thread that opened
/// it: open, use and close it on one thread. Owned by whoever opened it (the main window, the
/// update run); not copyable.
///
/// While open it holds a shared lock on "<file>.lock" beside the database (beside the target of
/// a symbolic link), so that compaction in another process never replaces the file under it,
/// whatever path either of them was given. Nothing is written, the lock file neither, before the
/// path is known to name a non-empty regular file that starts as an SQLite database does.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Opens the file that the description's "Data Source" names, resolved against `baseDir`
    /// (the current directory when empty). Never creates a file. Throws StoreError.
    void open(const QString& connectionDescription, const QString& baseDir = {},
              std::chrono::milliseconds lockWait = kLockWait);

    /// Opens an existing database file. Never creates a file. Waits up to `lockWait` while
    /// another process holds the lock file exclusively. Throws StoreError: FailureKind::NotADatabase for a
    /// path that names no database file (see checkDatabaseFile), FailureKind::DatabaseBusy when the wait ran
    /// out.
    void openFile(const QString& path, std::chrono::milliseconds lockWait = kLockWait);

    void close();
    bool isOpen() const;

    /// The absolute path of the open file as it was given (links not resolved); empty while closed.
    QString filePath() const { return m_filePath; }
    QSqlDatabase database() const;

private:
    QString m_name;
    QString m_filePath;
    int m_lockFd = -1;
};

/// The value of one setting ("Data Source", "Mode", …) of a connection description; empty when
/// it is absent. Names are matched without regard to case.
QString connectionSetting(const QString& connectionDescription, const QString& name);

/// Throws StoreError (FailureKind::NotADatabase) unless `path` names, after its links, a regular file that
/// is not empty and begins with SQLite's header, by a path that SQLite accepts. Reads the
/// header only; writes nothing.
void checkDatabaseFile(const QString& path);

} // namespace kestrova::store
