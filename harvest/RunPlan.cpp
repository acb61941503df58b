#include "harvest/RunPlan.h"

#include "store/FeedHealth.h"
#include "store/Schema.h"

#include <QCryptographicHash>

#include <algorithm>

namespace kestrova::harvest {

namespace {

using namespace Qt::StringLiterals;

/// The request headers the exchange has always been sent.
const FeedFetcher::Headers kFeedHeaders = {
    {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
    {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"},
};

/// The feed's request headers, with the validators of its last full answer while they hold.
FeedFetcher::Headers feedHeaders(const store::FeedHealth* health, const QString& fingerprint)
{
    FeedFetcher::Headers headers = kFeedHeaders;
    if (health && health->filterFingerprint == fingerprint) {
        if (!health->etag.isEmpty())
            headers.append({FeedFetcher::kIfNoneMatch, health->etag});
        if (!health->lastModified.isEmpty())
            headers.append({FeedFetcher::kIfModifiedSince, health->lastModified});
    }
    return headers;
}

} // namespace

RunPlan RunPlan::read(const QSqlDatabase& db, const QString& host, const settings::SavedFilter& filter,
                      const QDateTime& now)
{
    RunPlan plan;
    const QList<store::Subscription> subscriptions = store::readSubscriptions(db);
    if (subscriptions.isEmpty())
        return plan;
    store::addFeedHealth(db);
    const QHash<store::FeedKey, store::FeedHealth> health = store::readFeedHealth(db);
    plan.m_fingerprint = filterFingerprint(host, filter);
    plan.m_feeds.reserve(subscriptions.size());
    for (const store::Subscription& subscription : subscriptions) {
        PlannedFeed& feed = plan.m_feeds.emplace_back();
        feed.subscription = subscription;
        feed.address = feedAddress(host, subscription);
        const auto found = health.constFind({subscription.cat, subscription.subcat});
        const store::FeedHealth* stored = found == health.cend() ? nullptr : &*found;
        feed.headers = feedHeaders(stored, plan.m_fingerprint);
        if (stored) {
            feed.etag = stored->etag;
            feed.lastModified = stored->lastModified;
            // A feed whose exchange asked for a pause is left alone until then, but never for
            // longer than the longest wait from now: the end stored may have been reckoned by a
            // clock that was wrong, or written by another tool.
            if (stored->retryAfter > now)
                feed.waitUntil = std::min(stored->retryAfter, now.addSecs(kLongestWaitSeconds));
        }
    }
    return plan;
}

QString RunPlan::filterFingerprint(const QString& host, const settings::SavedFilter& filter)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QStringList parts = {host,
                               QString::number(filter.budgetBegin),
                               QString::number(filter.budgetEnd),
                               filter.currency,
                               filter.keywords,
                               QString::number(filter.acceptWithoutBudget),
                               filter.excludeKeywords};
    hash.addData(parts.join(u'\n').toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QUrl RunPlan::feedAddress(const QString& host, const store::Subscription& subscription)
{
    // Numbers, as the subscription holds them: nothing in them can change the address's shape.
    const QString query = u"subcategory="_s + QString::number(subscription.subcat) + u"&category="_s +
                          QString::number(subscription.cat);
    return QUrl(u"https://"_s + host + u"/rss/all.xml?"_s + query, QUrl::StrictMode);
}

} // namespace kestrova::harvest
