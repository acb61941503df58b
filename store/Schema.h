#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kestrova::store {

/// The schema version that this program creates.
inline const QString kSchemaVersion = QStringLiteral("1.3");

/// Brings an open database up to date and returns the schema version found: adds the
/// columns that files of earlier versions lack (with their defaults; projects stored before the
/// unread mark existed count as read), keeps the 255-character width of projects.guid (on every
/// start), gives titles without a sort key their key, makes the full-text index of titles and
/// descriptions when the file lacks it (filled from the projects; the first start of a large older
/// file takes a few seconds for it), reads the version record, and turns
/// a database without table info (version "1.1") into version "1.3". Any other version, and
/// an info table without a "DB_Version" row (empty result), is left as it is.
/// Throws StoreError; steps before the failing one stay done.
QString upgradeSchema(const QSqlDatabase& db);

/// Adds the table of the feeds' health when the file lacks it. Part of upgradeSchema; an update
/// run calls it too, since kestrova-update may be the first to open an older file. Throws
/// StoreError.
void addFeedHealth(const QSqlDatabase& db);

/// The names of the database's tables and views, without the engine's own tables.
QStringList tableNames(const QSqlDatabase& db);

} // namespace kestrova::store
