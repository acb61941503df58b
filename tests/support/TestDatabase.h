#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kestrova::test {

/// The text of data/db.sql, the script of the shipped database.
QString shippedScript();

/// Creates `dir`/`name` from data/db.sql, as the build makes the shipped db.mdb; returns its path.
QString makeDatabase(const QString& dir, const QString& name = QStringLiteral("db.mdb"));

/// Creates `dir`/old.mdb from data/db.sql with `projectsTable` (a CREATE TABLE statement) in
/// place of today's projects table and its two oldest indexes: a file of an earlier version.
/// Returns its path.
QString makeOlderDatabase(const QString& dir, const QString& projectsTable);

/// The path of a file under tests/data.
QString testData(const QString& name);

/// The whole text of the file at `path` read as UTF-8; empty when it can't be read.
QString fileText(const QString& path);

/// How SQLite runs `statement` (with :since bound to now, if it takes it): its plan's steps,
/// one a line.
QString queryPlan(const QSqlDatabase& db, const QString& statement);

} // namespace kestrova::test
