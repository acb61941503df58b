#pragma once

#include "harvest/FeedFetcher.h"
#include "settings/Settings.h"
#include "store/Subscriptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QUrl>

namespace kestrova::harvest {

/// One subscription's part in a run.
struct PlannedFeed
{
    store::Subscription subscription;
    QUrl address;
    /// The exchange's two request headers, and the validators of the feed's last full answer
    /// while they hold (see RunPlan::filterFingerprint).
    FeedFetcher::Headers headers;
    /// The validators stored for the feed: kept when an answer 304 brings none.
    QByteArray etag;
    QByteArray lastModified;
    /// Valid: the exchange asked for a pause until then (at most RunPlan::kLongestWaitSeconds
    /// from the plan's moment), and the feed is not asked for.
    QDateTime waitUntil;

    bool isDue() const { return !waitUntil.isValid(); }
};

/// A run's first step: which subscriptions it reads, in their order, which of them wait for a
/// pause the exchange asked for, and how each due one is asked for.
class RunPlan
{
public:
    /// The longest wait an exchange's "Retry-After" can impose: a feed is never left for longer,
    /// counted from when the answer came and again from when a run reads the stored end.
    static constexpr qint64 kLongestWaitSeconds = 24 * 3600;

    /// Reads the subscriptions and, when there are any, their feeds' health (creating its table in
    /// a file of an older version). Throws store::StoreError.
    static RunPlan read(const QSqlDatabase& db, const QString& host, const settings::SavedFilter& filter,
                        const QDateTime& now);

    /// What a feed's validators hold for: the exchange's host and the filter that its items were
    /// taken with. A feed is asked for "only if changed" while both are as they were, so that a
    /// changed filter gets the items it now lets through at the next run.
    static QString filterFingerprint(const QString& host, const settings::SavedFilter& filter);

    /// The address of a subscription's feed on `host`.
    static QUrl feedAddress(const QString& host, const store::Subscription& subscription);

    const QList<PlannedFeed>& feeds() const { return m_feeds; }
    /// The fingerprint that the feeds read in this run are recorded with.
    const QString& fingerprint() const { return m_fingerprint; }

private:
    QList<PlannedFeed> m_feeds;
    QString m_fingerprint;
};

} // namespace kestrova::harvest
