#pragma once

#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace kestrova::store {

/// The full-text query that finds the projects whose title or description holds every word
/// of `typed` (words are separated by blanks), letter case ignored in every alphabet and "ё"
/// taken as "е". The last word counts as the start of a word while it is being typed (no blank
/// after it). Every word is quoted, so that what the query language would read as syntax
/// (quotes, AND, OR, NOT, NEAR, "*", "-", ":", "^") is taken as plain text; a word of several
/// parts ("интернет-магазин") is found as those parts in a row. Words without a letter or a
/// digit find nothing and are left out; empty when no word is left.
QString searchExpression(const QString& typed);

/// The ids of the projects that `expression` (from searchExpression, not empty) finds,
/// ascending. Throws StoreError.
std::vector<qint64> findProjects(const QSqlDatabase& db, const QString& expression);

} // namespace kestrova::store
