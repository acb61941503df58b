#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kestrova::store {

/// What the details panel shows of a project beyond its list row.
struct ProjectDetails
{
    QString link;
    QString description;
    bool descriptionEdited = false; ///< the description is the user's text, not the feed's
    /// "section" or "section / subsection", one per link, in the order they were made.
    QStringList categories;
};

/// The details of project `id` (empty when there is no such project). Throws StoreError.
ProjectDetails readProjectDetails(const QSqlDatabase& db, qint64 id);

/// Writes the description the user typed for project `id`; from then on update runs keep it.
/// Throws StoreError.
void saveUserDescription(const QSqlDatabase& db, qint64 id, const QString& description);

} // namespace kestrova::store
