#include "harvest/ProjectWriter.h"

#include "harvest/SplitList.h"
#include "harvest/Text.h"
#include "store/Query.h"
#include "store/Sql.h"

namespace kestrova::harvest {

namespace {

using namespace Qt::StringLiterals;

/// DateCreate is local time as text, so that text order is time order.
const QString kDateFormat = u"yyyy-MM-dd HH:mm:ss"_s;

} // namespace

ProjectWriter::ProjectWriter(const QSqlDatabase& db)
    : m_db(db)
    , m_selectByGuid(store::prepare(db, store::sql::kSelectProjectByGuid))
    , m_insert(store::prepare(db, store::sql::kInsertProject))
    , m_update(store::prepare(db, store::sql::kUpdateProject))
    , m_sectionLink(store::prepare(db, store::sql::kSelectSectionLink))
    , m_subsectionLink(store::prepare(db, store::sql::kSelectSubsectionLink))
    , m_selectLink(store::prepare(db, store::sql::kSelectLink))
    , m_insertLink(store::prepare(db, store::sql::kInsertLink))
{}

void ProjectWriter::begin()
{
    if (m_inTransaction)
        return;
    store::exec(m_db, store::sql::kBeginWrite);
    m_inTransaction = true;
}

void ProjectWriter::commit()
{
    if (!m_inTransaction)
        return;
    store::exec(m_db, store::sql::kCommit);
    m_inTransaction = false;
}

void ProjectWriter::commitAfterError() noexcept
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    try {
        for (QSqlQuery* query : {&m_selectByGuid, &m_sectionLink, &m_subsectionLink, &m_selectLink})
            query->finish();
        store::exec(m_db, store::sql::kCommit);
    } catch (...) {
        // The engine rolled the transaction back itself (a full disk, an I/O error): nothing
        // of it can be kept. Make sure it is closed.
        try {
            store::exec(m_db, store::sql::kRollback);
        } catch (...) {
        }
    }
}

ProjectWriter::Stored ProjectWriter::store(const FeedItem& item, int& newProjects)
{
    m_selectByGuid.bindValue(u":guid"_s, item.GUID);
    store::exec(m_selectByGuid);
    const bool known = m_selectByGuid.next();
    m_selectByGuid.finish();

    QSqlQuery& write = known ? m_update : m_insert;
    if (!known)
        ++newProjects;
    write.bindValue(u":title"_s, item.Title);
    write.bindValue(u":link"_s, item.Link);
    write.bindValue(u":description"_s, item.Description);
    write.bindValue(u":guid"_s, item.GUID);
    write.bindValue(u":DateCreate"_s, item.DateCreate.toString(kDateFormat));
    write.bindValue(u":Budget"_s, item.Budget);
    write.bindValue(u":Cy"_s, item.Cy);
    store::exec(write);
    return known ? Stored::Updated : Stored::Inserted;
}

void ProjectWriter::LinkCategories(const QString& guid, const QString& categoryLine)
{
    const QStringList entries = SplitList(u";"_s, categoryLine);
    for (const QString& entry : entries) {
        const QStringList parts = SplitList(u" / "_s, entry);
        if (parts.isEmpty())
            continue; // an empty entry (";;") names nothing
        QSqlQuery& lookup = parts.size() == 1 ? m_sectionLink : m_subsectionLink;
        lookup.bindValue(u":name"_s, trimBlanks(parts[0]));
        if (parts.size() > 1)
            lookup.bindValue(u":name2"_s, trimBlanks(parts[1]));
        lookup.bindValue(u":guid"_s, guid);
        store::exec(lookup);
        if (!lookup.next()) {
            lookup.finish();
            continue; // names the category table doesn't hold: nothing to link
        }
        const qint64 category = lookup.value(0).toLongLong();
        const qint64 project = lookup.value(1).toLongLong();
        lookup.finish();

        m_selectLink.bindValue(u":project"_s, project);
        m_selectLink.bindValue(u":category"_s, category);
        store::exec(m_selectLink);
        const bool linked = m_selectLink.next();
        m_selectLink.finish();
        if (linked)
            continue;
        m_insertLink.bindValue(u":project"_s, project);
        m_insertLink.bindValue(u":category"_s, category);
        store::exec(m_insertLink);
    }
}

} // namespace kestrova::harvest
