#include "store/Schema.h"

#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <QSqlError>

namespace kestrova::store {

namespace {

QString squeezed(QString text)
{
    text.remove(u' ');
    return text.toLower();
}

/// Rebuilds projects with the guid check when its definition lacks it; the rows keep their
/// values and keys. All or nothing.
void ensureGuidWidth(const QSqlDatabase& db)
{
    QSqlQuery definition = exec(db, sql::kProjectsDefinition);
    if (!definition.next())
        throw StoreError(QStringLiteral("no such table: projects"));
    if (squeezed(definition.value(0).toString()).contains(squeezed(sql::kGuidWidthCheck)))
        return;
    definition.finish();

    QSqlDatabase connection = db;
    if (!connection.transaction())
        throw StoreError(connection.lastError().text());
    try {
        for (const QString* statement : {&sql::kCreateProjectsWide, &sql::kCopyIntoProjectsWide, &sql::kDropProjects,
                                         &sql::kRenameProjectsWide, &sql::kCreateProjectsGuidIndex,
                                         &sql::kCreateProjectsDateIndex})
            exec(db, *statement);
        if (!connection.commit())
            throw StoreError(connection.lastError().text());
    } catch (...) {
        connection.rollback();
        throw;
    }
}

} // namespace

QStringList tableNames(const QSqlDatabase& db)
{
    QStringList names;
    QSqlQuery query = exec(db, sql::kTableNames);
    while (query.next())
        names << query.value(0).toString();
    return names;
}

QString upgradeSchema(const QSqlDatabase& db)
{
    ensureGuidWidth(db);

    QString version;
    if (tableNames(db).contains(QStringLiteral("info"), Qt::CaseInsensitive)) {
        QSqlQuery query = exec(db, sql::kSelectDbVersion);
        if (query.next() && !query.value(0).isNull())
            version = query.value(0).toString();
    } else {
        version = QStringLiteral("1.1");
    }

    if (version == QStringLiteral("1.1")) {
        exec(db, sql::kCreateInfo);
        exec(db, sql::kInsertDbVersion);
        version = kSchemaVersion;
    }
    return version;
}

} // namespace kestrova::store
