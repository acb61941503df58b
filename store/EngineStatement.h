#pragma once

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrova::store {

/// A statement run by SQLite's own calls on the connection under `db`, for scans of many rows:
/// each value read through Qt SQL becomes a QVariant, which costs more than the scan itself.
/// Throws StoreError when the driver is not SQLite's or the engine refuses the statement.
class EngineStatement
{
public:
    EngineStatement(const QSqlDatabase& db, const QString& sql);
    ~EngineStatement();
    EngineStatement(const EngineStatement&) = delete;
    EngineStatement& operator=(const EngineStatement&) = delete;

    void bind(const char* name, const QString& text);
    void bind(const char* name, qint64 value);

    /// Steps to the next row; false at the end. Throws StoreError.
    bool next();

    qint64 integer(int column) const;
    double real(int column) const;
    /// The column's text as the engine holds it (UTF-8), valid until the next step.
    QByteArrayView text(int column) const;

private:
    int parameter(const char* name) const;
    [[noreturn]] void fail(int code) const;

    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace kestrova::store
