#pragma once

// Every SQL text of the program. Outside values are always bound as parameters. Longer than the
// program's other files on purpose: one home for every statement, so that a change of the schema
// is checked against all of them in one read.

#include "base/ProgramFolder.h"
#include "store/CurrencyRates.h"

#include <QString>

namespace kestrova::store::sql {

// Each SELECT has the names of its result columns beside it, in their order, so that a caller
// reads `query.value(ProjectRowColumn::Title)`, never a bare number, and a new column can't
// shift the others unnoticed. Plain integers: reading by index costs nothing per row.

/// The columns of the statements that read one value: a key, a name, a count, a flag.
struct ValueColumn
{
    enum : int
    {
        Value
    };
};
/// The columns of the statements that read keys (the lists' ids, the matches' rowids).
struct KeyColumn
{
    enum : int
    {
        Id
    };
};

/// The connection description the program gives its connection. Only "Data Source" (resolved
/// against the current directory) and "Mode" mean something to SQLite; the rest is kept so the
/// description stays the one the program has always used. Its data source is the program
/// folder's database file.
inline const QString kConnectionDescription =
    QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=") + kDatabaseFileName +
    QStringLiteral(
        ";Mode=Share Deny None;"
        "Persist Security Info=False;Jet OLEDB:System database=\"\";Jet OLEDB:Registry Path=\"\";"
        "Jet OLEDB:Database Password=\"\";Jet OLEDB:Engine Type=5;Jet OLEDB:Database Locking Mode=1;"
        "Jet OLEDB:Global Partial Bulk Ops=2;Jet OLEDB:Global Bulk Transactions=1;"
        "Jet OLEDB:New Database Password=\"\";Jet OLEDB:Create System Database=False;"
        "Jet OLEDB:Encrypt Database=False;Jet OLEDB:Don't Copy Locale on Compact=False;"
        "Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False;");

// ---- Connection ----------------------------------------------------------------------------

/// Its column: ValueColumn::Value (the journal mode).
inline const QString kJournalModeWal = QStringLiteral("PRAGMA journal_mode = WAL");
inline const QString kSynchronousNormal = QStringLiteral("PRAGMA synchronous = NORMAL");
inline const QString kBusyTimeout = QStringLiteral("PRAGMA busy_timeout = 10000");
/// For an update run's connection: the statement journals of its inserts and what it indexes per
/// transaction (materialised from projects before it goes into the search index) stay in memory,
/// where on disk they were written and read back at every feed. Neither outlives its transaction:
/// nothing that is kept goes there.
inline const QString kTempStoreMemory = QStringLiteral("PRAGMA temp_store = MEMORY");
/// A write of the window waits this long for a run's transaction, then is kept and tried again
/// later (DeferredWriter::kAttemptWait); kBusyTimeout is set again after.
inline const QString kWindowWriteBusyTimeout = QStringLiteral("PRAGMA busy_timeout = 10");
/// A write of the window copies no write-ahead log into the database: after a run's commits the
/// log holds tens of megabytes, which the run's end copies (kCheckpoint) off the window's thread.
inline const QString kWindowWriteNoCheckpoint = QStringLiteral("PRAGMA wal_autocheckpoint = 0");
inline const QString kWindowWriteCheckpointAgain = QStringLiteral("PRAGMA wal_autocheckpoint = 1000");
/// The full-text index's own shadow tables are the engine's, like the sqlite_ ones.
/// Its column: ValueColumn::Value (the name).
inline const QString kTableNames =
    QStringLiteral("SELECT name FROM pragma_table_list WHERE schema = 'main' AND type IN ('table', 'view', "
                   "'virtual') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");

// ---- Compaction ----------------------------------------------------------------------------

/// Writes a compact copy of the whole database to the file :file, which must not exist.
inline const QString kVacuumInto = QStringLiteral("VACUUM INTO :file");

// ---- Schema upgrade ------------------------------------------------------------------------

/// The guid column keeps a width of 255 characters. SQLite can't change a column in place, so
/// the table definition carries the limit as a check, and a table without it is rebuilt.
inline const QString kGuidWidthCheck = QStringLiteral("CHECK (length(guid) <= 255)");
/// Its column: ValueColumn::Value (the definition).
inline const QString kProjectsDefinition =
    QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'projects'");
/// The rebuilt table has every column the upgrade adds, so it runs after them. A guid that an
/// older version stored longer is cut to its first 255 characters (runs never store a longer
/// key, so none of them is stored anew beside the cut one).
inline const QString kCreateProjectsWide = QStringLiteral(
    "CREATE TABLE projects_wide (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, link TEXT, "
    "description TEXT, guid TEXT CHECK (length(guid) <= 255), DateCreate TEXT, Budget INTEGER, "
    "Cy TEXT, DescriptionEdited INTEGER NOT NULL DEFAULT 0, TitleSortKey TEXT, "
    "Unread INTEGER NOT NULL DEFAULT 1, Favourite INTEGER NOT NULL DEFAULT 0, AnsweredAt TEXT, "
    "Hidden INTEGER NOT NULL DEFAULT 0)");
inline const QString kCopyIntoProjectsWide =
    QStringLiteral("INSERT INTO projects_wide (id, title, link, description, guid, DateCreate, Budget, Cy, "
                   "DescriptionEdited, TitleSortKey, Unread, Favourite, AnsweredAt, Hidden) "
                   "SELECT id, title, link, description, "
                   "CASE WHEN length(guid) > 255 THEN substr(guid, 1, 255) ELSE guid END, "
                   "DateCreate, Budget, Cy, DescriptionEdited, TitleSortKey, Unread, Favourite, AnsweredAt, "
                   "Hidden FROM projects");
inline const QString kDropProjects = QStringLiteral("DROP TABLE projects");
inline const QString kRenameProjectsWide = QStringLiteral("ALTER TABLE projects_wide RENAME TO projects");
inline const QString kCreateProjectsGuidIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS projects_guid ON projects (guid)");
inline const QString kCreateProjectsDateIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS projects_date ON projects (DateCreate)");

/// The market's scan of a period: dates with budgets, so that the rows aren't read.
inline const QString kCreateDateBudgetIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS projects_date_budget ON projects (DateCreate, Budget, Cy)");

/// The names of the columns of projects, to tell which columns an older file lacks.
/// Its column: ValueColumn::Value (the name).
inline const QString kProjectsColumns = QStringLiteral("SELECT name FROM pragma_table_info('projects')");

/// Whether the user has changed the project's description: a run then keeps the user's text.
inline const QString kDescriptionEditedColumn = QStringLiteral("DescriptionEdited");
inline const QString kAddDescriptionEdited =
    QStringLiteral("ALTER TABLE projects ADD COLUMN DescriptionEdited INTEGER NOT NULL DEFAULT 0");
/// Files of before the column could hold NULL where a text was empty (a project without budget
/// had a NULL currency); they get empty texts once, together with the column.
inline const QString kProjectTextsNotNull = QStringLiteral(
    "UPDATE projects SET title = ifnull(title, ''), link = ifnull(link, ''), description = "
    "ifnull(description, "
    "''), guid = ifnull(guid, ''), Cy = ifnull(Cy, '') "
    "WHERE title IS NULL OR link IS NULL OR description IS NULL OR guid IS NULL OR Cy IS NULL");

/// Its column: ValueColumn::Value (the version).
inline const QString kSelectDbVersion =
    QStringLiteral("SELECT info_value FROM info WHERE info_name = 'DB_Version'");
inline const QString kCreateInfo =
    QStringLiteral("CREATE TABLE info (info_name VARCHAR(20) NOT NULL, info_value VARCHAR(100) NOT NULL);");
inline const QString kInsertDbVersion = QStringLiteral("INSERT INTO info VALUES('DB_Version', '1.3')");

/// The whole upgrade is one write transaction that takes the write lock at once, so that two
/// processes meeting an older file together don't both add what it lacks: the second waits, and
/// finds it there once it holds the lock.
inline const QString kBeginUpgrade = QStringLiteral("BEGIN IMMEDIATE");
inline const QString kCommitUpgrade = QStringLiteral("COMMIT");
inline const QString kRollbackUpgrade = QStringLiteral("ROLLBACK");
/// While it waits for the write lock the upgrade looks again this often (milliseconds), so that
/// it can say that it waits and give up at its own limit; kBusyTimeout is set again after.
inline const QString kUpgradeBusyTimeout = QStringLiteral("PRAGMA busy_timeout = 200");
/// What the shape of a file up to date has besides its columns and tables.
inline const QString kCountListIndexes =
    QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                   "('projects_budget_value', 'projects_budget_value_desc', 'projects_title_key', "
                   "'projects_unread', 'projects_hidden', 'projects_favourite', 'projects_date_budget')");
