#pragma once

// The files of the program folder, and the lock that sits beside the database.

#include <QString>

namespace kestrova {

/// The project database (SQLite, under the name it always had).
inline const QString kDatabaseFileName = QStringLiteral("db.mdb");
/// The settings file.
inline const QString kIniFileName = QStringLiteral("Kestrova.ini");

/// The lock file beside a database file ("db.mdb.lock" beside "db.mdb"): readers share it,
/// compaction takes it alone.
inline QString databaseLockPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".lock");
}

} // namespace kestrova
