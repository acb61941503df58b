/*
 * Forwards SIGTERM, SIGINT and SIGHUP to the event loop through a socket pair. The handler writes
 * the signal number to one end, and a QSocketNotifier on the other end reads it and emits
 * received. The pair lives in a file-scope global because that is all a plain handler can reach.
 * The destructor restores default handling before closing both ends.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrova::app {

namespace {

int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int signalNumber)
{
    // Only what is safe in a signal handler: hand the number to the event loop.
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &signalNumber, sizeof signalNumber);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    // On failure no handler is installed, and the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        int signalNumber = 0;
        // A short or failed read emits nothing.
        if (::read(g_pipe[1], &signalNumber, sizeof signalNumber) == sizeof signalNumber)
            emit received(signalNumber);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace kestrova::app