inline const QString kAnyTitleWithoutSortKey =
    QStringLiteral("SELECT EXISTS (SELECT 1 FROM projects WHERE TitleSortKey IS NULL)");
/// The key counter of projects (AUTOINCREMENT): the rebuild for the guid's width keeps it, so a
/// removed project's key, whose category links may still be there, is never given again.
inline const QString kSelectProjectsSequence =
    QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'projects'");
inline const QString kInsertProjectsSequence =
    QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT 'projects', :seq "
                   "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'projects')");
inline const QString kRaiseProjectsSequence =
    QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, :seq) WHERE name = 'projects'");
/// The guids that the rebuild cuts to the column's width.
inline const QString kCountLongGuids =
    QStringLiteral("SELECT count(*) FROM projects WHERE length(guid) > 255");
/// How many projects the upgrade's index step fills the index from (ValueColumn).
inline const QString kCountProjects = QStringLiteral("SELECT count(*) FROM projects");

// ---- Project lists -------------------------------------------------------------------------

/// DateCreate is stored as local time text in this form, so that text order is time order.
inline const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

/// The keys of the two lists, split at :since, the moment 48 hours before they are opened
/// (local time text): a project exactly that old is recent. One of the orders below completes
/// the statement; the date orders read the date index alone, so a list of 100,000 projects
/// opens in milliseconds and its rows are read when they are shown. The projects the user hid
/// (kSelectHiddenProjectIds) are taken out of the keys afterwards: a test of each row in the
/// statement would triple the time to open a list.
/// Its column: KeyColumn::Id (id).
inline const QString kSelectRecentProjectIds =
    QStringLiteral("SELECT id FROM projects WHERE DateCreate >= :since");
