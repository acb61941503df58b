#pragma once

#include <QSqlDatabase>
#include <QString>

#include <vector>

struct sqlite3;

namespace kestrova::store {

/// The engine's own connection under Qt's. Throws StoreError when the driver is not SQLite's.
sqlite3* engineHandle(const QSqlDatabase& db);

/// The keys (the first column, read as integers) that `select` gives with the text `value`
/// bound to its parameter `parameter` (":since"), in the statement's order.
/// Read by the engine's own calls: a million keys cost a tenth of what a row at a time through
/// Qt SQL does. Throws StoreError.
std::vector<qint64> readKeysDirectly(const QSqlDatabase& db, const QString& select, const char* parameter,
                                     const QString& value);

} // namespace kestrova::store
