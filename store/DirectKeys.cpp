#include "store/DirectKeys.h"

#include "store/Query.h"
#include "store/StoreError.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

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
    sqlite3* handle = engineHandle(db);
    if (!handle) {
        QSqlQuery query = prepare(db, select);
        query.bindValue(QString::fromLatin1(parameter), value);
        exec(query);
        return readKeys(query);
    }
    const QByteArray text = select.toUtf8();
    sqlite3_stmt* statement = nullptr;
    std::vector<qint64> keys;
    int code = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr);
    if (code == SQLITE_OK) {
        const QByteArray bound = value.toUtf8();
        code = sqlite3_bind_text(statement, sqlite3_bind_parameter_index(statement, parameter),
                                 bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
        if (code == SQLITE_OK)
            while ((code = sqlite3_step(statement)) == SQLITE_ROW)
                keys.push_back(sqlite3_column_int64(statement, 0));
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE)
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(handle)),
                         (code & 0xff) == SQLITE_BUSY ? FailureKind::DatabaseBusy : FailureKind::Database);
    return keys;
}

} // namespace kestrova::store
