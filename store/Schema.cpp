#include "store/Schema.h"

#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "store/TitleSortKey.h"

#include <QSqlError>

#include <initializer_list>
#include <utility>
#include <vector>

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
        names << query.value(sql::ValueColumn::Value).toString();
    return names;
}

/// Columns that files of earlier versions lack, added with their defaults so that every
/// statement keeps its meaning.
void addMissingColumns(const QSqlDatabase& db)
{
    const QStringList columns = projectsColumns(db);
    if (!columns.contains(sql::kDescriptionEditedColumn, Qt::CaseInsensitive))
        execAll(db, {&sql::kAddDescriptionEdited, &sql::kProjectTextsNotNull});
    if (!columns.contains(sql::kTitleSortKeyColumn, Qt::CaseInsensitive))
        exec(db, sql::kAddTitleSortKey);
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
    if (squeezed(definition.value(sql::ValueColumn::Value).toString())
            .contains(squeezed(sql::kGuidWidthCheck)))
        return;
    definition.finish();
    // The search index's view names projects, which would stop the rename: the index goes
    // (the table's triggers go with it) and is made anew from the rebuilt table.
    execAll(db, {&sql::kCreateProjectsWide, &sql::kCopyIntoProjectsWide, &sql::kDropSearchIndex,
                 &sql::kDropSearchText, &sql::kDropProjects, &sql::kRenameProjectsWide,
                 &sql::kCreateProjectsGuidIndex, &sql::kCreateProjectsDateIndex,
                 &sql::kCreateTitleSortKeyIndex, &sql::kCreateBudgetValueIndex});
}

/// Makes sure of the indexes that the lists' orders read, and gives every title without a sort
/// key its key (those of older files, those that other tools wrote), all of them or none.
void ensureListOrders(const QSqlDatabase& db)
{
    exec(db, sql::kCreateBudgetValueIndex);
    std::vector<std::pair<qint64, QString>> titles;
    QSqlQuery missing = exec(db, sql::kSelectTitlesWithoutSortKey);
    while (missing.next())
        titles.emplace_back(missing.value(sql::TitleColumn::Id).toLongLong(),
                            missing.value(sql::TitleColumn::Title).toString());
    missing.finish();
    if (titles.empty()) {
        exec(db, sql::kCreateTitleSortKeyIndex);
        return;
    }

    QSqlDatabase connection = db;
    if (!connection.transaction())
        throw StoreError(connection.lastError().text());
    try {
        QSqlQuery update = prepare(db, sql::kUpdateTitleSortKey);
        for (const auto& [id, title] : titles) {
            update.bindValue(QStringLiteral(":TitleSortKey"), boundText(titleSortKey(title)));
            update.bindValue(QStringLiteral(":id"), id);
            exec(update);
        }
        // Made after a first fill, which is quicker without it.
        exec(db, sql::kCreateTitleSortKeyIndex);
        if (!connection.commit())
            throw StoreError(connection.lastError().text());
    } catch (...) {
        connection.rollback();
        throw;
    }
}

/// Makes the full-text index of titles and descriptions, with its view and its triggers, when
/// the file lacks one of them, and fills it from the projects. All or nothing.
void ensureSearchIndex(const QSqlDatabase& db)
{
    constexpr int kParts = 5; // the view, the index and its three triggers
    QSqlQuery parts = exec(db, sql::kCountSearchParts);
    if (parts.next() && parts.value(sql::ValueColumn::Value).toInt() == kParts)
        return;
    parts.finish();
    execAll(db,
            {&sql::kDropSearchInsertTrigger, &sql::kDropSearchDeleteTrigger, &sql::kDropSearchUpdateTrigger,
             &sql::kDropSearchIndex, &sql::kDropSearchText, &sql::kCreateSearchText, &sql::kCreateSearchIndex,
             &sql::kCreateSearchInsertTrigger, &sql::kCreateSearchDeleteTrigger,
             &sql::kCreateSearchUpdateTrigger, &sql::kRebuildSearchIndex});
}

} // namespace

QStringList tableNames(const QSqlDatabase& db)
{
    QStringList names;
    QSqlQuery query = exec(db, sql::kTableNames);
    while (query.next())
        names << query.value(sql::ValueColumn::Value).toString();
    return names;
}

void addFeedHealth(const QSqlDatabase& db)
{
    exec(db, sql::kCreateFeedHealth);
}

QString upgradeSchema(const QSqlDatabase& db)
{
    addMissingColumns(db);
    addFeedHealth(db);
    ensureGuidWidth(db);
    ensureListOrders(db);
    ensureSearchIndex(db);
    exec(db, sql::kCreateProjectsUnreadIndex); // also after a rebuild, which drops the indexes

    QString version;
    if (tableNames(db).contains(QStringLiteral("info"), Qt::CaseInsensitive)) {
        QSqlQuery query = exec(db, sql::kSelectDbVersion);
        if (query.next() && !query.value(sql::ValueColumn::Value).isNull())
            version = query.value(sql::ValueColumn::Value).toString();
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
