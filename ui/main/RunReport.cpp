#include "ui/main/RunReport.h"

#include "ui/FailureText.h"
#include "ui/widgets/Skin.h"

#include <QAction>
#include <QDateTime>
#include <QResizeEvent>

#include <algorithm>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

const QString RunReport::kUnsubscribe = u"Отписаться от «%1»"_s;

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
/// Commands for new projects that failed or were stopped at their time limit.
const QString kCommandsFailed = u"Команда для новых проектов не выполнена: %1 из %2 — «%3»: %4"_s;
const QString kCommandFailed = u"Команда для «%1»: %2"_s;
/// The link beside the report's text; its address names the feed's place in the report.
const QString kUnsubscribeLink = u" <a href=\"%1\">%2</a>"_s;

QString inShort(const harvest::FeedReport& feed)
{
    return failureInShort(feed.errorKind, feed.httpStatus, feed.error);
}

} // namespace

RunReport::RunReport(QWidget* parent)
    : QLabel(parent)
{
    setObjectName(u"runProblems"_s);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette warning = palette();
    warning.setColor(QPalette::WindowText, skin::kWarningText);
    setPalette(warning);
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) {
        const int index = link.toInt();
        if (index >= 0 && index < m_failing.size())
            emit unsubscribeRequested(m_failing[index]);
    });
    hide();
}

QString RunReport::report(const harvest::RunSummary& summary, const QDate& today,
                          const QList<harvest::FeedReport>& toTell, bool tellRunError)
{
    // The end of a wait the exchange asked for: the time alone when it is today.
    const auto waitEnd = [today](const QDateTime& moment) {
        const QDateTime local = moment.toLocalTime();
        return local.toString(local.date() == today ? u"HH:mm"_s : u"dd.MM.yyyy HH:mm"_s);
    };
    QStringList shown;
    QStringList details;
    QStringList told;
    if (!summary.failedFeeds.isEmpty()) {
        const harvest::FeedReport& first = summary.failedFeeds.first();
        shown << kFeedsFailed.arg(summary.failedFeeds.size())
                     .arg(summary.subscriptions)
                     .arg(first.name, inShort(first));
        for (const harvest::FeedReport& failed : summary.failedFeeds) {
            const QString why = failureWithDetail(failed.errorKind, failed.httpStatus, failed.error);
            details << (failed.waitUntil.isValid()
                            ? kFailedFeedWaits.arg(failed.name, why, waitEnd(failed.waitUntil))
                            : kFeedFailed.arg(failed.name, why));
        }
        // Something new among the failures: the news tells where they all stand.
        if (!toTell.isEmpty())
            told << shown.last();
    }
    if (!summary.error.isEmpty()) {
        shown << kRunEnded.arg(summary.error);
        details << shown.last();
        if (tellRunError)
            told << shown.last();
    }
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
    offerUnsubscribe(summary.failedFeeds);
    show(shown.join(u"; "_s), details.join(u'\n'));
    return told.join(u'\n');
}

QString RunReport::addCommandFailures(const QList<harvest::CommandOutcome>& failures, int total)
{
    if (failures.isEmpty())
        return {};
    const harvest::CommandOutcome& first = failures.first();
    const QString shown =
        kCommandsFailed.arg(failures.size()).arg(total).arg(first.title.simplified(), first.text());
    QStringList details;
    for (const harvest::CommandOutcome& failed : failures) {
        QString line = kCommandFailed.arg(failed.title.simplified(), failed.text());
        if (failed.end != harvest::CommandOutcome::End::NotStarted && !failed.detail.isEmpty())
            line += u": "_s + failed.detail.simplified();
        details << line;
    }
    const QString before = toolTip();
    show(m_text.isEmpty() ? shown : m_text + u"; "_s + shown,
         before.isEmpty() ? details.join(u'\n') : before + u'\n' + details.join(u'\n'));
    return shown;
}

void RunReport::restore(const QString& text, const QString& details)
{
    offerUnsubscribe({});
    show(text, details);
}

void RunReport::show(const QString& text, const QString& details)
{
    m_text = text;
    setToolTip(details);
    setAccessibleName(text);
    setVisible(!text.isEmpty());
    fill();
}

QString RunReport::shownText() const
{
    int room = contentsRect().width();
    if (!m_failing.isEmpty())
        room -= fontMetrics().horizontalAdvance(u' ' + kUnsubscribe.arg(m_failing.first().name));
    return fontMetrics().elidedText(m_text, Qt::ElideRight, std::max(room, 0));
}

// A long report is cut with an ellipsis at a word's edge rather than mid-word by the status bar;
// the unsubscribe link stays whole after it.
void RunReport::fill()
{
    QString rich = shownText().toHtmlEscaped();
    if (!m_failing.isEmpty())
        rich += kUnsubscribeLink.arg(u"0"_s, kUnsubscribe.arg(m_failing.first().name).toHtmlEscaped());
    setText(rich);
}

void RunReport::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fill();
}

void RunReport::offerUnsubscribe(const QList<harvest::FeedReport>& failed)
{
    m_failing.clear();
    for (QAction* action : actions()) {
        removeAction(action);
        action->deleteLater();
    }
    for (const harvest::FeedReport& feed : failed) {
        if (feed.cat <= 0)
            continue; // no subscription behind it
        auto* action = new QAction(kUnsubscribe.arg(feed.name), this);
        connect(action, &QAction::triggered, this, [this, feed] { emit unsubscribeRequested(feed); });
        addAction(action);
        m_failing.append(feed);
    }
}

} // namespace kestrova::ui
