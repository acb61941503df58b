/*
 * Writes feed items into project rows and links them to categories through statements prepared
 * once at construction and rebound on every call. store() looks a project up by guid, compares the
 * stored columns with the item, and then updates, inserts or leaves the row, rewriting the title
 * sort key after any write. linkCategories() takes the Result of that store() call, resolves
 * category names through a cache that also remembers misses, and inserts only the links that are
 * missing. begin/commit track one open transaction in a flag, which commitAfterError() also
 * clears.
 */
#include "harvest/ProjectWriter.h"

#include "base/Logging.h"
#include "harvest/SplitList.h"
#include "harvest/Text.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "store/TitleSortKey.h"

#include <array>

namespace kestrova::harvest {

namespace {

using namespace Qt::StringLiterals;

/// `time` in store::sql::kDateTimeFormat. Written here: QDateTime::toString goes through the locale's date
/// formatter, several times the cost of the nineteen characters.
QString dateText(const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    if (!date.isValid() || !clock.isValid() || date.year() < 1 || date.year() > 9999)
        return time.toString(store::sql::kDateTimeFormat);
    // The fast path writes "yyyy-MM-dd HH:mm:ss", nineteen units; years outside 1 to 9999 take the
    // fallback above, because four digits can't hold them.
    std::array<char16_t, 19> text{};
    // Writes `value` right to left into `digits` places, padding with zeros: for value 7 and
    // digits 2, i=1 puts '7' and value becomes 0, then i=0 puts '0', giving "07".
    const auto put = [&](size_t at, int value, size_t digits) {
        for (size_t i = digits; i-- > 0; value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, date.year(), 4);
    text[4] = u'-';
    put(5, date.month(), 2);
    text[7] = u'-';
    put(8, date.day(), 2);
    text[10] = u' ';
    put(11, clock.hour(), 2);
    text[13] = u':';
    put(14, clock.minute(), 2);
    text[16] = u':';
    put(17, clock.second(), 2);
    // QChar is a 16-bit wrapper, so the array's UTF-16 units become the string directly.
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

} // namespace

// Each statement is prepared once here; every later call only binds new values and runs it.
ProjectWriter::ProjectWriter(const QSqlDatabase& db)
    : m_db(db)
    , m_selectStored(store::prepare(db, store::sql::kSelectStoredProject))
    , m_insert(store::prepare(db, store::sql::kInsertProject))
    , m_update(store::prepare(db, store::sql::kUpdateProject))
    , m_updateTitleSortKey(store::prepare(db, store::sql::kUpdateTitleSortKey))
    , m_sectionId(store::prepare(db, store::sql::kSelectSectionId))
    , m_subsectionId(store::prepare(db, store::sql::kSelectSubsectionId))
    , m_selectLink(store::prepare(db, store::sql::kSelectLink))
    , m_insertLink(store::prepare(db, store::sql::kInsertLink))
{}

void ProjectWriter::begin()
{
    // A second begin while the flag is set does nothing, so only one transaction is open at a
    // time.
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
    // The flag is cleared first, so the next begin() starts a new transaction even if both commit
    // and rollback fail below.
    m_inTransaction = false;
    try {
        // The read statements are finished so that none still holds a result set when the commit
        // runs.
        for (QSqlQuery* query : {&m_selectStored, &m_sectionId, &m_subsectionId, &m_selectLink})
            query->finish();
        store::exec(m_db, store::sql::kCommit);
    } catch (const kestrova::store::StoreError& error) {
        // The engine rolled the transaction back itself (a full disk, an I/O error): nothing
        // of it can be kept. Make sure it is closed.
        qCWarning(log) << "the feed's writes before the error could not be kept:" << error.message();
        try {
            store::exec(m_db, store::sql::kRollback);
        } catch (const kestrova::store::StoreError& rollback) {
            qCWarning(log) << "rollback after a failed commit:" << rollback.message();
        }
    }
}

ProjectWriter::Result ProjectWriter::store(const FeedItem& item, int& newProjects)
{
    // Converted once: the same text is compared with the stored column and bound in the write, so
    // both must use this format.
    const QString dateCreate = dateText(item.dateCreate);
    m_selectStored.bindValue(u":guid"_s, item.guid);
    store::exec(m_selectStored);
    if (m_selectStored.next()) {
        const qint64 id = m_selectStored.value(0).toLongLong();
        // A description the user has changed stays the user's: the feed's is no difference.
        const bool userDescription = m_selectStored.value(7).toBool();
        const bool same = m_selectStored.value(1).toString() == item.title &&
                          m_selectStored.value(2).toString() == item.link &&
                          (userDescription || m_selectStored.value(3).toString() == item.description) &&
                          m_selectStored.value(4).toString() == dateCreate &&
                          m_selectStored.value(5).toLongLong() == item.budget &&
                          m_selectStored.value(6).toString() == item.currency;
        // The result set is released before the update runs on the same project.
        m_selectStored.finish();
        if (same)
            return {Stored::Unchanged, id};
        // The update finds its row by guid, the same key as the select above.
        m_update.bindValue(u":DateCreate"_s, dateCreate);
        m_update.bindValue(u":title"_s, store::boundText(item.title));
        m_update.bindValue(u":link"_s, store::boundText(item.link));
        m_update.bindValue(u":description"_s, store::boundText(item.description));
        m_update.bindValue(u":Budget"_s, item.budget);
        m_update.bindValue(u":Cy"_s, store::boundText(item.currency));
        m_update.bindValue(u":guid"_s, item.guid);
        store::exec(m_update);
        // The sort key is rewritten on every update, even when the title is unchanged.
        storeTitleSortKey(id, item.title);
        return {Stored::Updated, id};
    }
    m_selectStored.finish();

    // The counter grows before the INSERT, so it counts a failed INSERT too.
    ++newProjects;
    m_insert.bindValue(u":title"_s, store::boundText(item.title));
    m_insert.bindValue(u":link"_s, store::boundText(item.link));
    m_insert.bindValue(u":description"_s, store::boundText(item.description));
    m_insert.bindValue(u":guid"_s, store::boundText(item.guid));
    m_insert.bindValue(u":DateCreate"_s, dateCreate);
    m_insert.bindValue(u":Budget"_s, item.budget);
    m_insert.bindValue(u":Cy"_s, store::boundText(item.currency));
    store::exec(m_insert);
    // The new row's id is needed for its sort key here and for its category links afterwards.
    const qint64 id = m_insert.lastInsertId().toLongLong();
    storeTitleSortKey(id, item.title);
    return {Stored::Inserted, id};
}

void ProjectWriter::storeTitleSortKey(qint64 id, const QString& title)
{
    m_updateTitleSortKey.bindValue(u":TitleSortKey"_s, store::boundText(store::titleSortKey(title)));
    m_updateTitleSortKey.bindValue(u":id"_s, id);
    store::exec(m_updateTitleSortKey);
}

std::optional<qint64> ProjectWriter::categoryId(const QString& name, const QString& name2, bool subsection)
{
    // A subsection's key joins both names with a newline, so "Design" with "Logo" becomes
    // "Design\nLogo", which differs from the section "Design" alone.
    const QString key = subsection ? name + u'\n' + name2 : name;
    if (const auto known = m_categories.constFind(key); known != m_categories.cend())
        return *known;

    QSqlQuery& lookup = subsection ? m_subsectionId : m_sectionId;
    lookup.bindValue(u":name"_s, name);
    if (subsection)
        lookup.bindValue(u":name2"_s, name2);
    store::exec(lookup);
    std::optional<qint64> id;
    if (lookup.next()) // of several rows, the first
        id = lookup.value(0).toLongLong();
    lookup.finish();
    // Misses are cached as empty too, so an unknown name is looked up only once per writer.
    m_categories.insert(key, id);
    return id;
}

void ProjectWriter::linkCategories(const Result& stored, const QString& categoryLine)
{
    // A project inserted just now has no links yet: only a pair named twice in its own line
    // needs guarding, and that is done here without asking the database.
    QList<qint64> linkedNow;
    // "Web / PHP; Design" gives two entries: the first looks up a subsection, the second a
    // section.
    const QStringList entries = splitList(u";"_s, categoryLine);
    for (const QString& entry : entries) {
        const QStringList parts = splitList(u" / "_s, entry);
        if (parts.isEmpty())
            continue; // an empty entry (";;") names nothing
        // Only the first two parts are used, so anything after a second " / " is ignored.
        const bool subsection = parts.size() > 1;
        const std::optional<qint64> category =
            categoryId(trimBlanks(parts[0]), subsection ? trimBlanks(parts[1]) : QString(), subsection);
        if (!category || linkedNow.contains(*category))
            continue; // names the category table doesn't hold, or a pair linked already

        // An updated or unchanged project may already hold this link from an earlier run, so the
        // database is asked first.
        if (stored.stored != Stored::Inserted) {
            m_selectLink.bindValue(u":project"_s, stored.project);
            m_selectLink.bindValue(u":category"_s, *category);
            store::exec(m_selectLink);
            const bool linked = m_selectLink.next();
            m_selectLink.finish();
            if (linked)
                continue;
        }
        m_insertLink.bindValue(u":project"_s, stored.project);
        m_insertLink.bindValue(u":category"_s, *category);
        store::exec(m_insertLink);
        // Remembers the category so a later entry of the same line that names it again is skipped.
        linkedNow.append(*category);
    }
}

} // namespace kestrova::harvest
