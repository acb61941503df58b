#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kestrova::store {

/// One connection to the project database. Qt SQL ties a connection to the thread that opened
/// it: open, use and close it on one thread. Owned by whoever opened it (the main window, the
/// update run); not copyable.
///
/// While open it holds a shared lock on "<file>.lock" beside the database (beside the target of
/// a symbolic link), so that compaction in another process never replaces the file under it,
/// whatever path either of them was given.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Opens the file that the description's "Data Source" names, resolved against `baseDir`
    /// (the current directory when empty). Never creates a file. Throws StoreError.
    void open(const QString& connectionDescription, const QString& baseDir = {});

    /// Opens an existing database file. Never creates a file. Throws StoreError.
    void openFile(const QString& path);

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

} // namespace kestrova::store
