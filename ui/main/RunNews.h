#pragma once

#include "harvest/CommandOutcome.h"
#include "harvest/RunTypes.h"
#include "ui/FailureMemory.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace kestrova::store {
class Connection;
}

namespace kestrova::ui {

class Notifier;
class RunReport;

/// What the user is told of a run: its new projects as soon as they are in (the news so far,
/// while a slow section is waited for, then the rest at the end) and its failures once (when one
/// starts or changes, and again at most once a day while it lasts) in the notification, while
/// the status bar's report shows them after every run. The report and the failures told are
/// kept in the settings file, so a restart neither loses the report nor tells a failure anew.
/// Window thread only; the report and the notifier outlive it.
class RunNews : public QObject
{
    Q_OBJECT

public:
    RunNews(RunReport* report, Notifier* notifier, QString iniFileName, std::function<QDateTime()> clock,
            QObject* parent = nullptr);

    /// The report and the failures told as the last session left them. Errors are logged.
    void restore();
    /// A run starts: what it tells early is counted from here.
    void runStarted();
    /// Every feed is in but the slow ones: the new projects stored so far are told now.
    void announceSoFar(const harvest::RunSummary& soFar, const store::Connection& connection);
    /// The run has ended: its report, and the news not told yet. Errors in keeping the report are
    /// logged.
    void announceEnd(const harvest::RunSummary& summary, const store::Connection& connection);

    /// The commands for the new projects have ended, `failures` of `total` without success: the
    /// report shows them and the news tells them. Errors in keeping the report are logged.
    void announceCommandFailures(const QList<harvest::CommandOutcome>& failures, int total,
                                 const store::Connection& connection);

    const FailureMemory& failures() const { return m_failures; }

private:
    void save() const;

    RunReport* m_report;
    Notifier* m_notifier;
    QString m_iniFileName;
    std::function<QDateTime()> m_clock;
    FailureMemory m_failures;
    QSet<qint64> m_told; ///< the new projects of this run told already
    int m_toldCount = 0; ///< how many of them the early news counted
};

} // namespace kestrova::ui
