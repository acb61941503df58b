/*
 * Writes an update run's projects and category links through statements that the constructor
 * prepares once and that are reused with new values for each item. Each lookup is finished after
 * it is read, so it can run again with the next values. begin opens a write transaction, starts
 * deferring search indexing and remembers the key above which projects are not indexed yet. commit
 * indexes those projects, ends the deferral and commits. commitAfterError takes the same path
 * after a failed statement, and if that commit fails it rolls back and ends the deferral directly.
 * The shared m_inTransaction flag makes a repeated begin, or a commit with nothing open, do
 * nothing.
 */
#include "store/ProjectStore.h"

#include "base/Logging.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "store/TitleSortKey.h"

namespace kestrova::store {

using namespace Qt::StringLiterals;

namespace {

/// `db` set up for a run's writes, before any statement is prepared on it.
QSqlDatabase setUpForRun(const QSqlDatabase& db)
{
    exec(db, sql::kTempStoreMemory);
    return db;
}

} // namespace

// m_db is the first member declared, so setUpForRun runs before any of the prepare calls below;
// moving it later in the class would prepare statements before the temp-store setting is made.
ProjectStore::ProjectStore(const QSqlDatabase& db)
    : m_db(setUpForRun(db))
    , m_selectStored(prepare(db, sql::kSelectStoredProject))
    , m_insert(prepare(db, sql::kInsertProjectWithSortKey))
    , m_update(prepare(db, sql::kUpdateProject))
    , m_updateTitleSortKey(prepare(db, sql::kUpdateTitleSortKey))
    , m_sectionId(prepare(db, sql::kSelectSectionId))
    , m_subsectionId(prepare(db, sql::kSelectSubsectionId))
    , m_selectLink(prepare(db, sql::kSelectLink))
    , m_insertLink(prepare(db, sql::kInsertLink))
    , m_begin(prepare(db, sql::kBeginWrite))
    , m_commit(prepare(db, sql::kCommit))
    , m_deferIndexing(prepare(db, sql::kDeferSearchIndexing))
    , m_indexDeferred(prepare(db, sql::kIndexDeferredProjects))
    , m_endDeferral(prepare(db, sql::kEndSearchDeferral))
{}

void ProjectStore::begin()
{
    // A nested begin does nothing, so a caller can call it before each write without counting.
    if (m_inTransaction)
        return;
    exec(m_begin);
    // The flag is set as soon as BEGIN succeeds, so if the deferral statement throws,
    // commitAfterError still closes the transaction.
    m_inTransaction = true;
    exec(m_deferIndexing);
    // With no row, 0 is kept, so indexDeferred then indexes every project whose key is above 0.
    m_indexedUpTo = m_deferIndexing.next() ? m_deferIndexing.value(sql::ValueColumn::Value).toLongLong() : 0;
    m_deferIndexing.finish();
}

void ProjectStore::indexDeferred()
{
    // One statement indexes every project whose key is above the one remembered by begin.
    m_indexDeferred.bindValue(u":last"_s, m_indexedUpTo);
    exec(m_indexDeferred);
    exec(m_endDeferral);
    m_endDeferral.finish();
}

void ProjectStore::commit()
{
    if (!m_inTransaction)
        return;
    // Indexing runs before COMMIT, inside the same transaction, so the projects and their index
    // entries are committed together.
    indexDeferred();
    exec(m_commit);
    m_inTransaction = false;
}

bool ProjectStore::commitAfterError() noexcept
{
    if (!m_inTransaction)
        return true;
    // The flag is cleared before anything can fail, so a second call returns true at once,
    // whatever this one ends with.
    m_inTransaction = false;
    try {
        // These lookups may have been left mid-read by the failed step; they are finished so that
        // no statement is left mid-read when the commit runs.
        for (QSqlQuery* query :
             {&m_selectStored, &m_sectionId, &m_subsectionId, &m_selectLink, &m_deferIndexing})
            query->finish();
        indexDeferred();
        exec(m_commit);
        return true;
    } catch (const StoreError& error) {
        // The engine rolled the transaction back itself (a full disk, an I/O error): nothing
        // of it can be kept. Make sure it is closed.
        qCWarning(log) << "the feed's writes before the error could not be kept:" << error.message();
        // Each cleanup statement has its own try, so a failed rollback is only logged and the
        // deferral is still ended; the result is false either way.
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
    // When no row matches the guid, the result stays nullopt.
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
    // The key that the engine gave the row that was just inserted.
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
    // The guid only selects the row to change, so it is bound as it is, without boundText.
    m_update.bindValue(u":guid"_s, project.guid);
    exec(m_update);
    // The sort key is written by key in a separate statement, so `id` must be the key of the row
    // with project.guid.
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
    // Finished even when no row was read, so the next call can bind new values and run it again.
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
    // Any returned row means the link exists; its values are not read.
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
