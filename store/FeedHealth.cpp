/*
 * Reads and records each feed's health: its last success, its last error and failed-run count, its
 * ETag and Last-Modified validators, the filter fingerprint it was read with, and a retry moment.
 * readFeedHealth loads all rows into a hash keyed by category and subcategory. recordFeedRead and
 * recordFeedFailure each write one row through a prepared statement. Moments pass as UTC ISO text.
 * Validators go through plainValidator both when stored and when read.
 */
#include "store/FeedHealth.h"

#include "store/Query.h"
#include "store/Sql.h"

namespace kestrova::store {

namespace {

using namespace Qt::StringLiterals;

/// Moments are stored in UTC, so that a change of the clock's zone never moves them.
QVariant storedMoment(const QDateTime& moment)
{
    // A moment at 15:00 +03:00 is stored as 12:00Z. An invalid moment binds a string-typed null,
    // so the column gets NULL rather than empty text.
    return moment.isValid() ? QVariant(moment.toUTC().toString(Qt::ISODate))
                            : QVariant(QMetaType(QMetaType::QString));
}

QDateTime readMoment(const QVariant& stored)
{
    // NULL, or text that isn't ISO, reads back as an invalid QDateTime.
    return stored.isNull() ? QDateTime() : QDateTime::fromString(stored.toString(), Qt::ISODate);
}

/// A stored validator; none when it is not plain. Read as text, so that no character outside
/// Latin-1 turns into a '?' that would pass for plain.
QByteArray storedValidator(const QVariant& stored)
{
    const QString text = stored.toString();
    // The characters are checked before toLatin1, which would turn a non-Latin-1 character into a
    // printable '?'.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return {};
    return plainValidator(text.toLatin1());
}

} // namespace

QByteArray plainValidator(const QByteArray& value)
{
    // An empty result means there is no validator. A value is refused when it is too long or holds
    // any byte outside printable ASCII.
    if (value.size() > kMaxValidatorLength)
        return {};
    for (const char c : value)
        if (c < 0x20 || c > 0x7e) // a char above 0x7F is negative
            return {};
    return value;
}

QHash<FeedKey, FeedHealth> readFeedHealth(const QSqlDatabase& db)
{
    using Column = sql::FeedHealthColumn;
    QSqlQuery query = exec(db, sql::kSelectFeedHealth);
    QHash<FeedKey, FeedHealth> rows;
    while (query.next()) {
        FeedHealth health;
        health.cat = query.value(Column::Cat).toInt();
        health.subcat = query.value(Column::Subcat).toInt();
        health.lastSuccess = readMoment(query.value(Column::LastSuccess));
        health.lastError = query.value(Column::LastError).toString();
        health.failedRuns = query.value(Column::FailedRuns).toInt();
        health.etag = storedValidator(query.value(Column::ETag));
        health.lastModified = storedValidator(query.value(Column::LastModified));
        health.filterFingerprint = query.value(Column::ReadWith).toString();
        health.retryAfter = readMoment(query.value(Column::RetryAfter));
        // When two rows share a key, the later one replaces the earlier.
        rows.insert({health.cat, health.subcat}, health);
    }
    return rows;
}

void recordFeedRead(const QSqlDatabase& db, qint32 cat, qint32 subcat, const QDateTime& when,
                    const QByteArray& etag, const QByteArray& lastModified, const QString& filterFingerprint)
{
    QSqlQuery record = prepare(db, sql::kRecordFeedRead);
    record.bindValue(u":cat"_s, cat);
    record.bindValue(u":subcat"_s, subcat);
    record.bindValue(u":when"_s, storedMoment(when));
    // The validators are filtered before they are stored, so a value that reading would refuse is
    // never stored as it came.
    record.bindValue(u":etag"_s, boundText(QString::fromLatin1(plainValidator(etag))));
    record.bindValue(u":lastModified"_s, boundText(QString::fromLatin1(plainValidator(lastModified))));
    record.bindValue(u":filterFingerprint"_s, boundText(filterFingerprint));
    exec(record);
}

void recordFeedFailure(const QSqlDatabase& db, qint32 cat, qint32 subcat, const QString& error,
                       const QDateTime& retryAfter)
{
    QSqlQuery record = prepare(db, sql::kRecordFeedFailure);
    record.bindValue(u":cat"_s, cat);
    record.bindValue(u":subcat"_s, subcat);
    record.bindValue(u":error"_s, boundText(error));
    record.bindValue(u":retryAfter"_s, storedMoment(retryAfter));
    exec(record);
}

} // namespace kestrova::store
