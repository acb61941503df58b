#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <vector>

namespace kestrova::store {

/// A forward-only statement prepared on `db`. Throws StoreError when the engine refuses it.
QSqlQuery prepare(const QSqlDatabase& db, const QString& sql);

/// Runs a prepared statement with the values bound so far. Throws StoreError on failure.
void exec(QSqlQuery& query);

/// Prepares and runs a statement that takes no values.
QSqlQuery exec(const QSqlDatabase& db, const QString& sql);

/// The first column of the rows a query has not yet given, read as keys.
std::vector<qint64> readKeys(QSqlQuery& query);

/// `text` as a value to bind to a text column: an empty text is stored as empty text, never
/// as NULL (a null QString binds as NULL).
QString boundText(const QString& text);

} // namespace kestrova::store
