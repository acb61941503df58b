#pragma once

#include <QString>

namespace kestrova::ui {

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
};

} // namespace kestrova::ui
