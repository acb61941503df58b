#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kestrova::store {

/// A section of the exchange (subcat 0) or one of its subsections, by its number.
struct Category
{
    qint32 number = 0; ///< cat of a section, subcat of a subsection
    QString name;
};

/// One row of setCat, a subscription.
struct Subscription
{
    qint64 id = 0;
    qint32 cat = 0;
    qint32 subcat = 0; ///< 0: the whole section
    QString name;      ///< "section • subsection" (or "• Весь раздел")
};

/// The exchange's sections, in the order of the category table. Throws StoreError.
QList<Category> readSections(const QSqlDatabase& db);
/// The subsections of section `cat`, in the order of the category table. Throws StoreError.
QList<Category> readSubsections(const QSqlDatabase& db, qint32 cat);

/// Whether the user subscribes to anything at all. Throws StoreError.
bool hasSubscriptions(const QSqlDatabase& db);
/// Every subscription, in the table's own order. Throws StoreError.
QList<Subscription> readSubscriptions(const QSqlDatabase& db);
/// Subscribes to (cat, subcat) unless a subscription with these two numbers exists; the new
/// row's key, or nullopt when it existed. Throws StoreError.
std::optional<qint64> addSubscription(const QSqlDatabase& db, qint32 cat, qint32 subcat, const QString& name);
/// Removes the subscription with key `id`. Throws StoreError.
void removeSubscription(const QSqlDatabase& db, qint64 id);

} // namespace kestrova::store
