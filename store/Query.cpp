#include "store/Query.h"

#include "store/Sql.h"
#include "store/StoreError.h"

#include <QSqlError>

namespace kestrova::store {

namespace {

[[noreturn]] void fail(const QSqlError& error)
{
    // The engine's own text; the driver's wording ("Unable to execute statement") adds nothing.
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    // Another connection holds the database (SQLITE_BUSY and its extended codes).
    const bool busy = (error.nativeErrorCode().toInt() & 0xff) == 5;
    throw StoreError(text, busy ? FailureKind::DatabaseBusy : FailureKind::Database);
}

} // namespace

QSqlQuery prepare(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(query.lastError());
    return query;
}

void exec(QSqlQuery& query)
{
    if (!query.exec())
        fail(query.lastError());
}

QSqlQuery exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query = prepare(db, sql);
    exec(query);
    return query;
}

std::vector<qint64> readKeys(QSqlQuery& query)
{
    std::vector<qint64> keys;
    while (query.next())
        keys.push_back(query.value(sql::KeyColumn::Id).toLongLong());
    return keys;
}

QString boundText(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace kestrova::store
