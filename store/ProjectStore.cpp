#include "store/ProjectStore.h"

#include "base/Logging.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "store/TitleSortKey.h"

namespace kestrova::store {

using namespace Qt::StringLiterals;

ProjectStore::ProjectStore(const QSqlDatabase& db)
    : m_db(db)
    , m_selectStored(prepare(db, sql::kSelectStoredProject))
    , m_insert(prepare(db, sql::kInsertProjectWithSortKey))
    , m_update(prepare(db, sql::kUpdateProject))
    , m_updateTitleSortKey(prepare(db, sql::kUpdateTitleSortKey))
    , m_sectionId(prepare(db, sql::kSelectSectionId))
    , m_subsectionId(prepare(db, sql::kSelectSubsectionId))
    , m_selectLink(prepare(db, sql::kSelectLink))
    , m_insertLink(prepare(db, sql::kInsertLink))
{
    exec(db, sql::kTempStoreMemory);
}

void ProjectStore::begin()
{
    if (m_inTransaction)
        return;
    exec(m_db, sql::kBeginWrite);
    m_inTransaction = true;
    QSqlQuery defer = exec(m_db, sql::kDeferSearchIndexing);
    m_indexedUpTo = defer.next() ? defer.value(sql::ValueColumn::Value).toLongLong() : 0;
}

void ProjectStore::indexDeferred()
{
    QSqlQuery index = prepare(m_db, sql::kIndexDeferredProjects);
    index.bindValue(u":last"_s, m_indexedUpTo);
    exec(index);
    exec(m_db, sql::kEndSearchDeferral);
}

void ProjectStore::commit()
{
    if (!m_inTransaction)
        return;
    indexDeferred();
    exec(m_db, sql::kCommit);
    m_inTransaction = false;
}

bool ProjectStore::commitAfterError() noexcept
{
    if (!m_inTransaction)
        return true;
    m_inTransaction = false;
    try {
        for (QSqlQuery* query : {&m_selectStored, &m_sectionId, &m_subsectionId, &m_selectLink})
            query->finish();
        indexDeferred();
        exec(m_db, sql::kCommit);
        return true;
    } catch (const StoreError& error) {
        // The engine rolled the transaction back itself (a full disk, an I/O error): nothing
        // of it can be kept. Make sure it is closed.
        qCWarning(log) << "the feed's writes before the error could not be kept:" << error.message();
        try {
            exec(m_db, sql::kRollback);
        } catch (const StoreError& rollback) {
            qCWarning(log) << "rollback after a failed commit:" << rollback.message();
        }
        try {
            exec(m_db, sql::kEndSearchDeferral);
        } catch (const StoreError& end) {
            qCWarning(log) << "the search index's deferral could not be ended:" << end.message();
        }
        return false;
    }
}

std::optional<StoredProject> ProjectStore::find(const QString& guid)
{
    using Column = sql::StoredProjectColumn;
    m_selectStored.bindValue(u":guid"_s, guid);
    exec(m_selectStored);
    std::optional<StoredProject> stored;
    if (m_selectStored.next()) {
        stored = StoredProject{m_selectStored.value(Column::Id).toLongLong(),
                               m_selectStored.value(Column::Title).toString(),
                               m_selectStored.value(Column::Link).toString(),
                               m_selectStored.value(Column::Description).toString(),
                               m_selectStored.value(Column::DateCreate).toString(),
                               m_selectStored.value(Column::Budget).toLongLong(),
                               m_selectStored.value(Column::Cy).toString(),
                               m_selectStored.value(Column::DescriptionEdited).toBool()};
    }
    m_selectStored.finish();
    return stored;
}

qint64 ProjectStore::insert(const ProjectValues& project)
{
    m_insert.bindValue(u":title"_s, boundText(project.title));
    m_insert.bindValue(u":link"_s, boundText(project.link));
    m_insert.bindValue(u":description"_s, boundText(project.description));
    m_insert.bindValue(u":guid"_s, boundText(project.guid));
    m_insert.bindValue(u":DateCreate"_s, project.dateCreate);
    m_insert.bindValue(u":Budget"_s, project.budget);
    m_insert.bindValue(u":Cy"_s, boundText(project.currency));
    m_insert.bindValue(u":TitleSortKey"_s, boundText(titleSortKey(project.title)));
    exec(m_insert);
    return m_insert.lastInsertId().toLongLong();
}

void ProjectStore::update(qint64 id, const ProjectValues& project)
{
    m_update.bindValue(u":DateCreate"_s, project.dateCreate);
    m_update.bindValue(u":title"_s, boundText(project.title));
    m_update.bindValue(u":link"_s, boundText(project.link));
    m_update.bindValue(u":description"_s, boundText(project.description));
    m_update.bindValue(u":Budget"_s, project.budget);
    m_update.bindValue(u":Cy"_s, boundText(project.currency));
    m_update.bindValue(u":guid"_s, project.guid);
    exec(m_update);
    storeTitleSortKey(id, project.title);
}

void ProjectStore::storeTitleSortKey(qint64 id, const QString& title)
{
    m_updateTitleSortKey.bindValue(u":TitleSortKey"_s, boundText(titleSortKey(title)));
    m_updateTitleSortKey.bindValue(u":id"_s, id);
    exec(m_updateTitleSortKey);
}

std::optional<qint64> ProjectStore::firstKey(QSqlQuery& lookup)
{
    exec(lookup);
    std::optional<qint64> id;
    if (lookup.next()) // of several rows, the first
        id = lookup.value(sql::KeyColumn::Id).toLongLong();
    lookup.finish();
    return id;
}

std::optional<qint64> ProjectStore::sectionId(const QString& section)
{
    m_sectionId.bindValue(u":name"_s, section);
    return firstKey(m_sectionId);
}

std::optional<qint64> ProjectStore::subsectionId(const QString& section, const QString& subsection)
{
    m_subsectionId.bindValue(u":name"_s, section);
    m_subsectionId.bindValue(u":name2"_s, subsection);
    return firstKey(m_subsectionId);
}

bool ProjectStore::isLinked(qint64 project, qint64 category)
{
    m_selectLink.bindValue(u":project"_s, project);
    m_selectLink.bindValue(u":category"_s, category);
    exec(m_selectLink);
    const bool linked = m_selectLink.next();
    m_selectLink.finish();
    return linked;
}

void ProjectStore::link(qint64 project, qint64 category)
{
    m_insertLink.bindValue(u":project"_s, project);
    m_insertLink.bindValue(u":category"_s, category);
    exec(m_insertLink);
}

} // namespace kestrova::store
