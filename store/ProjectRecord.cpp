/*
 * Reads the full records that a command for new projects is given. Both statements are prepared
 * once, before the loop, and reused for every key. Each is finished after use, so the next key's
 * binding starts on a released statement. Records are appended in the order of `ids`.
 */
#include "store/ProjectRecord.h"

#include "store/Query.h"
#include "store/Sql.h"

namespace kestrova::store {

using namespace Qt::StringLiterals;

namespace {

/// Stored dates are local time as "yyyy-MM-dd HH:mm:ss".
const QString kStoredDate = u"yyyy-MM-dd HH:mm:ss"_s;

} // namespace

QList<ProjectRecord> readProjectRecords(const QSqlDatabase& db, const QList<qint64>& ids)
{
    QList<ProjectRecord> records;
    QSqlQuery project = prepare(db, sql::kSelectProjectRecord);
    QSqlQuery categories = prepare(db, sql::kSelectProjectCategories);
    for (const qint64 id : ids) {
        project.bindValue(u":id"_s, id);
        exec(project);
        // A key without a project is skipped; the statement is finished first so the next key can
        // still run it.
        if (!project.next()) {
            project.finish();
            continue;
        }
        ProjectRecord record;
        record.id = id;
        record.title = project.value(sql::ProjectRecordColumn::Title).toString();
        record.link = project.value(sql::ProjectRecordColumn::Link).toString();
        record.budget = project.value(sql::ProjectRecordColumn::Budget).toLongLong();
        // The currency is read only for a nonzero budget, so a record without a budget has an
        // empty currency whatever the column holds.
        if (record.budget != 0)
            record.currency = project.value(sql::ProjectRecordColumn::Currency).toString();
        // The stored text is parsed with the exact stored pattern; text that doesn't match gives
        // an invalid date rather than an error.
        record.date = QDateTime::fromString(project.value(sql::ProjectRecordColumn::DateCreate).toString(),
                                            kStoredDate);
        record.description = project.value(sql::ProjectRecordColumn::Description).toString();
        project.finish();

        categories.bindValue(u":id"_s, id);
        exec(categories);
        while (categories.next())
            record.categories << categories.value(sql::ValueColumn::Value).toString();
        categories.finish();
        // The record is appended only after its categories are gathered, so each record holds its
        // complete list.
        records.append(record);
    }
    return records;
}

} // namespace kestrova::store
