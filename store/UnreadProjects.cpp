#include "store/UnreadProjects.h"

#include "store/Query.h"
#include "store/Sql.h"

namespace kestrova::store {

using namespace Qt::StringLiterals;

void setProjectUnread(const QSqlDatabase& db, qint64 id, bool unread)
{
    QSqlQuery update = prepare(db, sql::kSetProjectUnread);
    update.bindValue(u":unread"_s, unread ? 1 : 0);
    update.bindValue(u":id"_s, id);
    exec(update);
}

void markProjectsRead(const QSqlDatabase& db, qint64 lastId)
{
    QSqlQuery update = prepare(db, sql::kMarkProjectsRead);
    update.bindValue(u":lastId"_s, lastId);
    exec(update);
}

QList<ProjectHeadline> readProjectHeadlines(const QSqlDatabase& db, const QList<qint64>& ids)
{
    QList<ProjectHeadline> headlines;
    QSqlQuery query = prepare(db, sql::kSelectProjectHeadline);
    for (const qint64 id : ids) {
        query.bindValue(u":id"_s, id);
        exec(query);
        if (query.next())
            headlines.append({id, query.value(sql::ProjectHeadlineColumn::Title).toString(),
                              query.value(sql::ProjectHeadlineColumn::Budget).toString()});
        query.finish();
    }
    return headlines;
}

} // namespace kestrova::store
