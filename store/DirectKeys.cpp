/*
 * Reaches past Qt SQL to SQLite's own connection and reads a column of integer keys with the
 * engine's calls, so no QVariant is built per value.
 */
#include "store/DirectKeys.h"

#include "store/EngineStatement.h"
#include "store/StoreError.h"

#include <QSqlDriver>
#include <QVariant>

namespace kestrova::store {

using namespace Qt::StringLiterals;

sqlite3* engineHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver hands its handle out as a QVariant. The type name is checked before the cast so
    // that a different driver throws instead of being misread.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw StoreError(u"Подключение к базе данных не через SQLite"_s);
    return *static_cast<sqlite3* const*>(handle.constData());
}

std::vector<qint64> readKeysDirectly(const QSqlDatabase& db, const QString& select, const char* parameter,
                                     const QString& value)
{
    EngineStatement statement(db, select);
    statement.bind(parameter, value);
    std::vector<qint64> keys;
    while (statement.next())
        keys.push_back(statement.integer(0));
    return keys;
}

} // namespace kestrova::store
