#pragma once

#include "harvest/CommandOutcome.h"
#include "harvest/ProjectCommand.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>

namespace kestrova::store {
class Connection;
}

namespace kestrova::ui {

/// The window's side of the command for new projects: after a run it runs the command the
/// settings name once for each project the run stored new, without waiting for them, and
/// when the last has ended hands the failures on for the run's report. Window thread only.
class NewProjectCommands : public QObject
{
    Q_OBJECT

public:
    NewProjectCommands(QString iniFileName, std::chrono::milliseconds timeLimit, QObject* parent = nullptr);

    /// Runs the command for the projects `ids` (read through `connection`); nothing without a
    /// command. Errors are logged: the projects are stored whatever becomes of their command.
    void runFor(const QList<qint64>& ids, const store::Connection& connection);
    bool isIdle() const { return m_command.isIdle(); }

signals:
    /// Every command started has ended, and `failures` of the `total` did not succeed (in the
    /// order the projects were stored).
    void failed(const QList<kestrova::harvest::CommandOutcome>& failures, int total);

private:
    void onFinished(const harvest::CommandOutcome& outcome);

    QString m_iniFileName;
    harvest::ProjectCommand m_command;
    QList<harvest::CommandOutcome> m_failures; ///< of the commands since the queue was last empty
    int m_ended = 0;
};

} // namespace kestrova::ui
