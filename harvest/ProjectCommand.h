#pragma once

#include "harvest/CommandOutcome.h"
#include "store/ProjectRecord.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <deque>
#include <map>

class QProcess;
class QTimer;

namespace kestrova::harvest {

/// Runs the user's command for new projects: once per project, through `/bin/sh -c`, with the
/// project in KESTROVA_* environment variables. A few run at a time, the rest wait in turn; each
/// gets the time limit, after which its whole process group (a pipeline's children too) is
/// killed. The command's standard input is empty and its output is dropped, but for the end of
/// its error output, which a failure's detail carries. Nothing here waits: each end is a signal.
/// Lives on one thread with an event loop; destroying it kills what still runs.
class ProjectCommand : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTimeLimit{30'000};
    static constexpr int kAtOnce = 4;

    /// `timeLimit`: how long one project's command may run (tests pass a short one).
    explicit ProjectCommand(std::chrono::milliseconds timeLimit = kTimeLimit, QObject* parent = nullptr);
    ~ProjectCommand() override;

    /// The variables a command for `project` gets besides the program's own environment.
    static QProcessEnvironment projectEnvironment(const store::ProjectRecord& project);

    /// Runs `command` for `project` as soon as fewer than kAtOnce run. An empty command does
    /// nothing.
    void run(const QString& command, const store::ProjectRecord& project);
    /// Whether nothing runs or waits.
    bool isIdle() const { return m_running.empty() && m_waiting.empty(); }
    /// Returns once nothing runs or waits, the events of this thread handled meanwhile (a
    /// program without a window). Bounded by the time limit of each command.
    void waitUntilIdle();

signals:
    /// One project's command has ended (succeeded or not).
    void finished(const kestrova::harvest::CommandOutcome& outcome);
    /// The last command running has ended and none waits.
    void idle();

private:
    struct Waiting
    {
        QString command;
        store::ProjectRecord project;
    };
    struct Running
    {
        CommandOutcome outcome;
        QByteArray errorTail;
        QTimer* limit = nullptr;
        bool killed = false;
    };

    void startWaiting();
    void start(const Waiting& waiting);
    void keepErrorTail(QProcess* process);
    void onFinished(QProcess* process, int exitCode, bool crashed);
    void onNotStarted(QProcess* process);
    void end(QProcess* process, CommandOutcome outcome);
    /// Kills the command's process group, its shell and whatever the shell started.
    static void killGroup(QProcess* process);

    std::chrono::milliseconds m_timeLimit;
    std::deque<Waiting> m_waiting;
    std::map<QProcess*, Running> m_running;
};

} // namespace kestrova::harvest
