/*
 * Runs the command named in the settings once for each newly stored project through one
 * harvest::ProjectCommand, without waiting for any of them. Each finished outcome is counted in
 * m_ended, and failures are kept in m_failures. When the command reports idle, the kept failures
 * are sorted by project and emitted with the total, and both tallies start again from empty.
 */
#include "ui/main/NewProjectCommands.h"

#include "base/Error.h"
#include "base/Logging.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "store/Connection.h"
#include "store/ProjectRecord.h"

#include <algorithm>
#include <utility>

namespace kestrova::ui {

NewProjectCommands::NewProjectCommands(QString iniFileName, std::chrono::milliseconds timeLimit,
                                       QObject* parent)
    : QObject(parent)
    , m_iniFileName(std::move(iniFileName))
    , m_command(timeLimit)
{
    connect(&m_command, &harvest::ProjectCommand::finished, this, &NewProjectCommands::onFinished);
    connect(&m_command, &harvest::ProjectCommand::idle, this, [this] {
        // Taking the list out empties m_failures, so the next batch of commands starts with no
        // failures.
        QList<harvest::CommandOutcome> failures = std::exchange(m_failures, {});
        // Told in the order the projects were stored, whichever command ended first.
        std::stable_sort(failures.begin(), failures.end(),
                         [](const auto& left, const auto& right) { return left.project < right.project; });
        // The total counts successes and failures alike: 3 ended with 1 failed gives failed(one
        // outcome, 3).
        const int total = std::exchange(m_ended, 0);
        // A batch in which every command succeeded emits nothing.
        if (!failures.isEmpty())
            emit failed(failures, total);
    });
}

void NewProjectCommands::runFor(const QList<qint64>& ids, const store::Connection& connection)
{
    if (ids.isEmpty() || !connection.isOpen())
        return;
    try {
        const QString command =
            settings::read(settings::IniFile(m_iniFileName), settings::keys::kProjectCommand);
        // A setting of only blanks, such as "  ", counts as no command.
        if (command.trimmed().isEmpty())
            return;
        // The run's end goes on at once: the commands report as they end.
        for (const store::ProjectRecord& record : store::readProjectRecords(connection.database(), ids))
            m_command.run(command, record);
    } catch (const Error& error) {
        // A failure to read the settings or the records is only logged and does not reach the
        // caller.
        qCWarning(log) << "command for new projects not run:" << error.message();
    }
}

void NewProjectCommands::onFinished(const harvest::CommandOutcome& outcome)
{
    // Every outcome is counted, whether it succeeded or not; only failures are kept.
    ++m_ended;
    if (!outcome.succeeded())
        m_failures.append(outcome);
}

} // namespace kestrova::ui
