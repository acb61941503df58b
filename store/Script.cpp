/*
 * Builds the database under a ".new" name next to `path`, registers the search tokenizer on it,
 * runs the script inside one BEGIN IMMEDIATE…COMMIT, and renames the file into place only once
 * that succeeds. Any failure closes the connection, deletes the partial file and throws
 * StoreError.
 */
#include "store/Script.h"

#include "store/SearchTokenizer.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace kestrova::store {

using namespace Qt::StringLiterals;

bool createDatabase(const QString& path, const QString& script)
{
    if (QFileInfo::exists(path))
        return false;
    const QString partial = path + QStringLiteral(".new");
    // A partial file left by an earlier attempt is removed first, so the script always runs on an
    // empty database.
    QFile::remove(partial);

    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(partial);
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* error = nullptr;
    if (rc == SQLITE_OK) {
        try {
            registerSearchTokenizer(db); // the script makes the search index
        } catch (const StoreError&) {
            sqlite3_close(db);
            QFile::remove(partial);
            throw;
        }
    }
    // One transaction: the file is synced once, not after every statement of the script.
    const QString whole = sql::kBeginWrite + u";\n"_s + script + u"\n;"_s + sql::kCommit;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, whole.toUtf8().constData(), nullptr, nullptr, &error);
    // The exec's own message comes first; without one the connection's message is used, which also
    // reports a failed open.
    const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        QFile::remove(partial);
        throw StoreError(message);
    }
    // Appears under its name only when complete.
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw StoreError(QStringLiteral("Unable to write to %1").arg(path));
    }
    return true;
}

} // namespace kestrova::store
