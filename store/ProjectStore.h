#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>

namespace kestrova::store {

/// A project's values as a run writes them. Empty texts are stored as empty texts, never NULL.
struct ProjectValues
{
    QString title;
    QString link;
    QString description;
    QString guid;
    QString dateCreate; ///< in sql::kDateTimeFormat
    qint32 budget = 0;
    QString currency;
};

/// A project's row as stored, for a run to tell whether an item changes it.
struct StoredProject
{
    qint64 id = 0;
    QString title;
    QString link;
    QString description;
    QString dateCreate;
    qint64 budget = 0;
    QString currency;
    bool descriptionEdited = false; ///< the user's text: a run keeps it
};

/// The writes of an update run to projects and their category links, on the run's own
/// connection. Prepares its statements once, so a run of thousands of items parses none of them
/// again. Every method but commitAfterError throws StoreError when the database refuses a
/// statement.
///
/// Writes are grouped in transactions (begin/commit) for speed; a statement that fails leaves
/// what the transaction wrote before it, and commitAfterError() keeps that.
class ProjectStore
{
public:
    explicit ProjectStore(const QSqlDatabase& db);

    /// Starts a transaction unless one is open. It takes the write lock at once.
    void begin();
    /// Commits the open transaction, if any.
    void commit();
    /// After a failed statement: keeps what the transaction wrote before it, as far as the
    /// database still allows. False when nothing of it could be kept (the engine rolled it back,
    /// as it does on a full disk). Never throws.
    bool commitAfterError() noexcept;

    /// The project with this guid; nullopt when none is stored.
    std::optional<StoredProject> find(const QString& guid);
    /// Inserts a new (unread) project with its title's sort key; its key.
    qint64 insert(const ProjectValues& project);
    /// Gives the project with `project.guid` (key `id`) these values and its title's sort key; a
    /// description the user has changed is kept.
    void update(qint64 id, const ProjectValues& project);

    /// A section's key by its name; nullopt when the category table holds none.
    std::optional<qint64> sectionId(const QString& section);
    /// The key of the subsection named `subsection` among the rows of the section `section`.
    std::optional<qint64> subsectionId(const QString& section, const QString& subsection);
    /// Whether the project is linked to the category already.
    bool isLinked(qint64 project, qint64 category);
    void link(qint64 project, qint64 category);

private:
    void storeTitleSortKey(qint64 id, const QString& title);
    /// Indexes for search what the transaction inserted, and ends the deferral begin() started.
    void indexDeferred();
    /// The key the lookup's first row holds, if any.
    static std::optional<qint64> firstKey(QSqlQuery& lookup);

    QSqlDatabase m_db;
    bool m_inTransaction = false;
    qint64 m_indexedUpTo = 0; ///< the transaction's projects above this key are not indexed yet
    QSqlQuery m_selectStored;
    QSqlQuery m_insert;
    QSqlQuery m_update;
    QSqlQuery m_updateTitleSortKey;
    QSqlQuery m_sectionId;
    QSqlQuery m_subsectionId;
    QSqlQuery m_selectLink;
    QSqlQuery m_insertLink;
    // The transaction's own statements, prepared once too: a run opens several.
    QSqlQuery m_begin;
    QSqlQuery m_commit;
    QSqlQuery m_deferIndexing;
    QSqlQuery m_indexDeferred;
    QSqlQuery m_endDeferral;
};

} // namespace kestrova::store