/// Its column: KeyColumn::Id (id).
inline const QString kSelectArchivedProjectIds =
    QStringLiteral("SELECT id FROM projects WHERE DateCreate < :since");
/// The few projects the user hid, from their own index (in its order, not by key); :since is
/// not used.
/// Its column: KeyColumn::Id (id).
inline const QString kSelectHiddenProjectIds =
    QStringLiteral("SELECT id FROM projects WHERE Hidden <> 0 AND :since IS NOT NULL");
/// The favourites, whatever their age, hidden or not; :since is not used. Read from their own
/// index.
/// Its column: KeyColumn::Id (id).
inline const QString kSelectFavouriteProjectIds =
    QStringLiteral("SELECT id FROM projects WHERE Favourite <> 0 AND :since IS NOT NULL");
inline const QString kOrderByDateDesc = QStringLiteral(" ORDER BY DateCreate DESC, id DESC");
inline const QString kOrderByDateAsc = QStringLiteral(" ORDER BY DateCreate ASC, id ASC");
/// Titles by their sort key (see titleSortKey), read from its index alone; descending is the
/// exact reverse, so the same index serves it.
inline const QString kOrderByTitleAsc =
    QStringLiteral(" ORDER BY TitleSortKey ASC, DateCreate DESC, id DESC");
inline const QString kOrderByTitleDesc =
    QStringLiteral(" ORDER BY TitleSortKey DESC, DateCreate ASC, id ASC");
/// A budget in roubles, by the rates that the filter weighs budgets with.
inline QString budgetInRoubles()
{
    // The names are the program's own constants, none with a quote in it.
    QString value = QStringLiteral("ifnull(Budget, 0) * CASE ifnull(Cy, '')");
    for (const CurrencyRate& rate : kItemCurrencyRates)
        value.append(QStringLiteral(" WHEN '%1' THEN %2").arg(rate.name, QString::number(rate.roubles)));
    value.append(QStringLiteral(" ELSE 1 END"));
    return value;
}
inline const QString kBudgetInRoubles = budgetInRoubles();
/// Budgets by their value in roubles; projects without a budget come first ascending, last
/// descending; equal budgets newest first both ways. Each order reads an index of its own terms
/// (kCreateBudgetValueIndex, kCreateBudgetValueDescIndex): one index read backwards would list
/// equal budgets oldest first in one of them.
inline const QString kOrderByBudgetAsc = QStringLiteral(" ORDER BY ifnull(Budget, 0) = 0 DESC, ") +
                                         kBudgetInRoubles + QStringLiteral(" ASC, DateCreate DESC, id DESC");
inline const QString kOrderByBudgetDesc = QStringLiteral(" ORDER BY ifnull(Budget, 0) = 0 ASC, ") +
                                          kBudgetInRoubles +
                                          QStringLiteral(" DESC, DateCreate DESC, id DESC");

/// One row of a list as the grid shows it. Budget is the amount, a blank and the currency.
inline const QString kSelectProjectRow = QStringLiteral(
    "SELECT id, DateCreate, Title, GUID, (ifnull(Budget, '') || ' ' || ifnull(Cy, '')) AS Budget, "
    "link, Unread, Favourite, AnsweredAt, Hidden FROM projects WHERE id = :id");
struct ProjectRowColumn
{
    enum : int
    {
        Id,
        DateCreate,
        Title,
        Guid,
        Budget,
        Link,
        Unread,
        Favourite,
        AnsweredAt,
        Hidden
    };
};

/// The details of the project that became current in a list.
inline const QString kSelectProjectDetails =
    QStringLiteral("SELECT link, description, DescriptionEdited FROM projects WHERE id = :id");
struct ProjectDetailsColumn
{
    enum : int
    {
        Link,
        Description,
        DescriptionEdited
    };
};
/// The description the user typed in the details panel, written when they leave the project.
/// From then on runs keep it.
inline const QString kUpdateProjectDescription =
    QStringLiteral("UPDATE projects SET description = :description, DescriptionEdited = 1 WHERE id = :id");

