#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace kestrova::store {

/// The lists the projects are shown in: two split at the moment two days before they are opened,
/// and the user's favourites.
enum class ProjectSpan
{
    Recent,     ///< published at or after that moment
    Archive,    ///< published before it
    Favourites, ///< marked favourite, whatever their age
};

/// What a list is sorted by.
enum class ProjectOrder
{
    Date,
    Title,  ///< without regard to letter case, ё beside е
    Budget, ///< by value in roubles; projects without a budget first ascending
};

/// One row of a project list, as the grid shows it. The description is not here: it is read
/// when the project becomes current.
struct ProjectRow
{
    qint64 id = 0;
    QString dateCreate; ///< local time as stored, "yyyy-MM-dd HH:mm:ss"
    QString title;
    QString guid;
    QString budget; ///< the amount, a blank and the currency ("0 " without a budget)
    QString link;
    bool unread = false; ///< stored new by a run and not yet seen
    bool favourite = false;
    QString answeredAt;  ///< when the user sent a response, as dateCreate; empty: not answered
    bool hidden = false; ///< left out of the recent list and the archive
};

/// Where the lists split when they are opened at `now`: two days before it, as stored dates
/// are written.
QString spanBoundary(const QDateTime& now);

/// The keys of the projects of `span` (split at `boundary`, see spanBoundary) in the order
/// asked for; hidden projects only `withHidden` (the favourites always have them). Throws
/// StoreError.
std::vector<qint64> readProjectIds(const QSqlDatabase& db, ProjectSpan span, const QString& boundary,
                                   ProjectOrder order, bool ascending, bool withHidden = false);

/// How many projects of `span` are unread; hidden ones never count. Throws StoreError.
int countUnreadProjects(const QSqlDatabase& db, ProjectSpan span, const QString& boundary);

/// The rows of the projects `ids`, in that order; a key without a project gives a row with only
/// its key. Throws StoreError.
std::vector<ProjectRow> readProjectRows(const QSqlDatabase& db, const std::vector<qint64>& ids);

/// The keys of the projects whose guid equals `guid` exactly. Throws StoreError.
std::vector<qint64> readProjectIdsOfGuid(const QSqlDatabase& db, const QString& guid);

} // namespace kestrova::store
