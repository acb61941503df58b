#pragma once

#include <QDateTime>
#include <QSqlDatabase>

#include <vector>

namespace kestrova::store {

/// A mark that only the user sets on a project; update runs, compaction and the start-up
/// upgrade keep it.
enum class ProjectMark
{
    Favourite, ///< listed on the favourites page, whatever its age
    Answered,  ///< a response was sent, at a moment kept with the mark
    Hidden,    ///< left out of the recent list and the archive, and of the unread counts
};

/// Sets (`on`) or clears `mark` on the projects `ids` in one statement; an answer is dated `when`
/// (local time, stored as the projects' dates are). Throws StoreError.
void setProjectMark(const QSqlDatabase& db, const std::vector<qint64>& ids, ProjectMark mark, bool on,
                    const QDateTime& when = {});

} // namespace kestrova::store