/// The categories of one project: the section's name, and " / " with the subsection's name
/// when the link is to a subsection, in the order they were linked. The "+" keeps the planner
/// on the index of the project's links: ordered by the key, it would read every link stored.
/// Its column: ValueColumn::Value (CatName).
inline const QString kSelectProjectCategories = QStringLiteral(
    "SELECT category.name || iif(category_1.subcat = 0, '', ' / ' || category_1.name) AS CatName "
    "FROM project_cat INNER JOIN (category INNER JOIN category AS category_1 ON category.cat = "
    "category_1.cat) "
    "ON project_cat.category = category_1.id "
    "WHERE category.subcat = 0 AND project_cat.project = :id ORDER BY +project_cat.id");

// ---- Update run ----------------------------------------------------------------------------

/// A feed's writes share one transaction. It takes the write lock at once, so that a writer on
/// another connection is waited for (busy timeout) instead of failing the run midway.
inline const QString kBeginWrite = QStringLiteral("BEGIN IMMEDIATE");
inline const QString kCommit = QStringLiteral("COMMIT");
inline const QString kRollback = QStringLiteral("ROLLBACK");
/// While a run writes, the write-ahead log is copied into the database once, at the run's end,
/// rather than every 1000 pages: each page is copied once and synced once.
inline const QString kNoAutoCheckpoint = QStringLiteral("PRAGMA wal_autocheckpoint = 0");
inline const QString kCheckpoint = QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)");
/// A project's stored values, so that an item seen again unchanged isn't written again.
inline const QString kSelectStoredProject = QStringLiteral(
    "SELECT id, title, link, description, DateCreate, Budget, Cy, DescriptionEdited FROM projects "
    "WHERE guid = :guid");
struct StoredProjectColumn
{
    enum : int
    {
        Id,
        Title,
        Link,
        Description,
        DateCreate,
        Budget,
        Cy,
        DescriptionEdited
    };
};
/// Its column: KeyColumn::Id (id).
inline const QString kSelectProjectByGuid = QStringLiteral("SELECT id FROM projects WHERE guid = :guid");
/// The new project is unread: the column's default.
inline const QString kInsertProject =
    QStringLiteral("INSERT INTO projects (title, link, description, guid, DateCreate, Budget, Cy) "
                   "VALUES (:title, :link, :description, :guid, :DateCreate, :Budget, :Cy)");
/// The same with the title's sort key (titleSortKey), as a run stores a project.
inline const QString kInsertProjectWithSortKey = QStringLiteral(
    "INSERT INTO projects (title, link, description, guid, DateCreate, Budget, Cy, TitleSortKey) "
    "VALUES (:title, :link, :description, :guid, :DateCreate, :Budget, :Cy, :TitleSortKey)");
/// A description the user has changed keeps the user's text; the other columns follow the feed.
inline const QString kUpdateProject =
    QStringLiteral("UPDATE projects SET DateCreate = :DateCreate, title = :title, link = :link, "
                   "description = CASE WHEN DescriptionEdited THEN description ELSE :description END, "
                   "Budget = :Budget, Cy = :Cy WHERE guid = :guid");

// ---- Category links ------------------------------------------------------------------------

/// A category entry by its names, which a run looks up once per name: a section (:name), or
/// the row :name2 among the rows of the section :name (a subsection, "section / subsection").
/// Its column: KeyColumn::Id (id).
inline const QString kSelectSectionId =
    QStringLiteral("SELECT category.id FROM category WHERE category.subcat = 0 AND category.name = :name");
/// Its column: KeyColumn::Id (id).
inline const QString kSelectSubsectionId = QStringLiteral(
    "SELECT category.id FROM category INNER JOIN category AS category_1 ON category.cat = category_1.cat "
    "WHERE category_1.subcat = 0 AND category_1.name = :name AND category.name = :name2");
/// Its column: KeyColumn::Id (id; only whether a row comes counts).
inline const QString kSelectLink =
    QStringLiteral("SELECT id FROM project_cat WHERE project = :project AND category = :category");
inline const QString kInsertLink =
    QStringLiteral("INSERT INTO project_cat (project, category) VALUES (:project, :category)");

// ---- Subscriptions (settings dialog) -------------------------------------------------------

inline const QString kSelectSections =
    QStringLiteral("SELECT cat, name FROM category WHERE subcat = 0 ORDER BY id");
inline const QString kSelectSubsections =
    QStringLiteral("SELECT subcat, name FROM category WHERE cat = :cat AND subcat <> 0 ORDER BY id");
/// The columns of kSelectSections and kSelectSubsections: the category's number in its level
/// (cat of a section, subcat of a subsection) and its name.
struct CategoryColumn
{
    enum : int
    {
        Number,
        Name
    };
};
/// Its columns are not read: only whether a row comes counts.
inline const QString kSelectSubscription =
    QStringLiteral("SELECT * FROM setCat WHERE subcat = :subcat AND cat = :cat");
inline const QString kInsertSubscription =
    QStringLiteral("INSERT INTO setCat (subcat, cat, name) VALUES (:subcat, :cat, :name)");
