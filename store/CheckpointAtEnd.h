#pragma once

#include <QSqlDatabase>

namespace kestrova::store {

/// While it lives, the write-ahead log of `db` is not copied into the database every 1000 pages;
/// when it ends, however that happens, it is copied once: a run's pages are copied and synced
/// once, and its writes reach the database file. Not copyable.
class CheckpointAtEnd
{
public:
    /// Throws StoreError when the engine refuses the setting.
    explicit CheckpointAtEnd(const QSqlDatabase& db);
    /// Never throws: a checkpoint that can't be made now is made by a later one.
    ~CheckpointAtEnd();
    CheckpointAtEnd(const CheckpointAtEnd&) = delete;
    CheckpointAtEnd& operator=(const CheckpointAtEnd&) = delete;

private:
    QSqlDatabase m_db;
};

} // namespace kestrova::store
