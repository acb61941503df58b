#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kestrova::store {

/// A project with every field a command for new projects is given.
struct ProjectRecord
{
    qint64 id = 0;
    QString title;
    QString link;
    qint64 budget = 0; ///< 0 without a budget
    QString currency;  ///< as stored ("$", "руб", …); empty without a budget
    QDateTime date;    ///< local time
    QString description;
    /// "section" or "section / subsection", one per link, in the order they were made.
    QStringList categories;
};

/// The records of the projects `ids`, in that order; keys without a project are left out.
/// Throws StoreError.
QList<ProjectRecord> readProjectRecords(const QSqlDatabase& db, const QList<qint64>& ids);

} // namespace kestrova::store