/// The subscriptions table opened whole, in its own order; rows are removed by their key.
inline const QString kSelectSubscriptionTable =
    QStringLiteral("SELECT id, cat, subcat, name FROM setCat ORDER BY id");
struct SubscriptionColumn
{
    enum : int
    {
        Id,
        Cat,
        Subcat,
        Name
    };
};
inline const QString kDeleteSubscription = QStringLiteral("DELETE FROM setCat WHERE id = :id");
/// Whether there is any subscription at all (an update run then has something to read).
/// Its column: ValueColumn::Value (whether there is one).
inline const QString kSelectAnySubscription = QStringLiteral("SELECT EXISTS (SELECT 1 FROM setCat)");

// ---- Unread projects -----------------------------------------------------------------------

/// A project is unread from the moment a run stores it new until the user has seen it. The
/// column's default makes every INSERT unread, so the run's statement needs no change; the
/// projects a file held before the column existed are marked read once, with it.
inline const QString kUnreadColumn = QStringLiteral("Unread");
inline const QString kAddUnread =
    QStringLiteral("ALTER TABLE projects ADD COLUMN Unread INTEGER NOT NULL DEFAULT 1");
inline const QString kMarkStoredProjectsRead = QStringLiteral("UPDATE projects SET Unread = 0");
/// Few projects are unread at a time: an index of only those keeps their counts and "mark all
/// read" quick on a list of 100,000.
inline const QString kCreateProjectsUnreadIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS projects_unread ON projects (DateCreate) WHERE Unread <> 0");

/// The unread projects of the recent list or the archive, split at :since as the lists are.
/// Its column: ValueColumn::Value (the count).
inline const QString kCountUnreadRecent =
    QStringLiteral("SELECT count(*) FROM projects WHERE Unread <> 0 AND DateCreate >= :since");
/// Its column: ValueColumn::Value (the count).
inline const QString kCountUnreadArchived =
    QStringLiteral("SELECT count(*) FROM projects WHERE Unread <> 0 AND DateCreate < :since");
/// Hidden projects are never counted: those among the unread, subtracted, are read from the
/// hidden projects' index, so the counts above still read the unread index alone.
/// Its column: ValueColumn::Value (the count).
inline const QString kCountHiddenUnreadRecent = QStringLiteral(
    "SELECT count(*) FROM projects WHERE Hidden <> 0 AND +Unread <> 0 AND +DateCreate >= :since");
/// Its column: ValueColumn::Value (the count).
inline const QString kCountHiddenUnreadArchived = QStringLiteral(
    "SELECT count(*) FROM projects WHERE Hidden <> 0 AND +Unread <> 0 AND +DateCreate < :since");
/// Read from the favourites' index: there are fewer of them than unread projects.
/// Its column: ValueColumn::Value (the count).
inline const QString kCountUnreadFavourites =
    QStringLiteral("SELECT count(*) FROM projects WHERE +Unread <> 0 AND Favourite <> 0 AND Hidden = 0 AND "
                   ":since IS NOT NULL");
inline const QString kSetProjectUnread =
    QStringLiteral("UPDATE projects SET Unread = :unread WHERE id = :id");
/// Every project up to the key :lastId is marked read: those the lists show. What a run stores
/// meanwhile has larger keys and stays unread until the lists show it.
/// The projects kMarkProjectsRead is about to mark read (ValueColumn), so that it can be undone.
inline const QString kSelectUnreadUpTo =
    QStringLiteral("SELECT id FROM projects WHERE Unread <> 0 AND id <= :lastId");
inline const QString kMarkProjectsRead =
    QStringLiteral("UPDATE projects SET Unread = 0 WHERE Unread <> 0 AND id <= :lastId");
/// What a notification says of a new project: its title and budget (amount, a blank, currency).
/// A project the user hid is never named.
inline const QString kSelectProjectHeadline =
    QStringLiteral("SELECT title, (ifnull(Budget, '') || ' ' || ifnull(Cy, '')) AS Budget FROM projects "
                   "WHERE id = :id AND Hidden = 0");
struct ProjectHeadlineColumn
{
    enum : int
    {
        Title,
        Budget
    };
};

/// All a command run for a new project learns of it (its categories: kSelectProjectCategories).
inline const QString kSelectProjectRecord =
    QStringLiteral("SELECT title, link, Budget, Cy, DateCreate, description FROM projects WHERE id = :id");
struct ProjectRecordColumn
{
    enum : int
    {
        Title,
        Link,
        Budget,
        Currency,
        DateCreate,
        Description
    };
};

// ---- Marks the user sets ------------------------------------------------------------------

/// Marks that only the user sets and no run touches: a favourite, the moment a response was sent
/// (local time text as DateCreate; NULL: none), a project hidden from the two lists. The
/// projects a file held before the columns existed get the defaults.
inline const QString kFavouriteColumn = QStringLiteral("Favourite");
inline const QString kAnsweredAtColumn = QStringLiteral("AnsweredAt");
inline const QString kHiddenColumn = QStringLiteral("Hidden");
inline const QString kAddFavourite =
    QStringLiteral("ALTER TABLE projects ADD COLUMN Favourite INTEGER NOT NULL DEFAULT 0");
