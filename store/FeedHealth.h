#pragma once

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <utility>

namespace kestrova::store {

/// How one subscription's feed fared in the runs, kept by its (cat, subcat).
struct FeedHealth
{
    qint32 cat = 0;
    qint32 subcat = 0;
    QDateTime lastSuccess; ///< the last time it was read (or found unchanged); invalid: never
    QString lastError;     ///< why the last run could not have it; empty after a read
    int failedRuns = 0;    ///< runs in a row that could not have it
    /// The last full answer's validators, sent back to ask for the feed only if it changed.
    QByteArray etag;
    QByteArray lastModified;
    /// What the validators were earned with: a fingerprint of the exchange's host and the saved
    /// filter (the column ReadWith). They are sent back only while it still holds.
    QString filterFingerprint;
    /// The exchange asked not to be asked for it before this moment; invalid: no such request.
    QDateTime retryAfter;
};

/// The longest validator ("ETag", "Last-Modified") that is kept and sent back.
constexpr qsizetype kMaxValidatorLength = 256;

/// `value` when it can go back into a request header as it is: plain visible ASCII (no CR, LF,
/// NUL or other control bytes, nothing above 0x7E) of at most kMaxValidatorLength bytes; else
/// empty. A server or another tool that wrote the file may give anything.
QByteArray plainValidator(const QByteArray& value);

/// A subscription's feed: its (cat, subcat).
using FeedKey = std::pair<qint32, qint32>;

/// Every subscription's health that was ever recorded (removed subscriptions too), by its feed.
/// The update run and the settings dialog both read it here; validators that are not plain
/// (plainValidator) are read as none. Throws StoreError.
QHash<FeedKey, FeedHealth> readFeedHealth(const QSqlDatabase& db);

/// The feed of (cat, subcat) was read at `when`, or found unchanged: its failures in a row end,
/// a wait asked for ends, and the given validators replace the stored ones (those that are not
/// plain are stored as none). Throws StoreError.
void recordFeedRead(const QSqlDatabase& db, qint32 cat, qint32 subcat, const QDateTime& when,
                    const QByteArray& etag, const QByteArray& lastModified, const QString& filterFingerprint);

/// The feed of (cat, subcat) could not be had: one more failed run with `error`; `retryAfter`
/// (invalid: none) is the moment the exchange asked to be left alone until. The validators of the
/// last read are dropped: a request they went out with may have failed because of them, so the
/// next one asks for the whole feed. Throws StoreError.
void recordFeedFailure(const QSqlDatabase& db, qint32 cat, qint32 subcat, const QString& error,
                       const QDateTime& retryAfter);

} // namespace kestrova::store
