#include "store/Schema.h"

#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <QSqlError>

#include <initializer_list>

namespace kestrova::store {

namespace {

QString squeezed(QString text)
{
    text.remove(u' ');
    return text.toLower();
}

/// Runs `statements` in one transaction: all or nothing.
void execAll(const QSqlDatabase& db, std::initializer_list<const QString*> statements)
{
    QSqlDatabase connection = db;
    if (!connection.transaction())
        throw StoreError(connection.lastError().text());
    try {
        for (const QString* statement : statements)
            exec(db, *statement);
        if (!connection.commit())
            throw StoreError(connection.lastError().text());
    } catch (...) {
        connection.rollback();
        throw;
    }
}

QStringList projectsColumns(const QSqlDatabase& db)
{
    QStringList names;
    QSqlQuery query = exec(db, sql::kProjectsColumns);
    while (query.next())
        names << query.value(0).toString();
    return names;
}

/// Columns that files of earlier versions lack, added with their defaults so that every
/// statement keeps its meaning.
void addMissingColumns(const QSqlDatabase& db)
{
    const QStringList columns = projectsColumns(db);
    if (!columns.contains(sql::kDescriptionEditedColumn, Qt::CaseInsensitive))
        execAll(db, {&sql::kAddDescriptionEdited, &sql::kProjectTextsNotNull});
    // What the file held before counts as seen; only what runs store from now on is new.
    if (!columns.contains(sql::kUnreadColumn, Qt::CaseInsensitive))
        execAll(db, {&sql::kAddUnread, &sql::kMarkStoredProjectsRead});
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
    execAll(db, {&sql::kCreateProjectsWide, &sql::kCopyIntoProjectsWide, &sql::kDropProjects,
                 &sql::kRenameProjectsWide, &sql::kCreateProjectsGuidIndex, &sql::kCreateProjectsDateIndex});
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
    addMissingColumns(db);
    ensureGuidWidth(db);
    exec(db, sql::kCreateProjectsUnreadIndex); // also after a rebuild, which drops the indexes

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
