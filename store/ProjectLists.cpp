#include "store/ProjectLists.h"

#include "store/Query.h"
#include "store/Sql.h"

namespace kestrova::store {

using namespace Qt::StringLiterals;

namespace {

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

} // namespace

QString spanBoundary(const QDateTime& now)
{
    return now.addDays(-2).toString(sql::kDateTimeFormat);
}

std::vector<qint64> readProjectIds(const QSqlDatabase& db, ProjectSpan span, const QString& boundary,
                                   ProjectOrder order, bool ascending)
{
    const QString& select =
        span == ProjectSpan::Recent ? sql::kSelectRecentProjectIds : sql::kSelectArchivedProjectIds;
    QSqlQuery query = prepare(db, select + orderBy(order, ascending));
    query.bindValue(u":since"_s, boundary);
    exec(query);
    std::vector<qint64> ids = readKeys(query);
    ids.shrink_to_fit();
    return ids;
}

int countUnreadProjects(const QSqlDatabase& db, ProjectSpan span, const QString& boundary)
{
    QSqlQuery query =
        prepare(db, span == ProjectSpan::Recent ? sql::kCountUnreadRecent : sql::kCountUnreadArchived);
    query.bindValue(u":since"_s, boundary);
    exec(query);
    return query.next() ? query.value(sql::ValueColumn::Value).toInt() : 0;
}

std::vector<ProjectRow> readProjectRows(const QSqlDatabase& db, const std::vector<qint64>& ids)
{
    std::vector<ProjectRow> rows;
    rows.reserve(ids.size());
    QSqlQuery query = prepare(db, sql::kSelectProjectRow);
    for (const qint64 id : ids) {
        query.bindValue(u":id"_s, id);
        exec(query);
        ProjectRow& row = rows.emplace_back();
        row.id = id;
        if (query.next()) {
            row.dateCreate = query.value(sql::ProjectRowColumn::DateCreate).toString();
            row.title = query.value(sql::ProjectRowColumn::Title).toString();
            row.guid = query.value(sql::ProjectRowColumn::Guid).toString();
            row.budget = query.value(sql::ProjectRowColumn::Budget).toString();
            row.link = query.value(sql::ProjectRowColumn::Link).toString();
            row.unread = query.value(sql::ProjectRowColumn::Unread).toBool();
        }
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
