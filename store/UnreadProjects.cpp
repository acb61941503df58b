#include "store/UnreadProjects.h"

#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <QSqlError>

namespace kestrova::store {

using namespace Qt::StringLiterals;

void setProjectUnread(const QSqlDatabase& db, qint64 id, bool unread)
{
    QSqlQuery update = prepare(db, sql::kSetProjectUnread);
    update.bindValue(u":unread"_s, unread ? 1 : 0);
    update.bindValue(u":id"_s, id);
    exec(update);
}

QList<qint64> markProjectsRead(const QSqlDatabase& db, qint64 lastId)
{
    QList<qint64> marked;
    QSqlQuery unread = prepare(db, sql::kSelectUnreadUpTo);
    unread.bindValue(u":lastId"_s, lastId);
    exec(unread);
    while (unread.next())
        marked.append(unread.value(sql::ValueColumn::Value).toLongLong());
    unread.finish();
    QSqlQuery update = prepare(db, sql::kMarkProjectsRead);
    update.bindValue(u":lastId"_s, lastId);
    exec(update);
    return marked;
}

void markProjectsUnread(const QSqlDatabase& db, const QList<qint64>& ids)
{
    QSqlDatabase writer = db;
    const bool grouped = writer.transaction(); // one write for hundreds of rows
    try {
        for (const qint64 id : ids)
            setProjectUnread(db, id, true);
    } catch (...) {
        if (grouped)
            writer.rollback();
        throw;
    }
    if (grouped && !writer.commit())
        throw StoreError(writer.lastError().text());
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
