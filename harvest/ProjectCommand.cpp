/*
 * Runs a command through /bin/sh -c once per project, passing the project's fields only as
 * KESTROVA_* environment variables. run queues a command, and startWaiting starts queued ones
 * while fewer than kAtOnce are running. Each QProcess has a Running entry in m_running holding its
 * outcome, the tail of its error output and a time-limit timer that kills its whole process group.
 * Every ending goes through end(), which drops the entry, emits finished, starts the next queued
 * command and emits idle once isIdle holds. waitUntilIdle runs a local event loop until that
 * signal.
 */
#include "harvest/ProjectCommand.h"

#include "base/Logging.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace kestrova::harvest {

using namespace Qt::StringLiterals;

namespace {

const QString kShell = u"/bin/sh"_s;
/// How much of a command's error output a failure keeps (the end of it, where the reason is).
constexpr qsizetype kErrorTail = 1024;
/// Each variable is cut at this many characters: the system refuses to start a program with a
/// single environment string over 128 KiB.
constexpr qsizetype kValueLimit = 32 * 1024;

QString limited(const QString& value)
{
    // A 40000-character description becomes its first 32768 characters.
    return value.size() > kValueLimit ? value.left(kValueLimit) : value;
}

} // namespace

ProjectCommand::ProjectCommand(std::chrono::milliseconds timeLimit, QObject* parent)
    : QObject(parent)
    , m_timeLimit(timeLimit)
{
    qRegisterMetaType<CommandOutcome>();
}

ProjectCommand::~ProjectCommand()
{
    // The queue is cleared first so nothing waiting is started while the running ones are killed.
    m_waiting.clear();
    for (auto& [process, running] : m_running) {
        // Disconnecting keeps the killed process's finished signal from reaching onFinished during
        // destruction. Each process then gets up to a second to exit before it is deleted.
        process->disconnect(this);
        killGroup(process);
        process->waitForFinished(1000);
        delete process;
    }
}

QProcessEnvironment ProjectCommand::projectEnvironment(const store::ProjectRecord& project)
{
    QProcessEnvironment environment;
    environment.insert(u"KESTROVA_TITLE"_s, limited(project.title));
    environment.insert(u"KESTROVA_LINK"_s, limited(project.link));
    // With a budget of 0 both the budget and its currency are empty strings.
    environment.insert(u"KESTROVA_BUDGET"_s,
                       project.budget != 0 ? QString::number(project.budget) : QString());
    environment.insert(u"KESTROVA_CURRENCY"_s, project.budget != 0 ? limited(project.currency) : QString());
    environment.insert(u"KESTROVA_CATEGORIES"_s, limited(project.categories.join(u"; "_s)));
    // Converting to a fixed offset equal to the date's own keeps its wall time and puts the offset
    // into the ISO text.
    environment.insert(u"KESTROVA_DATE"_s,
                       project.date.isValid()
                           ? project.date.toOffsetFromUtc(project.date.offsetFromUtc()).toString(Qt::ISODate)
                           : QString());
    environment.insert(u"KESTROVA_DESCRIPTION"_s, limited(project.description));
    return environment;
}

void ProjectCommand::run(const QString& command, const store::ProjectRecord& project)
{
    // A blank command is dropped without an outcome.
    if (command.trimmed().isEmpty())
        return;
    m_waiting.push_back({command, project});
    startWaiting();
}

void ProjectCommand::waitUntilIdle()
{
    if (isIdle())
        return;
    QEventLoop loop;
    connect(this, &ProjectCommand::idle, &loop, &QEventLoop::quit);
    loop.exec();
}

void ProjectCommand::startWaiting()
{
    while (!m_waiting.empty() && m_running.size() < std::size_t(kAtOnce)) {
        const Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        start(next);
    }
}

void ProjectCommand::start(const Waiting& waiting)
{
    auto* process = new QProcess(this);
    // operator[] creates the entry that the signal handlers below look up by process.
    Running& running = m_running[process];
    running.outcome.project = waiting.project.id;
    running.outcome.title = waiting.project.title;
    running.outcome.timeLimit = m_timeLimit;

    // The project's fields come from the exchange: they reach the shell only as variables, never
    // as part of the command's text or its arguments, so no quote or $() in them is ever run.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(projectEnvironment(waiting.project));
    process->setProcessEnvironment(environment);
    // Standard input and output go to the null device; only the error output is read.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // A group of its own, so that the time limit ends a pipeline's children with the shell.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });

    connect(process, &QProcess::readyReadStandardError, this, [this, process] { keepErrorTail(process); });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        onFinished(process, exitCode, status == QProcess::CrashExit);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onNotStarted(process);
    });
    // The timer is a child of the process, so it is deleted with it.
    running.limit = new QTimer(process);
    running.limit->setSingleShot(true);
    connect(running.limit, &QTimer::timeout, this, [this, process] {
        // This flag makes onFinished report Killed instead of the crash exit that SIGKILL
        // produces.
        m_running[process].killed = true;
        killGroup(process);
    });
    running.limit->start(m_timeLimit);
    // The command text is the single argument after -c; the project's data stays in the
    // environment.
    process->start(kShell, {u"-c"_s, waiting.command});
}

void ProjectCommand::keepErrorTail(QProcess* process)
{
    QByteArray& tail = m_running[process].errorTail;
    tail += process->readAllStandardError();
    // With 800 bytes kept and 500 new, the 1300 bytes are cut to their last 1024.
    if (tail.size() > kErrorTail)
        tail = tail.right(kErrorTail);
}

void ProjectCommand::onFinished(QProcess* process, int exitCode, bool crashed)
{
    keepErrorTail(process);
    const Running& running = m_running[process];
    CommandOutcome outcome = running.outcome;
    outcome.detail = QString::fromUtf8(running.errorTail).trimmed();
    // Killed is checked first because a killed process also ends as a crash.
    if (running.killed)
        outcome.end = CommandOutcome::End::Killed;
    else if (crashed || exitCode != 0)
        outcome.end = CommandOutcome::End::Failed;
    outcome.exitStatus = crashed ? -1 : exitCode;
    end(process, outcome);
}

void ProjectCommand::onNotStarted(QProcess* process)
{
    // QProcess emits no finished for a process that failed to start, so this is its only ending.
    CommandOutcome outcome = m_running[process].outcome;
    outcome.end = CommandOutcome::End::NotStarted;
    outcome.detail = process->errorString();
    end(process, outcome);
}

void ProjectCommand::end(QProcess* process, CommandOutcome outcome)
{
    if (!outcome.succeeded())
        qCInfo(log) << "command for project" << outcome.project << "ended:" << outcome.text();
    m_running[process].limit->stop();
    m_running.erase(process);
    process->disconnect(this);
    // deleteLater is needed because this runs inside a signal of the process itself.
    process->deleteLater();
    emit finished(outcome);
    // Queued commands start before the idle check, so idle is emitted only when the queue is empty
    // too.
    startWaiting();
    if (isIdle())
        emit idle();
}

void ProjectCommand::killGroup(QProcess* process)
{
    const qint64 pid = process->processId();
    // A process that never started has no pid.
    if (pid <= 0)
        return;
    // A negative pid targets the process group. If the child has not called setpgid yet, the group
    // doesn't exist and the single pid is killed instead.
    if (::kill(-pid_t(pid), SIGKILL) != 0)
        ::kill(pid_t(pid), SIGKILL); // no group of its own yet
}

} // namespace kestrova::harvest
