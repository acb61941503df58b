#pragma once

#include "harvest/FeedItem.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace kestrova::harvest {

/// Writes taken feed items to projects and links them to their categories, on the update run's
/// own connection. Prepares its statements once; lives on the run's thread for one run. Every
/// method throws store::StoreError when the database refuses a statement.
///
/// Writes are grouped in transactions (begin/commit) for speed; a statement that fails leaves
/// what the transaction wrote before it, and commit() keeps that.
class ProjectWriter
{
public:
    enum class Stored
    {
        Inserted,
        Updated
    };

    explicit ProjectWriter(const QSqlDatabase& db);

    /// Starts a transaction unless one is open.
    void begin();
    /// Commits the open transaction, if any.
    void commit();
    /// After a failed statement: keeps what the transaction wrote before it, as far as the
    /// database still allows. Never throws.
    void commitAfterError() noexcept;

    /// Updates the project with the item's guid, or inserts it. `newProjects` grows before the
    /// INSERT runs, so a failed INSERT is counted too.
    Stored store(const FeedItem& item, int& newProjects);

    /// Links the project of `guid` to the categories that `categoryLine` names ("section" or
    /// "section / subsection", entries separated by ";"), adding only the pairs not linked yet.
    /// Empty entries and names the category table doesn't hold are passed over.
    void LinkCategories(const QString& guid, const QString& categoryLine);

private:
    QSqlDatabase m_db;
    bool m_inTransaction = false;
    QSqlQuery m_selectByGuid;
    QSqlQuery m_insert;
    QSqlQuery m_update;
    QSqlQuery m_sectionLink;
    QSqlQuery m_subsectionLink;
    QSqlQuery m_selectLink;
    QSqlQuery m_insertLink;
};

} // namespace kestrova::harvest
