#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace kestrova::store {

/// A project as a notification names it.
struct ProjectHeadline
{
    qint64 id = 0;
    QString title;
    QString budget; ///< the amount, a blank and the currency ("0 " without a budget)
};

/// Marks project `id` unread or read. Throws StoreError.
void setProjectUnread(const QSqlDatabase& db, qint64 id, bool unread);

/// Marks read every project whose key is at most `lastId` (the largest the lists show); what a
/// run stored after the lists were read stays unread. Returns the keys it marked, so that the
/// user can take it back (markProjectsUnread). Throws StoreError.
QList<qint64> markProjectsRead(const QSqlDatabase& db, qint64 lastId);

/// Marks the projects `ids` unread again, in one transaction. Throws StoreError.
void markProjectsUnread(const QSqlDatabase& db, const QList<qint64>& ids);

/// The headlines of the projects `ids`, in that order; keys without a project are left out.
/// Throws StoreError.
QList<ProjectHeadline> readProjectHeadlines(const QSqlDatabase& db, const QList<qint64>& ids);

} // namespace kestrova::store
