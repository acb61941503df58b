/*
 * Sets or clears one user mark on a batch of projects with a single update. The keys go to the
 * statement as JSON array text bound to :ids, and the mark's value is bound to :value.
 */
#include "store/ProjectMarks.h"

#include "store/Query.h"
#include "store/Sql.h"

#include <QStringList>

namespace kestrova::store {

using namespace Qt::StringLiterals;

namespace {

/// The keys as the statements read them: a JSON array.
QString keyArray(const std::vector<qint64>& ids)
{
    QStringList keys;
    keys.reserve(qsizetype(ids.size()));
    for (const qint64 id : ids)
        keys << QString::number(id);
    // Keys 3 and 17 give "[3,17]".
    return u'[' + keys.join(u',') + u']';
}

} // namespace

void setProjectMark(const QSqlDatabase& db, const std::vector<qint64>& ids, ProjectMark mark, bool on,
                    const QDateTime& when)
{
    if (ids.empty())
        return;
    // Favourite and Hidden bind 1 or 0. Answered binds the formatted moment when set and a null
    // string when cleared, so clearing empties the answer time.
    QVariant value = on ? 1 : 0;
    // Favourite is the statement for every mark other than Hidden and Answered.
    const QString* statement = &sql::kSetFavourite;
    if (mark == ProjectMark::Hidden) {
        statement = &sql::kSetHidden;
    } else if (mark == ProjectMark::Answered) {
        statement = &sql::kSetAnsweredAt;
        value = on ? QVariant(when.toString(sql::kDateTimeFormat)) : QVariant(QMetaType::fromType<QString>());
    }
    QSqlQuery update = prepare(db, *statement);
    update.bindValue(u":value"_s, value);
    update.bindValue(u":ids"_s, keyArray(ids));
    exec(update);
}

} // namespace kestrova::store
