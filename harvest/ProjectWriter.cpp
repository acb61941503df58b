#include "harvest/ProjectWriter.h"

#include "harvest/SplitList.h"
#include "harvest/Text.h"
#include "store/Sql.h"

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
    std::array<char16_t, 19> text{};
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
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

} // namespace

ProjectWriter::ProjectWriter(const QSqlDatabase& db)
    : m_projects(db)
{}

ProjectWriter::Result ProjectWriter::store(const FeedItem& item, int& newProjects)
{
    const store::ProjectValues values{
        item.title,  item.link,    item.description, item.guid, dateText(item.dateCreate),
        item.budget, item.currency};
    if (const std::optional<store::StoredProject> stored = m_projects.find(item.guid)) {
        // A description the user has changed stays the user's: the feed's is no difference.
        const bool same = stored->title == item.title && stored->link == item.link &&
                          (stored->descriptionEdited || stored->description == item.description) &&
                          stored->dateCreate == values.dateCreate && stored->budget == item.budget &&
                          stored->currency == item.currency;
        if (same)
            return {Stored::Unchanged, stored->id};
        m_projects.update(stored->id, values);
        return {Stored::Updated, stored->id};
    }
    ++newProjects;
    return {Stored::Inserted, m_projects.insert(values)};
}

std::optional<qint64> ProjectWriter::categoryId(const QString& name, const QString& name2, bool subsection)
{
    const QString key = subsection ? name + u'\n' + name2 : name;
    if (const auto known = m_categories.constFind(key); known != m_categories.cend())
        return *known;
    const std::optional<qint64> id =
        subsection ? m_projects.subsectionId(name, name2) : m_projects.sectionId(name);
    m_categories.insert(key, id);
    return id;
}

void ProjectWriter::linkCategories(const Result& stored, const QString& categoryLine)
{
    // A project inserted just now has no links yet: only a pair named twice in its own line
    // needs guarding, and that is done here without asking the database.
    QList<qint64> linkedNow;
    const QStringList entries = splitList(u";"_s, categoryLine);
    for (const QString& entry : entries) {
        const QStringList parts = splitList(u" / "_s, entry);
        if (parts.isEmpty())
            continue; // an empty entry (";;") names nothing
        const bool subsection = parts.size() > 1;
        const std::optional<qint64> category =
            categoryId(trimBlanks(parts[0]), subsection ? trimBlanks(parts[1]) : QString(), subsection);
        if (!category || linkedNow.contains(*category))
            continue; // names the category table doesn't hold, or a pair linked already
        if (stored.stored != Stored::Inserted && m_projects.isLinked(stored.project, *category))
            continue;
        m_projects.link(stored.project, *category);
        linkedNow.append(*category);
    }
}

} // namespace kestrova::harvest
