#include "harvest/UpdateRun.h"

#include "base/Logging.h"
#include "harvest/FeedFetcher.h"
#include "harvest/FeedPipeline.h"
#include "harvest/FeedStorage.h"
#include "harvest/ReceivedFeed.h"
#include "harvest/RunPlan.h"
#include "harvest/SharedState.h"
#include "harvest/VersionCheck.h"
#include "settings/IniFile.h"
#include "store/CheckpointAtEnd.h"
#include "store/Connection.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>

#include <algorithm>
#include <optional>

namespace kestrova::harvest {

namespace {

using namespace Qt::StringLiterals;

const QString kUnknownError = u"Неизвестная ошибка"_s;

QString resolvedCaFile(const QString& caFile, const QString& iniFileName)
{
    if (caFile.isEmpty())
        return {};
    // A relative path is taken from the settings file's folder, the program folder.
    return QFileInfo(iniFileName).absoluteDir().absoluteFilePath(caFile);
}

/// A feed's report as its turn comes: which subscription, and its place in the run.
FeedReport startReport(const RunPlan& plan, qsizetype index)
{
    const store::Subscription& subscription = plan.feeds()[index].subscription;
    FeedReport report;
    report.cat = subscription.cat;
    report.subcat = subscription.subcat;
    report.name = subscription.name;
    report.index = int(index + 1);
    report.total = int(plan.feeds().size());
    return report;
}

void addUp(RunSummary& summary, const FeedReport& report)
{
    summary.items += report.items;
    summary.skipped += report.skipped;
    summary.accepted += report.accepted;
    summary.inserted += report.inserted;
    summary.updated += report.updated;
    summary.unchanged += report.unchanged;
}

} // namespace

UpdateRun::UpdateRun(SharedState* state, const std::atomic_bool* stop)
    : m_state(state)
    , m_stop(stop)
{}

void UpdateRun::run(const RunConfig& config)
{
    if (!m_network) // made on this thread, kept for the thread's life (its cookies too)
        m_network = new QNetworkAccessManager(this);
    RunSummary summary;
    try {
        summary = runSteps(config);
    } catch (...) { // runSteps catches its own errors; nothing may leave the thread
        summary.error = kUnknownError;
        summary.errorKind = FailureKind::Other;
    }
    emit runFinished(summary); // always: the window re-enables its controls on it
}

RunSummary UpdateRun::runSteps(const RunConfig& config)
{
    RunSummary summary;
    const settings::IniFile ini(config.iniFileName);
    const settings::NetworkSettings settings = settings::loadNetwork(ini);
    FeedFetcher fetcher(*m_network, resolvedCaFile(settings.caFile, config.iniFileName),
                        settings.timeoutSeconds, *m_stop);

    // The statements and the connection are released when harvest() returns, however it ends.
    try {
        // A feed slower than a third of the timeout (kShortestPatienceMs to kPatienceMs) waits
        // behind the others; with a short timeout it simply fails first.
        const int patienceMs = int(
            std::clamp<qint64>(qint64(settings.timeoutSeconds) * 1000 / 3, kShortestPatienceMs, kPatienceMs));
        harvest(config, settings.exchangeHost, fetcher, patienceMs, summary);
    } catch (const store::StoreError& error) {
        summary.error = error.message();
        summary.errorKind = FailureKind::Database;
    } catch (const std::exception& error) {
        summary.error = QString::fromUtf8(error.what());
        summary.errorKind = FailureKind::Other;
    } catch (...) {
        summary.error = kUnknownError;
        summary.errorKind = FailureKind::Other;
    }

    // A stop comes from shutdown: no one waits for a version notice then.
    if (*m_stop)
        summary.stopped = true;
    else
        dailyVersionCheck(
            *m_state, fetcher, settings.versionHost, config.iniFileName, QDate::currentDate(),
            [this](const settings::VersionNotice& notice) { emit versionNoticeStored(notice); });
    return summary;
}

void UpdateRun::harvest(const RunConfig& config, const QString& host, FeedFetcher& fetcher, int patienceMs,
                        RunSummary& summary)
{
    store::Connection connection;
    connection.openFile(config.databasePath);
    const QSqlDatabase db = connection.database();
    const RunPlan plan = RunPlan::read(db, host, m_state->savedFilter(), QDateTime::currentDateTimeUtc());
    summary.subscriptions = int(plan.feeds().size());
    if (plan.feeds().isEmpty())
        return;
    const store::CheckpointAtEnd checkpoint(db);
    FeedStorage storage(db, plan.fingerprint(), *m_state, *m_stop,
                        [this](const FeedReport& report) { emit feedFinished(report); });
    FeedPipeline pipeline(plan, fetcher, *m_stop, patienceMs);

    // Feeds are reported and stored in subscription order: a feed is stored while the next one
    // travels and is parsed.
    pipeline.start();
    std::optional<ReceivedFeed> previous;
    for (qsizetype i = 0; i < plan.feeds().size() && !*m_stop; ++i) {
        FeedReport report = startReport(plan, i);
        emit feedStarted(report);
        ReceivedFeed current = pipeline.receive(i, std::move(report));
        if (current.late)
            continue; // taken at the end
        if (previous)
            finish(*previous, storage, summary);
        previous = std::move(current);
    }
    if (previous)
        finish(*previous, storage, summary); // after a stop request it stores nothing more
    storage.commit(summary);
    // The news of the others goes out before the slow feeds are waited for.
    if (!*m_stop && !pipeline.lateFeeds().isEmpty())
        emit newsSoFar(summary, pipeline.lateFeeds());
    while (!*m_stop) {
        std::optional<ReceivedFeed> late = pipeline.receiveLate();
        if (!late)
            break;
        finish(*late, storage, summary);
    }
    storage.commit(summary);
    if (*m_stop)
        summary.stopped = true;
}

void UpdateRun::finish(ReceivedFeed& feed, FeedStorage& storage, RunSummary& summary)
{
    FeedReport& report = feed.report;
    storage.beginFeed(summary);
    if (report.deferred) {
        summary.deferredFeeds.append(report);
        storage.endFeed(report, summary); // told in its turn
        return;
    }
    try {
        if (!storeOrRecord(feed, storage, summary))
            return;
    } catch (const store::StoreError& error) {
        storage.endAfterError(summary);
        report.error = error.message();
        report.errorKind = FailureKind::Database;
        addUp(summary, report);
        emit feedFinished(report);
        throw;
    }
    addUp(summary, report);
    storage.endFeed(report, summary);
}

bool UpdateRun::storeOrRecord(ReceivedFeed& feed, FeedStorage& storage, RunSummary& summary)
{
    FeedReport& report = feed.report;
    if (*m_stop && !feed.parsed.valid() && !report.notModified)
        return false; // its request was cut off by the stop request: neither read nor failed
    std::optional<ParsedFeed> parsed;
    if (feed.parsed.valid()) {
        parsed = feed.parsed.get();
        if (!parsed->wellFormed) {
            report.error = parsed->error;
            report.errorKind = FailureKind::NotAFeed;
        }
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (report.notModified) {
        report.fetched = true;
        ++summary.feedsRead;
        storage.recordUnchanged(report, feed.etag, feed.lastModified, now);
    } else if (!parsed || !parsed->wellFormed) {
        // A feed that can't be had is skipped; the next one follows.
        qCWarning(log) << "feed" << report.name << "not read:" << report.error;
        ++summary.feedsFailed;
        summary.failedFeeds.append(report);
        storage.recordFailure(report);
    } else {
        report.fetched = true;
        storage.storeFeed(*parsed, feed.etag, feed.lastModified, now, report, summary);
    }
    return true;
}

} // namespace kestrova::harvest
