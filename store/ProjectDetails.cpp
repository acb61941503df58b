/*
 * Reads what the details panel shows of one project with two prepared queries: the project's own
 * row first, then the names of its categories. The first query is finished before the second runs.
 * It also writes the user's own description back with one update.
 */
#include "store/ProjectDetails.h"

#include "store/Query.h"
#include "store/Sql.h"

namespace kestrova::store {

using namespace Qt::StringLiterals;

ProjectDetails readProjectDetails(const QSqlDatabase& db, qint64 id)
{
    ProjectDetails details;
    QSqlQuery project = prepare(db, sql::kSelectProjectDetails);
    project.bindValue(u":id"_s, id);
    exec(project);
    // When no row matches, `details` keeps its defaults: empty link and description, not edited.
    // The category query still runs.
    if (project.next()) {
        details.link = project.value(sql::ProjectDetailsColumn::Link).toString();
        details.description = project.value(sql::ProjectDetailsColumn::Description).toString();
        details.descriptionEdited = project.value(sql::ProjectDetailsColumn::DescriptionEdited).toBool();
    }
    // Finishing releases the first query's result before the category query is executed on the
    // same connection.
    project.finish();

    QSqlQuery categories = prepare(db, sql::kSelectProjectCategories);
    categories.bindValue(u":id"_s, id);
    exec(categories);
    while (categories.next())
        details.categories << categories.value(sql::ValueColumn::Value).toString();
    return details;
}

void saveUserDescription(const QSqlDatabase& db, qint64 id, const QString& description)
{
    QSqlQuery update = prepare(db, sql::kUpdateProjectDescription);
    update.bindValue(u":description"_s, boundText(description));
    update.bindValue(u":id"_s, id);
    exec(update);
}

} // namespace kestrova::store
