#include "store/DirectKeys.h"

#include "store/EngineStatement.h"
#include "store/Query.h"

#include <QSqlDriver>
#include <QVariant>

namespace kestrova::store {

sqlite3* engineHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

std::vector<qint64> readKeysDirectly(const QSqlDatabase& db, const QString& select, const char* parameter,
                                     const QString& value)
{
    if (!engineHandle(db)) {
        QSqlQuery query = prepare(db, select);
        query.bindValue(QString::fromLatin1(parameter), value);
        exec(query);
        return readKeys(query);
    }
    EngineStatement statement(db, select);
    statement.bind(parameter, value);
    std::vector<qint64> keys;
    while (statement.next())
        keys.push_back(statement.integer(0));
    return keys;
}

} // namespace kestrova::store