inline const QString kAddAnsweredAt = QStringLiteral("ALTER TABLE projects ADD COLUMN AnsweredAt TEXT");
inline const QString kAddHidden =
    QStringLiteral("ALTER TABLE projects ADD COLUMN Hidden INTEGER NOT NULL DEFAULT 0");
/// Few projects are hidden or favourites: indexes of only those keep the lists' filter and the
/// favourites page quick on an archive of 100,000.
inline const QString kCreateProjectsHiddenIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS projects_hidden ON projects (Hidden) WHERE Hidden <> 0");
inline const QString kCreateProjectsFavouriteIndex = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS projects_favourite ON projects (DateCreate) WHERE Favourite <> 0");
/// The projects :ids (a JSON array of keys) get the mark :value, in one statement.
inline const QString kSetFavourite =
    QStringLiteral("UPDATE projects SET Favourite = :value WHERE id IN (SELECT value FROM json_each(:ids))");
inline const QString kSetAnsweredAt =
    QStringLiteral("UPDATE projects SET AnsweredAt = :value WHERE id IN (SELECT value FROM json_each(:ids))");
inline const QString kSetHidden =
    QStringLiteral("UPDATE projects SET Hidden = :value WHERE id IN (SELECT value FROM json_each(:ids))");

// ---- Feed health ---------------------------------------------------------------------------

/// How each subscription's feed fared, kept by (cat, subcat) so that it outlives the removal of a
/// subscription and comes back with it. Moments are UTC in ISO 8601 ("2025-07-14T09:15:00Z").
/// ETag and LastModified are the validators of the last answer read in full, ReadWith what they
/// were earned with (the exchange's host and the saved filter): a feed is asked for only "if
/// changed" while both still hold. RetryAfter is the moment before which the exchange asked not
/// to be asked again.
inline const QString kCreateFeedHealth = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS feed_health (cat INTEGER NOT NULL, subcat INTEGER NOT NULL, "
    "LastSuccess TEXT, LastError TEXT NOT NULL DEFAULT '', FailedRuns INTEGER NOT NULL DEFAULT 0, "
    "ETag TEXT NOT NULL DEFAULT '', LastModified TEXT NOT NULL DEFAULT '', "
    "ReadWith TEXT NOT NULL DEFAULT '', RetryAfter TEXT, PRIMARY KEY (cat, subcat))");
inline const QString kSelectFeedHealth = QStringLiteral(
    "SELECT cat, subcat, LastSuccess, LastError, FailedRuns, ETag, LastModified, ReadWith, RetryAfter "
    "FROM feed_health");
struct FeedHealthColumn
{
    enum : int
    {
        Cat,
        Subcat,
        LastSuccess,
        LastError,
        FailedRuns,
        ETag,
        LastModified,
        ReadWith,
        RetryAfter
    };
};
/// A feed read: the failures in a row end, and the validators are the answer's.
inline const QString kRecordFeedRead = QStringLiteral(
    "INSERT INTO feed_health (cat, subcat, LastSuccess, ETag, LastModified, ReadWith) "
    "VALUES (:cat, :subcat, :when, :etag, :lastModified, :filterFingerprint) "
    "ON CONFLICT (cat, subcat) DO UPDATE SET LastSuccess = excluded.LastSuccess, LastError = '', "
    "FailedRuns = 0, ETag = excluded.ETag, LastModified = excluded.LastModified, "
    "ReadWith = excluded.ReadWith, RetryAfter = NULL");
/// A feed that could not be had: one more failed run; the validators of the last read are
/// dropped, so that the next request asks for the whole feed.
inline const QString kRecordFeedFailure =
    QStringLiteral("INSERT INTO feed_health (cat, subcat, LastError, FailedRuns, RetryAfter) "
                   "VALUES (:cat, :subcat, :error, 1, :retryAfter) "
                   "ON CONFLICT (cat, subcat) DO UPDATE SET LastError = excluded.LastError, "
                   "FailedRuns = FailedRuns + 1, RetryAfter = excluded.RetryAfter, ETag = '', "
                   "LastModified = ''");

// ---- Compaction at start-up ----------------------------------------------------------------

/// What compaction would give back: the file's pages, and those of them that are free.
/// Its column: ValueColumn::Value (the number).
inline const QString kPageSize = QStringLiteral("PRAGMA page_size");
/// Its column: ValueColumn::Value (the number).
inline const QString kPageCount = QStringLiteral("PRAGMA page_count");
/// Its column: ValueColumn::Value (the number).
inline const QString kFreePageCount = QStringLiteral("PRAGMA freelist_count");

// ---- Search and title order ---------------------------------------------------------------

