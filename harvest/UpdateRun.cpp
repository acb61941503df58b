#include "harvest/UpdateRun.h"

#include "harvest/BudgetFilter.h"
#include "harvest/FeedFetcher.h"
#include "harvest/FeedReader.h"
#include "harvest/HarvestError.h"
#include "harvest/ProjectWriter.h"
#include "harvest/VersionCheck.h"
#include "settings/IniFile.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace kestrova::harvest {

namespace {

using namespace Qt::StringLiterals;

/// The request headers the exchange has always been sent.
const QList<QPair<QByteArray, QByteArray>> kFeedHeaders = {
    {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
    {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"},
};

struct Subscription
{
    QString cat;
    QString subcat;
    QString name;
};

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

void addUp(RunSummary& summary, const FeedReport& report)
{
    summary.items += report.items;
    summary.skipped += report.skipped;
    summary.accepted += report.accepted;
    summary.inserted += report.inserted;
    summary.updated += report.updated;
}

/// The feed's items into the database, in one transaction. A database error keeps what was
/// written before it and ends the run (rethrown).
void storeFeed(const FeedDocument& document, ProjectWriter& writer, SharedState& state,
               const std::atomic_bool& stop, FeedReport& report, RunSummary& summary)
{
    try {
        for (const RawFeedItem& raw : document.items) {
            if (stop) {
                summary.stopped = true;
                break;
            }
            ++report.items;
            FeedItem item;
            try {
                item = makeFeedItem(raw);
            } catch (const HarvestError&) {
                ++report.skipped; // a malformed item: nothing stored, the feed goes on
                continue;
            }
            if (!AcceptItem(item, state.savedFilter())) // the filter as it is now
                continue;
            ++report.accepted;
            writer.begin();
            if (writer.store(item, summary.newProjects) == ProjectWriter::Stored::Inserted)
                ++report.inserted;
            else
                ++report.updated;
            writer.LinkCategories(item.GUID, item.CategoryLine);
        }
        writer.commit();
    } catch (const store::StoreError&) {
        writer.commitAfterError();
        throw;
    }
}

/// Steps from the subscriptions to the stored projects. Throws on an error that ends the run.
void harvest(const RunConfig& config, const settings::NetworkSettings& network, FeedFetcher& fetcher,
             SharedState& state, const std::atomic_bool& stop, const RunCallbacks& callbacks,
             RunSummary& summary)
{
    store::Connection connection;
    connection.openFile(config.databasePath);
    const QSqlDatabase db = connection.database();
    const QList<Subscription> subscriptions = readSubscriptions(db);
    if (subscriptions.isEmpty())
        return;

    ProjectWriter writer(db);
    for (qsizetype i = 0; i < subscriptions.size(); ++i) {
        if (stop) {
            summary.stopped = true;
            return;
        }
        const Subscription& subscription = subscriptions[i];
        FeedReport report;
        report.cat = subscription.cat.toInt();
        report.subcat = subscription.subcat.toInt();
        report.name = subscription.name;
        report.index = int(i + 1);
        report.total = int(subscriptions.size());

        const FetchResult fetched =
            fetcher.get(feedAddress(network.exchangeHost, subscription), kFeedHeaders);
        FeedDocument document;
        if (fetched.ok())
            document = readFeed(fetched.body);
        if (!fetched.ok() || !document.wellFormed) {
            // A feed that can't be had is skipped silently; the next one follows.
            report.error = fetched.ok() ? document.error : fetched.error;
            ++summary.feedsFailed;
            if (callbacks.feedFinished)
                callbacks.feedFinished(report);
            continue;
        }

        report.fetched = true;
        ++summary.feedsRead;
        try {
            storeFeed(document, writer, state, stop, report, summary);
        } catch (const store::StoreError& error) {
            report.error = error.message();
            addUp(summary, report);
            if (callbacks.feedFinished)
                callbacks.feedFinished(report);
            throw;
        }
        addUp(summary, report);
        if (callbacks.feedFinished)
            callbacks.feedFinished(report);
    }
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
    } catch (const std::exception& error) {
        summary.error = QString::fromUtf8(error.what());
    } catch (...) {
        summary.error = QString::fromUtf8("Неизвестная ошибка");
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
