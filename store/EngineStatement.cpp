/*
 * Wraps one prepared SQLite statement on the connection under a QSqlDatabase. The constructor
 * prepares it, bind() fills named parameters, next() steps through rows and the column readers
 * read the current row. The destructor finalizes it. Every failing engine code goes through
 * fail(), which throws StoreError with the engine's own message.
 */
#include "store/EngineStatement.h"

#include "store/DirectKeys.h"
#include "store/StoreError.h"

#include <sqlite3.h>

namespace kestrova::store {

EngineStatement::EngineStatement(const QSqlDatabase& db, const QString& sql)
    : m_handle(engineHandle(db))
{
    const QByteArray text = sql.toUtf8();
    // The byte length is given, so the engine does not look for a terminator.
    const int code = sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &m_statement, nullptr);
    if (code != SQLITE_OK)
        fail(code);
}

EngineStatement::~EngineStatement()
{
    sqlite3_finalize(m_statement);
}

int EngineStatement::parameter(const char* name) const
{
    const int index = sqlite3_bind_parameter_index(m_statement, name);
    // Zero means the statement has no such parameter; the name includes its prefix, as in
    // ":since".
    if (index == 0)
        throw StoreError(QStringLiteral("no parameter %1").arg(QLatin1StringView(name)));
    return index;
}

void EngineStatement::bind(const char* name, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the text, because `bytes` is freed when bind returns.
    const int code = sqlite3_bind_text(m_statement, parameter(name), bytes.constData(), int(bytes.size()),
                                       SQLITE_TRANSIENT);
    if (code != SQLITE_OK)
        fail(code);
}

void EngineStatement::bind(const char* name, qint64 value)
{
    const int code = sqlite3_bind_int64(m_statement, parameter(name), value);
    if (code != SQLITE_OK)
        fail(code);
}

bool EngineStatement::next()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code != SQLITE_DONE)
        fail(code);
    return false;
}

qint64 EngineStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double EngineStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QByteArrayView EngineStatement::text(int column) const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // The length is taken after the text, so it counts UTF-8 bytes.
    return QByteArrayView(bytes, sqlite3_column_bytes(m_statement, column));
}

void EngineStatement::fail(int code) const
{
    // Only the low byte is compared, so an extended busy code such as 517 (517 & 0xff = 5) also
    // counts as busy, which DeferredWriter keeps for a retry.
    throw StoreError(QString::fromUtf8(sqlite3_errmsg(m_handle)),
                     (code & 0xff) == SQLITE_BUSY ? FailureKind::DatabaseBusy : FailureKind::Database);
}

} // namespace kestrova::store
