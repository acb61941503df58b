#pragma once

// Plain values that cross from the update run's thread to whoever started the run.

#include "base/FailureKind.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

namespace kestrova::harvest {

/// What a run works on. The run opens its own connection to `databasePath` and reads the
/// network settings from `iniFileName` when it starts.
struct RunConfig
{
    QString databasePath; ///< absolute path of db.mdb
    QString iniFileName;  ///< full path of Kestrova.ini
};

/// One subscription's feed, after it was read (or failed).
struct FeedReport
{
    int cat = 0;
    int subcat = 0;
    QString name;         ///< the subscription's display name
    int index = 0;        ///< its place in the run, from 1
    int total = 0;        ///< the run's number of subscriptions
    bool fetched = false; ///< false: the feed could not be had and was skipped
    QString error;        ///< why it was skipped, or the database error that ended the run in it
    FailureKind errorKind = FailureKind::None;
    int httpStatus = 0; ///< the answer's status, when one came
    int items = 0;      ///< items read
    int skipped = 0;    ///< items that couldn't be read (an element missing or unreadable, a bad date)
    int accepted = 0;   ///< items that passed the filter
    int inserted = 0;   ///< new projects
    int updated = 0;    ///< known projects whose row changed
    int unchanged = 0;  ///< known projects whose row held the item's values already

    // Conditional requests and the pauses the exchange asks for.
    bool notModified = false; ///< read, and unchanged since the last read (nothing was sent)
    bool deferred = false;    ///< not asked for: the exchange asked to be left alone until waitUntil
    QDateTime waitUntil;      ///< the end of a wait the exchange asked for (deferred, or a 429/503)
};

/// The whole run, handed to the end-of-run duties.
struct RunSummary
{
    int newProjects = 0; ///< the new-project counter (it grows before an INSERT runs)
    int feedsRead = 0;
    int feedsFailed = 0;
    int items = 0;
    int skipped = 0;
    int accepted = 0;
    int inserted = 0;
    int updated = 0;
    int unchanged = 0;
    int subscriptions = 0;         ///< subscriptions the run set out to read
    QList<FeedReport> failedFeeds; ///< the feeds that could not be had, in subscription order
    bool stopped = false;          ///< a stop request ended it early
    QString error;                 ///< the error that ended it early, if any
    FailureKind errorKind = FailureKind::None;
    /// The feeds left alone as the exchange asked (not failures), in subscription order.
    QList<FeedReport> deferredFeeds;
    /// The keys of the projects the run stored new, in the order it stored them.
    QList<qint64> newProjectIds;
};

} // namespace kestrova::harvest

Q_DECLARE_METATYPE(kestrova::harvest::FeedReport)
Q_DECLARE_METATYPE(kestrova::harvest::RunSummary)
Q_DECLARE_METATYPE(kestrova::settings::VersionNotice)
