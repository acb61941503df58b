#pragma once

#include "harvest/FeedItem.h"
#include "store/ProjectStore.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kestrova::harvest {

/// Writes taken feed items to projects and links them to their categories, through the update
/// run's store::ProjectStore. Lives on the run's thread for one run (the category table is taken
/// as unchanging meanwhile). Every method but commitAfterError throws store::StoreError when the
/// database refuses a statement.
///
/// Writes are grouped in transactions (begin/commit) for speed; a statement that fails leaves
/// what the transaction wrote before it, and commitAfterError() keeps that.
class ProjectWriter
{
public:
    enum class Stored
    {
        Inserted,
        Updated,
        Unchanged ///< known, and its row holds the item's values already
    };
    struct Result
    {
        Stored stored;
        qint64 project; ///< the row's id
    };

    explicit ProjectWriter(const QSqlDatabase& db);

    /// Starts a transaction unless one is open.
    void begin() { m_projects.begin(); }
    /// Commits the open transaction, if any.
    void commit() { m_projects.commit(); }
    /// After a failed statement: keeps what the transaction wrote before it, as far as the
    /// database still allows. False when nothing of it could be kept. Never throws.
    bool commitAfterError() noexcept { return m_projects.commitAfterError(); }

    /// Gives the project with the item's guid the item's values, or inserts it. `newProjects`
    /// grows before the INSERT runs, so a failed INSERT is counted too. A row that holds the
    /// item's values already is left as it is. A description the user has changed is kept.
    /// Empty texts are stored as empty texts, never NULL.
    Result store(const FeedItem& item, int& newProjects);

    /// Links the project just stored to the categories that `categoryLine` names ("section" or
    /// "section / subsection", entries separated by ";"; parts after the second are not used),
    /// adding only the pairs not linked yet. Empty entries and names the category table doesn't
    /// hold are passed over.
    void linkCategories(const Result& stored, const QString& categoryLine);

private:
    std::optional<qint64> categoryId(const QString& name, const QString& name2, bool subsection);

    store::ProjectStore m_projects;
    QHash<QString, std::optional<qint64>> m_categories; // "name\nname2" (or "name") -> id
};

} // namespace kestrova::harvest
