#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace kestrova::store {

/// The schema version that this program creates.
inline const QString kSchemaVersion = QStringLiteral("1.3");

/// How long an upgrade waits for the write lock that another process holds (most likely for its
/// own upgrade of the same older file, which takes seconds on a large archive).
inline constexpr std::chrono::milliseconds kUpgradeWait = std::chrono::minutes(3);

/// What the upgrade is doing, for a caller that shows it.
enum class UpgradeStep
{
    Waiting,            ///< another process holds the database (its own upgrade, most likely)
    AddingColumns,      ///< the columns and tables that the file lacks are added
    RebuildingProjects, ///< projects is copied into a table with the guid's width
    SortingTitles,      ///< titles get their sort keys
    IndexingSearch,     ///< the full-text index is made from every project
};

/// Called as a step begins, each step at most once, only when there is work for it: a file that
/// is up to date reports nothing. Called on the upgrading thread.
using UpgradeProgress = std::function<void(UpgradeStep)>;

/// Rows done of the current step's `total`, now and then during a long step (at its start with
/// none done, at its end with all). Called on the upgrading thread.
using UpgradeRowsProgress = std::function<void(qint64 done, qint64 total)>;

/// What an upgrade tells a caller that shows it: the step that begins, and how far it is.
struct UpgradeHooks
{
    UpgradeProgress step;
    UpgradeRowsProgress rows;
};

/// What the step does, as the user reads it (the window and kestrova-update show it).
QString upgradeStepText(UpgradeStep step);

/// Whether upgradeSchema has anything to do for the file: reads only, takes no write lock.
/// Throws StoreError.
bool upgradeNeeded(const QSqlDatabase& db);

/// Brings an open database up to date and returns the schema version found: adds the
/// columns that files of earlier versions lack (with their defaults; projects stored before the
/// unread mark existed count as read), keeps the 255-character width of projects.guid (on every
/// start; a longer guid that an older version stored is cut to its first 255 characters, which
/// no key of a run will ever be stored as twice, since runs don't store longer keys; the table's
/// key counter is kept, so a removed project's key is never given again), gives titles without a
/// sort key their key, makes the full-text index of titles and descriptions when the file lacks
/// it (filled from the projects; the first start of a large older file takes a few seconds for
/// it), reads the version record, and turns a database without table info (version "1.1") into
/// version "1.3". Any other version, and an info table without a "DB_Version" row (empty result),
/// is left as it is.
///
/// Safe against another process upgrading the same file at the same moment: what is missing is
/// read first without a lock (a file that is up to date costs no write transaction), then all of
/// it is done in one write transaction (BEGIN IMMEDIATE) that reads the file's shape again once
/// it holds the lock. That lock is waited for up to `wait`, then StoreError (FailureKind::DatabaseBusy) is
/// thrown. All or nothing: a failure leaves the file as it was. Throws StoreError.
QString upgradeSchema(const QSqlDatabase& db, const UpgradeProgress& progress = {},
                      std::chrono::milliseconds wait = kUpgradeWait);
/// As above, with the rows done of the long steps told too.
QString upgradeSchema(const QSqlDatabase& db, const UpgradeHooks& hooks,
                      std::chrono::milliseconds wait = kUpgradeWait);

/// Adds the table of the feeds' health when the file lacks it. Part of upgradeSchema; an update
/// run calls it too, since kestrova-update may be the first to open an older file. Throws
/// StoreError.
void addFeedHealth(const QSqlDatabase& db);

/// The names of the database's tables and views, without the engine's own tables.
QStringList tableNames(const QSqlDatabase& db);

} // namespace kestrova::store
