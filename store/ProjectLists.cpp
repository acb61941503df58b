/*
 * Builds the project lists. The span picks a key query, an ordering clause is appended to it, and
 * hidden keys may be filtered out afterwards. Unread counts are worked out per span, and the rows
 * for a list of keys are read one key at a time. Every call takes the same `boundary` text, made
 * once by spanBoundary, so the lists and their counts split at the same moment.
 */
#include "store/ProjectLists.h"

#include "store/DirectKeys.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <algorithm>

namespace kestrova::store {

using namespace Qt::StringLiterals;

namespace {

// Date is handled both as its own case and as the fallback, so any value that reaches the end
// sorts by date.
const QString& orderBy(ProjectOrder order, bool ascending)
{
    switch (order) {
    case ProjectOrder::Title:
        return ascending ? sql::kOrderByTitleAsc : sql::kOrderByTitleDesc;
    case ProjectOrder::Budget:
        return ascending ? sql::kOrderByBudgetAsc : sql::kOrderByBudgetDesc;
    case ProjectOrder::Date:
        break;
    }
    return ascending ? sql::kOrderByDateAsc : sql::kOrderByDateDesc;
}

// Recent is the fallback here, so any value other than Favourites or Archive reads the recent
// keys.
const QString& selectIds(ProjectSpan span)
{
    switch (span) {
    case ProjectSpan::Favourites:
        return sql::kSelectFavouriteProjectIds;
    case ProjectSpan::Archive:
        return sql::kSelectArchivedProjectIds;
    case ProjectSpan::Recent:
        break;
    }
    return sql::kSelectRecentProjectIds;
}

/// The keys that `select` (one column, one parameter :since) gives.
std::vector<qint64> readListKeys(const QSqlDatabase& db, const QString& select, const QString& since)
{
    return readKeysDirectly(db, select, ":since", since);
}

} // namespace

QString spanBoundary(const QDateTime& now)
{
    // The split lies two days before the opening, written in the stored format: a list opened at
    // 14:00 splits at 14:00 two days earlier.
    return now.addDays(-2).toString(sql::kDateTimeFormat);
}

std::vector<qint64> readProjectIds(const QSqlDatabase& db, ProjectSpan span, const QString& boundary,
                                   ProjectOrder order, bool ascending, bool withHidden)
{
    // The statement is the span's select text followed directly by the order clause, so each
    // select must end where an ORDER BY can follow.
    std::vector<qint64> ids = readListKeys(db, selectIds(span) + orderBy(order, ascending), boundary);
    // Favourites keep hidden projects. For the other spans, the hidden keys are read with the same
    // boundary and sorted, so each listed key is looked up by binary search; erase_if keeps the
    // order the query gave.
    if (!withHidden && span != ProjectSpan::Favourites) {
        std::vector<qint64> hidden = readListKeys(db, sql::kSelectHiddenProjectIds, boundary);
        std::sort(hidden.begin(), hidden.end());
        if (!hidden.empty())
            std::erase_if(
                ids, [&hidden](qint64 id) { return std::binary_search(hidden.cbegin(), hidden.cend(), id); });
    }
    // Shrinking after erasure frees the room that the removed keys took.
    ids.shrink_to_fit();
    return ids;
}

int countUnreadProjects(const QSqlDatabase& db, ProjectSpan span, const QString& boundary)
{
    // Each count runs one prepared statement bound to the boundary; a statement that gives no row
    // counts as 0.
    const auto count = [&db, &boundary](const QString& statement) {
        QSqlQuery query = prepare(db, statement);
        query.bindValue(u":since"_s, boundary);
        exec(query);
        return query.next() ? query.value(sql::ValueColumn::Value).toInt() : 0;
    };
    if (span == ProjectSpan::Favourites)
        return count(sql::kCountUnreadFavourites);
    // The recent list and the archive count all their unread projects and subtract the hidden
    // unread ones: 12 unread with 3 of them hidden gives 9.
    const bool recent = span == ProjectSpan::Recent;
    return count(recent ? sql::kCountUnreadRecent : sql::kCountUnreadArchived) -
           count(recent ? sql::kCountHiddenUnreadRecent : sql::kCountHiddenUnreadArchived);
}

std::vector<ProjectRow> readProjectRows(const QSqlDatabase& db, const std::vector<qint64>& ids)
{
    std::vector<ProjectRow> rows;
    rows.reserve(ids.size());
    // One prepared statement serves every key; it is bound, executed and finished once per key.
    QSqlQuery query = prepare(db, sql::kSelectProjectRow);
    for (const qint64 id : ids) {
        query.bindValue(u":id"_s, id);
        exec(query);
        // The row is added before the lookup is checked, so a key without a project still gives a
        // row holding only its key, and rows stay aligned with `ids` by index.
        ProjectRow& row = rows.emplace_back();
        row.id = id;
        if (query.next()) {
            row.dateCreate = query.value(sql::ProjectRowColumn::DateCreate).toString();
            row.title = query.value(sql::ProjectRowColumn::Title).toString();
            row.guid = query.value(sql::ProjectRowColumn::Guid).toString();
            row.budget = query.value(sql::ProjectRowColumn::Budget).toString();
            row.link = query.value(sql::ProjectRowColumn::Link).toString();
            row.unread = query.value(sql::ProjectRowColumn::Unread).toBool();
            row.favourite = query.value(sql::ProjectRowColumn::Favourite).toBool();
            row.answeredAt = query.value(sql::ProjectRowColumn::AnsweredAt).toString();
            row.hidden = query.value(sql::ProjectRowColumn::Hidden).toBool();
        }
        // Finishing here lets the next key be bound and executed on a released statement.
        query.finish();
    }
    return rows;
}

std::vector<qint64> readProjectIdsOfGuid(const QSqlDatabase& db, const QString& guid)
{
    QSqlQuery query = prepare(db, sql::kSelectProjectByGuid);
    query.bindValue(u":guid"_s, guid);
    exec(query);
    return readKeys(query);
}

} // namespace kestrova::store
