// MainWindow's runs: when they start (the command, the countdown, start-up, changed
// subscriptions), how they stop, and what their ends tell.

#include "harvest/UpdateRunner.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "store/Subscriptions.h"
#include "ui/AutoUpdate.h"
#include "ui/ErrorReport.h"
#include "ui/main/MainWindow.h"
#include "ui/main/NewProjectCommands.h"
#include "ui/main/ProjectBrowser.h"
#include "ui/main/RunNews.h"
#include "ui/main/UpdateStatus.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

QList<std::pair<int, int>> MainWindow::subscriptionKeys() const
{
    QList<std::pair<int, int>> keys;
    if (m_workspace->connection.isOpen())
        for (const store::Subscription& subscription :
             store::readSubscriptions(m_workspace->connection.database()))
            keys.append({subscription.cat, subscription.subcat});
    return keys;
}

void MainWindow::showSettings()
{
    const QList<std::pair<int, int>> before = subscriptionKeys();
    showModal(m_settingsDialog);
    m_browser->showSubscriptionState();
    // New subscriptions are fetched now, not a period later.
    const QList<std::pair<int, int>> after = subscriptionKeys();
    if (after != before && !after.isEmpty())
        startUpdateRun();
}

void MainWindow::unsubscribe(const harvest::FeedReport& feed)
{
    QMessageBox box(QMessageBox::Question, kCaption, kUnsubscribeQuestion.arg(feed.name),
                    QMessageBox::NoButton, this);
    QPushButton* yes = box.addButton(kUnsubscribeAnswer, QMessageBox::AcceptRole);
    box.setEscapeButton(box.addButton(kKeepAnswer, QMessageBox::RejectRole));
    box.setDefaultButton(yes);
    box.exec();
    if (box.clickedButton() != yes)
        return;
    const QSqlDatabase db = m_workspace->connection.database();
    for (const store::Subscription& subscription : store::readSubscriptions(db))
        if (subscription.cat == feed.cat && subscription.subcat == feed.subcat)
            store::removeSubscription(db, subscription.id);
    m_browser->showSubscriptionState();
}

void MainWindow::showAtStart()
{
    // In the tray from the start, when there is a tray to come back from.
    if (!m_options.startHidden || !canHide())
        show();
    guarded(this, [this] { startDueRun(); });
}

void MainWindow::startDueRun()
{
    const settings::IniFile ini(m_workspace->iniFileName);
    const QDateTime lastRun =
        QDateTime::fromString(settings::read(ini, settings::keys::kLastRun), Qt::ISODate);
    if (!lastRun.isValid() || !m_autoUpdate->isOn())
        return; // the countdown runs from now, as ever
    m_autoUpdate->setLastUpdate(lastRun.toLocalTime());
    if (m_autoUpdate->isDue() && m_workspace->ready && m_workspace->connection.isOpen() &&
        store::hasSubscriptions(m_workspace->connection.database()))
        startUpdateRun();
}

// ---- Runs and the countdown ------------------------------------------------------------------

void MainWindow::startUpdateRun()
{
    if (m_updateRunner->isRunning())
        return; // one run at a time
    m_news->runStarted();
    m_stopButton->show();
    m_autoUpdate->setCounting(false);
    updateButton()->setEnabled(false);
    m_updateRunner->start(harvest::RunConfig{m_workspace->databasePath, m_workspace->iniFileName});
    m_status->showRunStarted();
}

void MainWindow::showRunProgress(const harvest::FeedReport& feed)
{
    const QString progress = UpdateStatus::kProgress.arg(feed.index).arg(feed.total);
    // The status bar follows the run until something else is written there (auto-update switched
    // off or on meanwhile); the tray's hint always does.
    m_status->showProgress(progress);
    m_tray->showRunProgress(progress);
}

void MainWindow::updateNow()
{
    if (!m_browser->checkSubscriptions())
        return;
    m_autoUpdate->setCounting(false);
    m_tray->showBalloon(Tray::Balloon::Updating, kBalloonUpdating);
    startUpdateRun();
}

void MainWindow::toggleAutoUpdate()
{
    // The toggle shows the auto-update as it is until the settings file has taken the new state.
    const bool on = autoUpdateButton()->isChecked();
    autoUpdateButton()->setChecked(m_autoUpdate->isOn());
    settings::IniFile ini(m_workspace->iniFileName);
    settings::saveAutoUpdate(ini, {m_autoUpdate->period(), on});
    m_autoUpdate->setOn(on);
}

void MainWindow::showCountdown(qint64 remainingMs, const QDateTime& due)
{
    m_tickFailed = !guarded(this, [&] {
        m_browser->refreshAfterRun();
        m_status->showCountdown(remainingMs);
        m_tray->setNextUpdate(due);
    });
}

void MainWindow::onRunDue()
{
    if (!m_tickFailed)
        guarded(this, [this] { startUpdateRun(); });
}

void MainWindow::stopRun()
{
    if (m_updateRunner->isRunning())
        m_updateRunner->requestStop();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape stops a run, unless a part of the window took it for itself (the search clears).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        m_updateRunner->isRunning()) {
        stopRun();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::onNewsSoFar(const harvest::RunSummary& soFar, const QStringList& waitingFor)
{
    const QString waiting = kWaitingFor.arg(waitingFor.join(u"», «"_s));
    m_status->showProgress(waiting);
    m_tray->showRunProgress(waiting);
    m_browser->markListsStale();
    guarded(this, [this] { m_browser->refreshAfterRun(); });
    m_news->announceSoFar(soFar, m_workspace->connection);
}

void MainWindow::onRunFinished(const harvest::RunSummary& summary)
{
    m_stopButton->hide();
    m_browser->markListsStale();
    m_autoUpdate->setCounting(true);
    m_autoUpdate->restartCountdown();
    updateButton()->setEnabled(true);
    m_tray->showRunProgress({});
    m_status->showRunEnded(); // until the next tick
    m_news->announceEnd(summary, m_workspace->connection);
    m_commands->runFor(summary.newProjectIds, m_workspace->connection);
    // No connection at all: the next run comes as soon as the network is back.
    const bool offline =
        summary.feedsRead == 0 && !summary.failedFeeds.isEmpty() &&
        std::all_of(summary.failedFeeds.cbegin(), summary.failedFeeds.cend(),
                    [](const harvest::FeedReport& feed) { return feed.errorKind == FailureKind::Network; });
    m_autoUpdate->setLastRunOffline(offline);
    guarded(nullptr, [this] {
        settings::IniFile ini(m_workspace->iniFileName);
        settings::write(
            ini, settings::keys::kLastRun,
            m_options.clock().toUTC().toString(Qt::ISODate)); // the countdown's start after a restart
    });
}

} // namespace kestrova::ui
