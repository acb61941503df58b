#include "ui/main/RunReport.h"

#include "harvest/RunTypes.h"
#include "ui/widgets/Skin.h"

#include <QDateTime>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

namespace {

/// What the end of a run reports when something could not be done.
const QString kFeedsFailed = u"Не получено лент: %1 из %2 — %3: %4"_s;
const QString kFeedFailed = u"%1: %2"_s;
const QString kRunEnded = u"Обновление прервано: %1"_s;
/// Feeds left alone because the exchange asked for a pause: not a new failure, so no balloon.
const QString kFeedsWaiting = u"Отложено лент: %1 — %2: сервер просил подождать до %3"_s;
const QString kFeedWaiting = u"%1: сервер просил подождать до %2"_s;
const QString kFailedFeedWaits = u"%1: %2; сервер просил подождать до %3"_s;
/// Items of read feeds that were dropped as unreadable: no failure of the run, so no balloon.
const QString kItemsSkipped = u"Пропущено нечитаемых элементов: %1"_s;

} // namespace

RunReport::RunReport(QWidget* parent)
    : QLabel(parent)
{
    setObjectName(u"runProblems"_s);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette warning = palette();
    warning.setColor(QPalette::WindowText, skin::kWarningText);
    setPalette(warning);
    hide();
}

QString RunReport::report(const harvest::RunSummary& summary, const QDate& today)
{
    // The end of a wait the exchange asked for: the time alone when it is today.
    const auto waitEnd = [today](const QDateTime& moment) {
        const QDateTime local = moment.toLocalTime();
        return local.toString(local.date() == today ? u"HH:mm"_s : u"dd.MM.yyyy HH:mm"_s);
    };
    QStringList problems;
    QStringList details;
    if (!summary.failedFeeds.isEmpty()) {
        const harvest::FeedReport& first = summary.failedFeeds.first();
        problems << kFeedsFailed.arg(summary.failedFeeds.size())
                        .arg(summary.subscriptions)
                        .arg(first.name, first.error);
        for (const harvest::FeedReport& failed : summary.failedFeeds)
            details << (failed.waitUntil.isValid()
                            ? kFailedFeedWaits.arg(failed.name, failed.error, waitEnd(failed.waitUntil))
                            : kFeedFailed.arg(failed.name, failed.error));
    }
    if (!summary.error.isEmpty()) {
        problems << kRunEnded.arg(summary.error);
        details << problems.last();
    }
    QStringList shown = problems;
    if (!summary.deferredFeeds.isEmpty()) {
        const harvest::FeedReport& first = summary.deferredFeeds.first();
        shown << kFeedsWaiting.arg(summary.deferredFeeds.size()).arg(first.name, waitEnd(first.waitUntil));
        for (const harvest::FeedReport& waiting : summary.deferredFeeds)
            details << kFeedWaiting.arg(waiting.name, waitEnd(waiting.waitUntil));
    }
    if (summary.skipped > 0) {
        shown << kItemsSkipped.arg(summary.skipped);
        details << shown.last();
    }
    setText(shown.join(u"; "_s));
    setToolTip(details.join(u'\n'));
    setVisible(!shown.isEmpty());
    return problems.join(u'\n');
}

} // namespace kestrova::ui
