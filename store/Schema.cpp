#include "store/Schema.h"

#include "base/Logging.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "store/TitleSortKey.h"

#include <QDeadlineTimer>
#include <QSqlError>

#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

namespace kestrova::store {

namespace {

using namespace Qt::StringLiterals;

/// SQLite's primary result code for a database that another connection holds (SQLITE_BUSY).
constexpr int kBusyCode = 5;

/// The steps reported so far, so that each is reported once.
class Progress
{
public:
    explicit Progress(const UpgradeHooks& hooks)
        : m_hooks(hooks)
    {}
    void report(UpgradeStep step)
    {
        const unsigned bit = 1u << unsigned(step);
        if (m_hooks.step && (m_reported & bit) == 0)
            m_hooks.step(step);
        m_reported |= bit;
    }
    /// Rows done of the current step: told at its ends and at each kRowsStride-th row.
    void rows(qint64 done, qint64 total)
    {
        if (m_hooks.rows && (done == 0 || done == total || done % kRowsStride == 0))
            m_hooks.rows(done, total);
    }

private:
    static constexpr qint64 kRowsStride = 2000;
    const UpgradeHooks& m_hooks;
    unsigned m_reported = 0;
};

QString squeezed(QString text)
{
    text.remove(u' ');
    return text.toLower();
}

void execAll(const QSqlDatabase& db, std::initializer_list<const QString*> statements)
{
    for (const QString* statement : statements)
        exec(db, *statement);
}

/// The single number a statement answers; -1 when it answers no row.
qint64 number(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query = exec(db, statement);
    return query.next() ? query.value(sql::ValueColumn::Value).toLongLong() : -1;
}

QStringList projectsColumns(const QSqlDatabase& db)
{
    QStringList names;
    QSqlQuery query = exec(db, sql::kProjectsColumns);
    while (query.next())
        names << query.value(sql::ValueColumn::Value).toString();
    return names;
}

/// The columns that files of earlier versions lack.
QStringList missingColumns(const QSqlDatabase& db)
{
    const QStringList columns = projectsColumns(db);
    QStringList missing;
    for (const QString& name : {sql::kDescriptionEditedColumn, sql::kTitleSortKeyColumn, sql::kUnreadColumn,
                                sql::kFavouriteColumn, sql::kAnsweredAtColumn, sql::kHiddenColumn})
        if (!columns.contains(name, Qt::CaseInsensitive))
            missing << name;
    return missing;
}

/// Whether the projects' definition has the guid's width check. Throws when there is no table.
bool hasGuidWidth(const QSqlDatabase& db)
{
    QSqlQuery definition = exec(db, sql::kProjectsDefinition);
    if (!definition.next())
        throw StoreError(QStringLiteral("no such table: projects"));
    return squeezed(definition.value(sql::ValueColumn::Value).toString())
        .contains(squeezed(sql::kGuidWidthCheck));
}

/// Whether the search index and its triggers are there in their current shape: an older file's
/// (another tokenizer, a view for content, prefix indexes, triggers that index row by row) are
/// made anew.
bool hasCurrentSearchIndex(const QSqlDatabase& db)
{
    if (tableNames(db).contains(QStringLiteral("projects_search_text"), Qt::CaseInsensitive))
        return false;
    const std::map<QString, const QString*> current = {
        {u"projects_search"_s, &sql::kCreateSearchIndex},
        {u"projects_search_insert"_s, &sql::kCreateSearchInsertTrigger},
        {u"projects_search_delete"_s, &sql::kCreateSearchDeleteTrigger},
        {u"projects_search_update"_s, &sql::kCreateSearchUpdateTrigger}};
    QSqlQuery definitions = exec(db, sql::kSelectSearchDefinitions);
    std::size_t matching = 0;
    while (definitions.next()) {
        const auto part = current.find(definitions.value(sql::DefinitionColumn::Name).toString());
        if (part != current.end() &&
            squeezed(definitions.value(sql::DefinitionColumn::Sql).toString()) == squeezed(*part->second))
            ++matching;
    }
    return matching == current.size();
}

// Budget value both ways, title key, unread, hidden, favourite, and the market's dates with budgets.
constexpr int kListIndexes = 7;

/// Whether the titles' keys were made the way titleSortKey makes them now.
bool titleKeysMarked(const QSqlDatabase& db)
{
    return number(db, sql::kSelectUserVersion) >= sql::kTitleKeysVersion;
}

/// Whether anything that upgradeInTransaction does is to be done. Reads only.
bool needsUpgrade(const QSqlDatabase& db)
{
    const QStringList tables = tableNames(db);
    if (!missingColumns(db).isEmpty() ||
        !tables.contains(QStringLiteral("feed_health"), Qt::CaseInsensitive) ||
        !tables.contains(QStringLiteral("info"), Qt::CaseInsensitive) || !hasGuidWidth(db))
        return true;
    return !titleKeysMarked(db) || number(db, sql::kCountListIndexes) != kListIndexes ||
           number(db, sql::kAnyTitleWithoutSortKey) != 0 || !hasCurrentSearchIndex(db);
}

/// Columns that files of earlier versions lack, added with their defaults so that every
/// statement keeps its meaning.
void addMissingColumns(const QSqlDatabase& db, Progress& progress)
{
    const QStringList missing = missingColumns(db);
    if (!missing.isEmpty())
        progress.report(UpgradeStep::AddingColumns);
    if (missing.contains(sql::kDescriptionEditedColumn))
        execAll(db, {&sql::kAddDescriptionEdited, &sql::kProjectTextsNotNull});
    if (missing.contains(sql::kTitleSortKeyColumn))
        exec(db, sql::kAddTitleSortKey);
    // What the file held before counts as seen; only what runs store from now on is new.
    if (missing.contains(sql::kUnreadColumn))
        execAll(db, {&sql::kAddUnread, &sql::kMarkStoredProjectsRead});
    // The user's marks: nothing is a favourite, answered or hidden yet.
    if (missing.contains(sql::kFavouriteColumn))
        exec(db, sql::kAddFavourite);
    if (missing.contains(sql::kAnsweredAtColumn))
        exec(db, sql::kAddAnsweredAt);
    if (missing.contains(sql::kHiddenColumn))
        exec(db, sql::kAddHidden);
}

/// Rebuilds projects with the guid check when its definition lacks it; the rows keep their
/// values (a longer guid is cut to the width) and keys, and the table its key counter.
void ensureGuidWidth(const QSqlDatabase& db, Progress& progress)
{
    if (hasGuidWidth(db))
        return;
    progress.report(UpgradeStep::RebuildingProjects);
    if (const qint64 cut = number(db, sql::kCountLongGuids); cut > 0)
        qCInfo(log) << "upgrade: the guids of" << cut << "projects are cut to 255 characters";
    // Read before the old table goes, with it its counter.
    exec(db, sql::kCreateProjectsWide); // the counters' table exists from here on
    const qint64 sequence = number(db, sql::kSelectProjectsSequence);
    // The search index's view names projects, which would stop the rename: the index goes
    // (the table's triggers go with it) and is made anew from the rebuilt table.
    execAll(db, {&sql::kCopyIntoProjectsWide, &sql::kDropSearchIndex, &sql::kDropSearchText,
                 &sql::kDropProjects, &sql::kRenameProjectsWide, &sql::kCreateProjectsGuidIndex,
                 &sql::kCreateProjectsDateIndex, &sql::kCreateTitleSortKeyIndex,
                 &sql::kCreateBudgetValueIndex, &sql::kCreateBudgetValueDescIndex});
    if (sequence > 0) {
        for (const QString* statement : {&sql::kInsertProjectsSequence, &sql::kRaiseProjectsSequence}) {
            QSqlQuery keep = prepare(db, *statement);
            keep.bindValue(QStringLiteral(":seq"), sequence);
            exec(keep);
        }
    }
}

/// Makes sure of the indexes that the lists' orders read, and gives every title without a sort
/// key its key (those of older files, those that other tools wrote).
void ensureListOrders(const QSqlDatabase& db, Progress& progress)
{
    execAll(db, {&sql::kCreateBudgetValueIndex, &sql::kCreateBudgetValueDescIndex});
    // Keys made another way (numbers as plain text) are made anew.
    if (!titleKeysMarked(db))
        exec(db, sql::kClearTitleSortKeys);
    std::vector<std::pair<qint64, QString>> titles;
    QSqlQuery missing = exec(db, sql::kSelectTitlesWithoutSortKey);
    while (missing.next())
        titles.emplace_back(missing.value(sql::TitleColumn::Id).toLongLong(),
                            missing.value(sql::TitleColumn::Title).toString());
    missing.finish();
    if (!titles.empty()) {
        progress.report(UpgradeStep::SortingTitles);
        QSqlQuery update = prepare(db, sql::kUpdateTitleSortKey);
        const qint64 total = qint64(titles.size());
        qint64 done = 0;
        progress.rows(done, total);
        for (const auto& [id, title] : titles) {
            update.bindValue(QStringLiteral(":TitleSortKey"), boundText(titleSortKey(title)));
            update.bindValue(QStringLiteral(":id"), id);
            exec(update);
            progress.rows(++done, total);
        }
    }
    // Made after a first fill, which is quicker without it.
    exec(db, sql::kCreateTitleSortKeyIndex);
}

/// Makes the full-text index of titles and descriptions with its triggers, when the file lacks
/// one of them or has them in an older shape, and fills it from the projects.
void ensureSearchIndex(const QSqlDatabase& db, Progress& progress)
{
    if (hasCurrentSearchIndex(db))
        return;
    progress.report(UpgradeStep::IndexingSearch);
    // One statement fills the index: its rows are told at its start and at its end.
    const qint64 total = number(db, sql::kCountProjects);
    progress.rows(0, total);
    execAll(db, {&sql::kDropSearchInsertTrigger, &sql::kDropSearchDeleteTrigger,
                 &sql::kDropSearchUpdateTrigger, &sql::kDropSearchIndex, &sql::kDropSearchText,
                 &sql::kCreateSearchIndex, &sql::kCreateSearchInsertTrigger, &sql::kCreateSearchDeleteTrigger,
                 &sql::kCreateSearchUpdateTrigger, &sql::kRebuildSearchIndex});
    progress.rows(total, total);
}

/// Everything the upgrade does, in the write transaction: each step reads what the file has
/// first, since another process may have done it while this one waited.
void upgradeInTransaction(const QSqlDatabase& db, Progress& progress)
{
    addMissingColumns(db, progress);
    addFeedHealth(db);
    ensureGuidWidth(db, progress);
    ensureListOrders(db, progress);
    ensureSearchIndex(db, progress);
    // Also after a rebuild, which drops the indexes.
    execAll(db, {&sql::kCreateProjectsUnreadIndex, &sql::kCreateProjectsHiddenIndex,
                 &sql::kCreateProjectsFavouriteIndex, &sql::kCreateDateBudgetIndex});
    // A database without table info is of version 1.1.
    if (!tableNames(db).contains(QStringLiteral("info"), Qt::CaseInsensitive))
        execAll(db, {&sql::kCreateInfo, &sql::kInsertDbVersion});
    if (!titleKeysMarked(db))
        exec(db, sql::kSetTitleKeysVersion);
}

/// Starts the upgrade's write transaction, waiting up to `wait` while another connection holds
/// the write lock. Throws StoreError (FailureKind::DatabaseBusy when the wait ran out).
void beginUpgrade(const QSqlDatabase& db, Progress& progress, std::chrono::milliseconds wait)
{
    const QDeadlineTimer deadline(wait);
    exec(db, sql::kUpgradeBusyTimeout);
    QSqlError error;
    for (;;) {
        QSqlQuery begin(db);
        if (begin.exec(sql::kBeginUpgrade)) {
            error = QSqlError();
            break;
        }
        error = begin.lastError();
        if ((error.nativeErrorCode().toInt() & 0xff) != kBusyCode)
            break;
        progress.report(UpgradeStep::Waiting);
        if (deadline.hasExpired())
            break;
    }
    exec(db, sql::kBusyTimeout);
    if (!error.isValid())
        return;
    if ((error.nativeErrorCode().toInt() & 0xff) == kBusyCode)
        throw StoreError(u"Другой процесс не освободил базу данных за %1 с; её обновление не выполнено"_s.arg(
                             QString::number(wait.count() / 1000.0)),
                         FailureKind::DatabaseBusy);
    throw StoreError(error.databaseText().isEmpty() ? error.text() : error.databaseText());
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

QString upgradeStepText(UpgradeStep step)
{
    switch (step) {
    case UpgradeStep::Waiting:
        return u"Ожидание другого процесса, который занял базу данных"_s;
    case UpgradeStep::AddingColumns:
        return u"Добавление новых полей"_s;
    case UpgradeStep::RebuildingProjects:
        return u"Перестройка таблицы проектов"_s;
    case UpgradeStep::SortingTitles:
        return u"Подготовка сортировки по названиям"_s;
    case UpgradeStep::IndexingSearch:
        return u"Построение поискового указателя"_s;
    }
    return {};
}

bool upgradeNeeded(const QSqlDatabase& db)
{
    return needsUpgrade(db);
}

QString upgradeSchema(const QSqlDatabase& db, const UpgradeProgress& hook, std::chrono::milliseconds wait)
{
    return upgradeSchema(db, UpgradeHooks{hook, {}}, wait);
}

QString upgradeSchema(const QSqlDatabase& db, const UpgradeHooks& hooks, std::chrono::milliseconds wait)
{
    Progress progress(hooks);
    if (needsUpgrade(db)) {
        beginUpgrade(db, progress, wait);
        try {
            upgradeInTransaction(db, progress);
            exec(db, sql::kCommitUpgrade);
        } catch (...) {
            QSqlQuery(db).exec(sql::kRollbackUpgrade);
            throw;
        }
    }

    QSqlQuery query = exec(db, sql::kSelectDbVersion);
    return query.next() && !query.value(sql::ValueColumn::Value).isNull()
               ? query.value(sql::ValueColumn::Value).toString()
               : QString();
}

} // namespace kestrova::store
