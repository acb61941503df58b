#include "store/Subscriptions.h"

#include "store/Query.h"
#include "store/Sql.h"

namespace kestrova::store {

namespace {

using namespace Qt::StringLiterals;

QList<Category> readCategories(QSqlQuery& query)
{
    QList<Category> categories;
    while (query.next())
        categories.append({query.value(sql::CategoryColumn::Number).toInt(),
                           query.value(sql::CategoryColumn::Name).toString()});
    return categories;
}

} // namespace

QList<Category> readSections(const QSqlDatabase& db)
{
    QSqlQuery query = exec(db, sql::kSelectSections);
    return readCategories(query);
}

QList<Category> readSubsections(const QSqlDatabase& db, qint32 cat)
{
    QSqlQuery query = prepare(db, sql::kSelectSubsections);
    query.bindValue(u":cat"_s, cat);
    exec(query);
    return readCategories(query);
}

bool hasSubscriptions(const QSqlDatabase& db)
{
    QSqlQuery query = exec(db, sql::kSelectAnySubscription);
    return query.next() && query.value(sql::ValueColumn::Value).toBool();
}

QList<Subscription> readSubscriptions(const QSqlDatabase& db)
{
    QSqlQuery query = exec(db, sql::kSelectSubscriptionTable);
    QList<Subscription> subscriptions;
    while (query.next())
        subscriptions.append({query.value(sql::SubscriptionColumn::Id).toLongLong(),
                              query.value(sql::SubscriptionColumn::Cat).toInt(),
                              query.value(sql::SubscriptionColumn::Subcat).toInt(),
                              query.value(sql::SubscriptionColumn::Name).toString()});
    return subscriptions;
}

std::optional<qint64> addSubscription(const QSqlDatabase& db, qint32 cat, qint32 subcat, const QString& name)
{
    // The two numbers decide: a whole section and some of its subsections may stand side by side.
    QSqlQuery existing = prepare(db, sql::kSelectSubscription);
    existing.bindValue(u":subcat"_s, subcat);
    existing.bindValue(u":cat"_s, cat);
    exec(existing);
    if (existing.next())
        return std::nullopt;
    existing.finish();
    QSqlQuery insert = prepare(db, sql::kInsertSubscription);
    insert.bindValue(u":subcat"_s, subcat);
    insert.bindValue(u":cat"_s, cat);
    insert.bindValue(u":name"_s, boundText(name));
    exec(insert);
    return insert.lastInsertId().toLongLong();
}

void removeSubscription(const QSqlDatabase& db, qint64 id)
{
    QSqlQuery remove = prepare(db, sql::kDeleteSubscription);
    remove.bindValue(u":id"_s, id);
    exec(remove);
}

} // namespace kestrova::store
