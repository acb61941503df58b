#include "harvest/UpdateRun.h"

#include "base/Logging.h"
#include "harvest/BudgetFilter.h"
#include "harvest/FeedFetcher.h"
#include "harvest/FeedReader.h"
#include "harvest/HarvestError.h"
#include "harvest/PendingFetch.h"
#include "harvest/ProjectWriter.h"
#include "harvest/VersionCheck.h"
#include "settings/IniFile.h"
#include "store/Connection.h"
#include "store/FeedHealth.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRunnable>
#include <QThreadPool>
#include <QTimeZone>
#include <QUrl>

#include <future>
#include <optional>

namespace kestrova::harvest {

namespace {

using namespace Qt::StringLiterals;

/// The request headers the exchange has always been sent.
const FeedFetcher::Headers kFeedHeaders = {
    {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
    {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"},
};

/// The longest wait an exchange's "Retry-After" can impose: a feed is never left for longer.
constexpr qint64 kLongestWaitSeconds = 24 * 3600;

struct Subscription
{
    QString cat;
    QString subcat;
    QString name;
};

using FeedKey = std::pair<qint32, qint32>; // (cat, subcat)

/// A feed read and its items turned into FeedItems (nullopt: an item that can't be read).
struct ParsedFeed
{
    bool wellFormed = false;
    QString error;
    QList<std::optional<FeedItem>> items;
};

ParsedFeed parseFeed(const QByteArray& body)
{
    const FeedDocument document = readFeed(body);
    ParsedFeed parsed;
    parsed.wellFormed = document.wellFormed;
    parsed.error = document.error;
    parsed.items.reserve(document.items.size());
    for (const RawFeedItem& raw : document.items) {
        try {
            parsed.items.append(makeFeedItem(raw));
        } catch (const HarvestError& error) {
            qCWarning(log) << "item skipped:" << error.message();
            parsed.items.append(std::nullopt);
        }
    }
    return parsed;
}

/// A feed on its way: fetched (or failed), being parsed on the helper thread.
struct FeedWork
{
    FeedReport report;
    std::future<ParsedFeed> parsed; // invalid when the fetch failed or found the feed unchanged
    QByteArray etag;                // the validators to keep once it is read
    QByteArray lastModified;
};

/// What a feed's validators hold for: the exchange's host and the filter that its items were
/// taken with. A feed is asked for "only if changed" while both are as they were, so that a
/// changed filter gets the items it now lets through at the next run.
QString readWith(const QString& host, const settings::SavedFilter& filter)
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

QHash<FeedKey, store::FeedHealth> readHealth(const QSqlDatabase& db)
{
    QHash<FeedKey, store::FeedHealth> health;
    for (const store::FeedHealth& feed : store::readFeedHealth(db))
        health.insert({feed.cat, feed.subcat}, feed);
    return health;
}

/// The feed's request: the exchange's two headers, and the validators of its last full answer
/// while they hold (see readWith).
FeedFetcher::Headers feedHeaders(const store::FeedHealth* health, const QString& fingerprint)
{
    FeedFetcher::Headers headers = kFeedHeaders;
    if (health && health->readWith == fingerprint) {
        if (!health->etag.isEmpty())
            headers.append({FeedFetcher::kIfNoneMatch, health->etag});
        if (!health->lastModified.isEmpty())
            headers.append({FeedFetcher::kIfModifiedSince, health->lastModified});
    }
    return headers;
}

QList<Subscription> readSubscriptions(const QSqlDatabase& db)
{
    QSqlQuery query = store::exec(db, store::sql::kSelectSubscriptions);
    QList<Subscription> subscriptions;
    while (query.next())
        subscriptions.append(
            {query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return subscriptions;
}

QUrl feedAddress(const QString& host, const Subscription& subscription)
{
    // The values come from the database: encoded, so that they can't change the address's shape.
    const QString query = u"subcategory="_s +
                          QString::fromLatin1(QUrl::toPercentEncoding(subscription.subcat)) +
                          u"&category="_s + QString::fromLatin1(QUrl::toPercentEncoding(subscription.cat));
    return QUrl(u"https://"_s + host + u"/rss/all.xml?"_s + query, QUrl::StrictMode);
}

/// The run's writes reach the database file when it ends, however it ends.
struct CheckpointAtEnd
{
    QSqlDatabase db;
    ~CheckpointAtEnd()
    {
        try {
            store::exec(db, store::sql::kCheckpoint);
        } catch (const store::StoreError& error) {
            // A checkpoint that can't be made now is made by a later one; nothing is lost.
            qCWarning(log) << "checkpoint at the run's end:" << error.message();
        }
    }
};

void addUp(RunSummary& summary, const FeedReport& report)
{
    summary.items += report.items;
    summary.skipped += report.skipped;
    summary.accepted += report.accepted;
    summary.inserted += report.inserted;
    summary.updated += report.updated;
    summary.unchanged += report.unchanged;
}

/// The feed's items into the database, in a transaction that the caller commits; false when a
/// stop request cut it short. A database error keeps what was written before it and ends the run
/// (rethrown).
bool storeFeed(const ParsedFeed& feed, ProjectWriter& writer, SharedState& state,
               const std::atomic_bool& stop, FeedReport& report, RunSummary& summary)
{
    try {
        for (const std::optional<FeedItem>& item : feed.items) {
            if (stop) {
                summary.stopped = true;
                return false;
            }
            ++report.items;
            if (!item) {
                ++report.skipped; // a malformed item: nothing stored, the feed goes on
                continue;
            }
            if (!acceptItem(*item, state.savedFilter())) // the filter as it is now
                continue;
            ++report.accepted;
            writer.begin();
            const ProjectWriter::Result stored = writer.store(*item, summary.newProjects);
            switch (stored.stored) {
            case ProjectWriter::Stored::Inserted:
                ++report.inserted;
                summary.newProjectIds.append(stored.project);
                break;
            case ProjectWriter::Stored::Updated:
                ++report.updated;
                break;
            case ProjectWriter::Stored::Unchanged:
                ++report.unchanged;
                break;
            }
            writer.linkCategories(stored, item->categoryLine);
        }
    } catch (const store::StoreError&) {
        writer.commitAfterError();
        throw;
    }
    return true;
}

/// Steps from the subscriptions to the stored projects. Throws on an error that ends the run.
///
/// Three things overlap: the next feed travels (it is asked for as soon as the current answer's
/// headers are in, so its request carries every cookie set so far), the current feed is parsed
/// on a helper thread, and the previous one is stored on this thread. Feeds are reported and
/// stored in subscription order.
void harvest(const RunConfig& config, const settings::NetworkSettings& network, FeedFetcher& fetcher,
             SharedState& state, const std::atomic_bool& stop, const RunCallbacks& callbacks,
             RunSummary& summary)
{
    store::Connection connection;
    connection.openFile(config.databasePath);
    const QSqlDatabase db = connection.database();
    const QList<Subscription> subscriptions = readSubscriptions(db);
    summary.subscriptions = int(subscriptions.size());
    if (subscriptions.isEmpty())
        return;
    store::addFeedHealth(db);
    const QHash<FeedKey, store::FeedHealth> health = readHealth(db);
    const QString fingerprint = readWith(network.exchangeHost, state.savedFilter());
    const QDateTime runStart = QDateTime::currentDateTimeUtc();
    const auto healthOf = [&](const Subscription& subscription) -> const store::FeedHealth* {
        const auto found = health.constFind({subscription.cat.toInt(), subscription.subcat.toInt()});
        return found == health.cend() ? nullptr : &*found;
    };
    // A feed whose exchange asked for a pause is left alone until then.
    QList<QDateTime> waitUntil;
    for (const Subscription& subscription : subscriptions) {
        const store::FeedHealth* feed = healthOf(subscription);
        waitUntil.append(feed && feed->retryAfter > runStart ? feed->retryAfter : QDateTime());
    }
    store::exec(db, store::sql::kNoAutoCheckpoint);
    const CheckpointAtEnd checkpoint{db};
    ProjectWriter writer(db);
    QThreadPool parser; // waits for a parse in progress when the run ends early
    parser.setMaxThreadCount(1);

    const auto finish = [&](FeedWork& work) {
        FeedReport& report = work.report;
        if (report.deferred) {
            summary.deferredFeeds.append(report);
            if (callbacks.feedFinished)
                callbacks.feedFinished(report);
            return;
        }
        if (stop && !work.parsed.valid() && !report.notModified)
            return; // its request was cut off by the stop request: neither read nor failed
        std::optional<ParsedFeed> feed;
        if (work.parsed.valid()) {
            feed = work.parsed.get();
            if (!feed->wellFormed) {
                report.error = feed->error;
                report.errorKind = FailureKind::NotAFeed;
            }
        }
        try {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            if (report.notModified) {
                report.fetched = true;
                ++summary.feedsRead;
                store::recordFeedRead(db, report.cat, report.subcat, now, work.etag, work.lastModified,
                                      fingerprint);
            } else if (!feed || !feed->wellFormed) {
                // A feed that can't be had is skipped; the next one follows.
                qCWarning(log) << "feed" << report.name << "not read:" << report.error;
                ++summary.feedsFailed;
                summary.failedFeeds.append(report);
                store::recordFeedFailure(db, report.cat, report.subcat, report.error, report.waitUntil);
            } else {
                report.fetched = true;
                ++summary.feedsRead;
                // The items and the feed's health in one transaction. A feed cut short keeps no
                // validators: all of it is asked for next time.
                try {
                    const bool complete = storeFeed(*feed, writer, state, stop, report, summary);
                    writer.begin();
                    store::recordFeedRead(db, report.cat, report.subcat, now,
                                          complete ? work.etag : QByteArray(),
                                          complete ? work.lastModified : QByteArray(), fingerprint);
                    writer.commit();
                } catch (const store::StoreError&) {
                    writer.commitAfterError(); // what was written before the error stays
                    throw;
                }
            }
        } catch (const store::StoreError& error) {
            report.error = error.message();
            report.errorKind = FailureKind::Database;
            addUp(summary, report);
            if (callbacks.feedFinished)
                callbacks.feedFinished(report);
            throw;
        }
        addUp(summary, report);
        if (callbacks.feedFinished)
            callbacks.feedFinished(report);
    };

    std::unique_ptr<PendingFetch> next;
    const auto startNext = [&](qsizetype i) {
        while (i < subscriptions.size() && waitUntil[i].isValid())
            ++i; // not asked for
        if (!next && i < subscriptions.size() && !stop)
            next = fetcher.start(feedAddress(network.exchangeHost, subscriptions[i]),
                                 feedHeaders(healthOf(subscriptions[i]), fingerprint));
    };
    startNext(0);
    std::optional<FeedWork> previous;
    for (qsizetype i = 0; i < subscriptions.size() && !stop; ++i) {
        const Subscription& subscription = subscriptions[i];
        FeedWork work;
        work.report.cat = subscription.cat.toInt();
        work.report.subcat = subscription.subcat.toInt();
        work.report.name = subscription.name;
        work.report.index = int(i + 1);
        work.report.total = int(subscriptions.size());
        if (callbacks.feedStarted)
            callbacks.feedStarted(work.report);

        if (waitUntil[i].isValid()) {
            work.report.deferred = true;
            work.report.waitUntil = waitUntil[i];
            if (previous)
                finish(*previous);
            previous = std::move(work);
            continue;
        }
        const std::unique_ptr<PendingFetch> current = std::move(next);
        FetchResult fetched = fetcher.take(*current, [&] { startNext(i + 1); });
        startNext(i + 1);
        if (fetched.notModified) {
            // The validators sent stay unless the answer gave new ones.
            const store::FeedHealth* feed = healthOf(subscription);
            work.report.notModified = true;
            work.etag = fetched.etag.isEmpty() && feed ? feed->etag : fetched.etag;
            work.lastModified =
                fetched.lastModified.isEmpty() && feed ? feed->lastModified : fetched.lastModified;
        } else if (fetched.ok()) {
            work.etag = fetched.etag;
            work.lastModified = fetched.lastModified;
            auto job = std::make_shared<std::packaged_task<ParsedFeed()>>(
                [body = std::move(fetched.body)] { return parseFeed(body); });
            work.parsed = job->get_future();
            parser.start(QRunnable::create([job] { (*job)(); }));
        } else {
            work.report.error = fetched.error;
            work.report.errorKind = fetched.errorKind;
            if (fetched.retryAfter.isValid()) {
                // Whole seconds, as the health keeps it.
                const QDateTime now =
                    QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());
                if (fetched.retryAfter > now)
                    work.report.waitUntil = std::min(fetched.retryAfter, now.addSecs(kLongestWaitSeconds));
            }
        }
        work.report.httpStatus = fetched.httpStatus;

        if (previous)
            finish(*previous);
        previous = std::move(work);
    }
    if (previous)
        finish(*previous); // after a stop request it stores nothing more
    if (stop)
        summary.stopped = true;
}

QString resolvedCaFile(const QString& caFile, const QString& iniFileName)
{
    if (caFile.isEmpty())
        return {};
    // A relative path is taken from the settings file's folder, the program folder.
    return QFileInfo(iniFileName).absoluteDir().absoluteFilePath(caFile);
}

} // namespace

RunSummary runUpdate(const RunConfig& config, SharedState& state, QNetworkAccessManager& network,
                     const std::atomic_bool& stop, const RunCallbacks& callbacks)
{
    RunSummary summary;
    const settings::IniFile ini(config.iniFileName);
    const settings::NetworkSettings settings = settings::loadNetwork(ini);
    FeedFetcher fetcher(network, resolvedCaFile(settings.caFile, config.iniFileName), settings.timeoutSeconds,
                        stop);

    // The statements and the connection are released when harvest() returns, however it ends.
    try {
        harvest(config, settings, fetcher, state, stop, callbacks, summary);
    } catch (const store::StoreError& error) {
        summary.error = error.message();
        summary.errorKind = FailureKind::Database;
    } catch (const std::exception& error) {
        summary.error = QString::fromUtf8(error.what());
        summary.errorKind = FailureKind::Other;
    } catch (...) {
        summary.error = u"Неизвестная ошибка"_s;
        summary.errorKind = FailureKind::Other;
    }

    // A stop comes from shutdown: no one waits for a version notice then.
    if (stop)
        summary.stopped = true;
    else
        dailyVersionCheck(state, fetcher, settings.versionHost, config.iniFileName, QDate::currentDate(),
                          callbacks.versionNoticeStored);
    return summary;
}

} // namespace kestrova::harvest