/// The full-text index of the projects' titles and descriptions, read from projects itself
/// (external content). Its tokenizer (registerSearchTokenizer) folds letter case, "ё" and
/// accents and stems every word, so no folded copy of the texts is kept anywhere. It keeps which
/// projects hold a term, not where (detail=none) nor how long each text is (columnsize=0): the
/// search asks only for every word somewhere, and a word of several parts is a term of its own.
/// Its prefix indexes answer the first one or two letters of a word being typed at once, instead
/// of merging what every term starting with them holds.
inline const QString kCreateSearchIndex =
    QStringLiteral("CREATE VIRTUAL TABLE projects_search USING fts5(title, description, content='projects', "
                   "content_rowid='id', tokenize='kestrova', detail=none, columnsize=0, prefix='1 2')");
/// What FTS5 answers its API with (sqlite3_bind_pointer of "fts5_api_ptr" to ?1).
inline constexpr char kSelectFts5Api[] = "SELECT fts5(?1)";
/// The definitions of the search index and its triggers as the file holds them, to tell those of
/// an older shape. Columns: DefinitionColumn.
inline const QString kSelectSearchDefinitions = QStringLiteral(
    "SELECT name, sql FROM sqlite_master WHERE name IN ('projects_search', 'projects_search_insert', "
    "'projects_search_delete', 'projects_search_update')");
struct DefinitionColumn
{
    enum : int
    {
        Name,
        Sql
    };
};
/// Defers the indexing of projects inserted from now on in this connection's transaction: the
/// connection's function kestrova_search_deferred() answers the mark (the last key indexed)
/// until kEndSearchDeferral, NULL otherwise. Its column: ValueColumn::Value (the mark).
inline const QString kDeferSearchIndexing =
    QStringLiteral("SELECT kestrova_search_deferred(ifnull((SELECT max(id) FROM projects), 0))");
inline const QString kEndSearchDeferral = QStringLiteral("SELECT kestrova_search_deferred(NULL)");
/// Indexes the projects above :last (the deferral's mark) in one statement.
inline const QString kIndexDeferredProjects =
    QStringLiteral("INSERT INTO projects_search (rowid, title, description) "
                   "SELECT id, title, description FROM projects WHERE id > :last");
inline const QString kRebuildSearchIndex =
    QStringLiteral("INSERT INTO projects_search (projects_search) VALUES ('rebuild')");
/// Triggers keep the index in step with every write to projects: update runs, the user's
/// description edits, compaction. An update that leaves both texts as they were leaves the index
/// alone. A run's transaction defers the indexing of the projects it inserts (see
/// kDeferSearchIndexing): FTS5 writes what it holds at every statement that fires a trigger, so
/// indexing row by row would write a segment per project; the triggers leave the projects above
/// the mark alone, and the transaction indexes them in one statement before it commits.
inline const QString kCreateSearchInsertTrigger =
    QStringLiteral("CREATE TRIGGER projects_search_insert AFTER INSERT ON projects "
                   "WHEN kestrova_search_deferred() IS NULL BEGIN "
                   "INSERT INTO projects_search (rowid, title, description) VALUES (new.id, new.title, "
                   "new.description); END");
inline const QString kCreateSearchDeleteTrigger =
    QStringLiteral("CREATE TRIGGER projects_search_delete AFTER DELETE ON projects "
                   "WHEN kestrova_search_deferred() IS NULL OR old.id <= kestrova_search_deferred() BEGIN "
                   "INSERT INTO projects_search (projects_search, rowid, title, description) "
                   "VALUES ('delete', old.id, old.title, old.description); END");
inline const QString kCreateSearchUpdateTrigger =
    QStringLiteral("CREATE TRIGGER projects_search_update AFTER UPDATE OF title, description ON projects "
                   "WHEN (old.title IS NOT new.title OR old.description IS NOT new.description) AND "
                   "(kestrova_search_deferred() IS NULL OR old.id <= kestrova_search_deferred()) BEGIN "
                   "INSERT INTO projects_search (projects_search, rowid, title, description) "
                   "VALUES ('delete', old.id, old.title, old.description); "
                   "INSERT INTO projects_search (rowid, title, description) "
                   "VALUES (new.id, new.title, new.description); END");
inline const QString kDropSearchIndex = QStringLiteral("DROP TABLE IF EXISTS projects_search");
/// The view that older files indexed (their texts with "ё" as "е"); the tokenizer folds it now.
inline const QString kDropSearchText = QStringLiteral("DROP VIEW IF EXISTS projects_search_text");
inline const QString kDropSearchInsertTrigger =
    QStringLiteral("DROP TRIGGER IF EXISTS projects_search_insert");
inline const QString kDropSearchDeleteTrigger =
    QStringLiteral("DROP TRIGGER IF EXISTS projects_search_delete");
inline const QString kDropSearchUpdateTrigger =
    QStringLiteral("DROP TRIGGER IF EXISTS projects_search_update");

