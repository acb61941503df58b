/*
 * Passes run summaries on to the user through two channels, the status-bar report and the
 * notifier. A run calls runStarted, may call announceSoFar once the fast feeds are in, and ends
 * with announceEnd; the early call records which projects it told, so the end tells only the rest.
 * restore reads the failure memory and the report from the ini file, and save writes them back
 * after each report.
 */
#include "ui/main/RunNews.h"

#include "base/Logging.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsError.h"
#include "ui/main/Notifier.h"
#include "ui/main/RunReport.h"

namespace kestrova::ui {

RunNews::RunNews(RunReport* report, Notifier* notifier, QString iniFileName, std::function<QDateTime()> clock,
                 QObject* parent)
    : QObject(parent)
    , m_report(report)
    , m_notifier(notifier)
    , m_iniFileName(std::move(iniFileName))
    , m_clock(std::move(clock))
{}

void RunNews::restore()
{
    const settings::IniFile ini(m_iniFileName);
    m_failures = FailureMemory::fromText(settings::read(ini, settings::keys::kToldFailures));
    m_report->restore(settings::read(ini, settings::keys::kReportText),
                      settings::fromOneLine(settings::read(ini, settings::keys::kReportDetails)));
}

void RunNews::runStarted()
{
    m_told.clear();
    m_toldCount = 0;
}

void RunNews::announceSoFar(const harvest::RunSummary& soFar, const store::Connection& connection)
{
    // Without new projects there is no early news; m_told stays empty and the end tells the whole
    // run.
    if (soFar.newProjects <= 0)
        return;
    // Failures are told once the run has ended, with all of them known.
    m_notifier->announceRun(soFar, {}, connection);
    m_told = QSet<qint64>(soFar.newProjectIds.cbegin(), soFar.newProjectIds.cend());
    m_toldCount = soFar.newProjects;
}

void RunNews::announceEnd(const harvest::RunSummary& summary, const store::Connection& connection)
{
    bool tellRunError = false;
    // The report returns only the text meant for the notification; it is empty when no failure is
    // new and the run error is not to be told.
    const QList<harvest::FeedReport> news = m_failures.takeNews(summary, m_clock(), &tellRunError);
    const QString problems = m_report->report(summary, m_clock().date(), news, tellRunError);
    // The projects told early are not told again.
    harvest::RunSummary rest = summary;
    rest.newProjectIds.removeIf([this](qint64 id) { return m_told.contains(id); });
    // With 5 told early and 8 at the end, 3 are announced; the clamp keeps the count from going
    // below zero.
    rest.newProjects = std::max(0, summary.newProjects - m_toldCount);
    m_notifier->announceRun(rest, problems, connection);
    // Clears the early-news record, so the next run starts from zero.
    runStarted();
    save();
}

void RunNews::announceCommandFailures(const QList<harvest::CommandOutcome>& failures, int total,
                                      const store::Connection& connection)
{
    const QString problems = m_report->addCommandFailures(failures, total);
    // Without failures there is no notification and nothing is saved.
    if (problems.isEmpty())
        return;
    m_notifier->announceRun({}, problems, connection);
    save();
}

void RunNews::save() const
{
    try {
        settings::IniFile ini(m_iniFileName);
        settings::IniFile::Changes changes;
        settings::write(changes, settings::keys::kReportText, m_report->plainText());
        settings::write(changes, settings::keys::kReportDetails, settings::toOneLine(m_report->details()));
        settings::write(changes, settings::keys::kToldFailures, m_failures.toText());
        ini.write(changes);
    } catch (const settings::SettingsError& error) {
        // The report is on screen; only a restart would lose it.
        qCWarning(log) << "run report not kept:" << error.message();
    }
}

} // namespace kestrova::ui
