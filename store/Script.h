#pragma once

#include <QString>

namespace kestrova::store {

/// Creates a database file at `path` from an SQL script (several statements, no transaction of
/// its own: it runs in one). Does nothing and returns false when the file exists already.
/// Throws StoreError when the script fails; a file begun by the failed attempt is removed.
bool createDatabase(const QString& path, const QString& script);

} // namespace kestrova::store