/// The projects whose title or description holds every word of :words (an FTS5 query made by
/// searchExpression), by key.
/// Its column: KeyColumn::Id (rowid).
inline const QString kSelectMatchingProjectIds =
    QStringLiteral("SELECT rowid FROM projects_search WHERE projects_search MATCH :words ORDER BY rowid");

/// The title's sort key (titleSortKey), which the writer stores with the title. A plain text
/// column and a plain index, so that other SQLite tools read the file as they did.
inline const QString kTitleSortKeyColumn = QStringLiteral("TitleSortKey");
inline const QString kAddTitleSortKey = QStringLiteral("ALTER TABLE projects ADD COLUMN TitleSortKey TEXT");
inline const QString kCreateTitleSortKeyIndex = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS projects_title_key ON projects (TitleSortKey, DateCreate DESC, id DESC)");
/// The budget order's index. Of SQLite's own functions only, so other tools read the file.
inline const QString kCreateBudgetValueIndex =
    QStringLiteral(
        "CREATE INDEX IF NOT EXISTS projects_budget_value ON projects (ifnull(Budget, 0) = 0 DESC, ") +
    kBudgetInRoubles + QStringLiteral(", DateCreate DESC, id DESC)");
/// The descending budget order's index.
inline const QString kCreateBudgetValueDescIndex =
    QStringLiteral(
        "CREATE INDEX IF NOT EXISTS projects_budget_value_desc ON projects (ifnull(Budget, 0) = 0, ") +
    kBudgetInRoubles + QStringLiteral(" DESC, DateCreate DESC, id DESC)");
/// Rows without a key: those of older files, and those that other tools wrote.
inline const QString kSelectTitlesWithoutSortKey =
    QStringLiteral("SELECT id, title FROM projects WHERE TitleSortKey IS NULL");
/// The way the file's title keys were made (titleSortKey), in SQLite's user version: below
/// kTitleKeysVersion they sort numbers as text and are made anew. No table or row of the file
/// changes for it, so other tools read it as they did.
inline constexpr int kTitleKeysVersion = 2;
inline const QString kSelectUserVersion = QStringLiteral("PRAGMA user_version");
inline const QString kSetTitleKeysVersion = QStringLiteral("PRAGMA user_version = 2");
inline const QString kClearTitleSortKeys = QStringLiteral("UPDATE projects SET TitleSortKey = NULL");
struct TitleColumn
{
    enum : int
    {
        Id,
        Title
    };
};
inline const QString kUpdateTitleSortKey =
    QStringLiteral("UPDATE projects SET TitleSortKey = :TitleSortKey WHERE id = :id");

// ---- Market figures ------------------------------------------------------------------------

/// The market's figures take the dates the program writes, which begin with the year's digits:
/// a text another tool left there (a word, a NULL) falls outside ':' (the character after '9').
/// The projects since :since (local time text; '' for the whole archive) with their dates and
/// budgets in roubles (0: without a budget, by the filter's rates), read from
/// kCreateDateBudgetIndex alone: the rows themselves, with their descriptions, are spread over
/// most of the file.
inline const QString kSelectMarketProjects =
    QStringLiteral("SELECT id, DateCreate, ") + kBudgetInRoubles +
    QStringLiteral(" FROM projects "
                   "WHERE DateCreate >= :since AND DateCreate < ':'");
struct MarketProjectColumn
{
    enum : int
    {
        Id,
        DateCreate,
        Roubles
    };
};
/// The category links of the projects :first to :last (keys), by project, from their index
/// alone.
inline const QString kSelectMarketLinks = QStringLiteral(
    "SELECT project, category FROM project_cat WHERE project BETWEEN :first AND :last ORDER BY project");
struct MarketLinkColumn
{
    enum : int
    {
        Project,
        Category
    };
};
/// Which subscriptions a link to each category falls under: a subscription to a whole section
/// takes every link into it, one to a subsection the links to that subsection.
inline const QString kSelectMarketCategorySubscriptions =
    QStringLiteral("SELECT c.id, s.id FROM category AS c "
                   "JOIN setCat AS s ON s.cat = c.cat AND s.subcat IN (0, c.subcat)");
struct MarketCategorySubscriptionColumn
{
    enum : int
    {
        Category,
        Subscription
    };
};
/// The subscriptions as the settings list them: their key and name.
inline const QString kSelectMarketSections = QStringLiteral("SELECT id, name FROM setCat ORDER BY id");
struct MarketSectionColumn
{
    enum : int
    {
        Id,
        Name
    };
};
/// Whether the archive holds any project at all. Its column: ValueColumn::Value.
inline const QString kSelectAnyProject = QStringLiteral("SELECT EXISTS (SELECT 1 FROM projects)");
/// The projects of some days, :from inclusive to :to exclusive (local time text), by key.
/// Its column: KeyColumn::Id (id).
inline const QString kSelectProjectIdsBetween =
    QStringLiteral("SELECT id FROM projects WHERE DateCreate >= :from AND DateCreate < :to ORDER BY id");

} // namespace kestrova::store::sql
