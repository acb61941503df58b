/*
 * Keeps one running instance per user. acquire takes a lock file in the runtime folder and, when
 * it wins, listens on a local socket named after the user. A later instance that loses the lock
 * connects to that socket and writes an activation line, which the first instance turns into
 * activationRequested. The constructor wires the server's connection handler before acquire can
 * start listening.
 */
#include "app/InstanceGuard.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace kestrova::app {

const QString InstanceGuard::kName = QStringLiteral("MYPROGRAM_CHECKEXIST");

namespace {
constexpr int kWaitMilliseconds = 10;
constexpr int kActivationTimeoutMs = 1000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");
} // namespace

InstanceGuard::InstanceGuard(QString runtimeDir, QObject* parent)
    : QObject(parent)
    , m_runtimeDir(runtimeDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                                        : std::move(runtimeDir))
{
    // Only the same user may connect to the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // Drains every pending socket, since one newConnection signal may stand for several
        // connections.
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Matches the line without its newline, so a chunk carrying "activate" is taken
                // whether or not the newline came with it.
                if (socket->readAll().contains(kActivate.trimmed()))
                    emit activationRequested();
            });
        }
    });
}

InstanceGuard::~InstanceGuard() = default;

QString InstanceGuard::lockFilePath() const
{
    return QDir(m_runtimeDir).filePath(kName + QStringLiteral(".lock"));
}

QString InstanceGuard::serverName() const
{
    // In the user's own runtime folder, and named after the user as well.
    return QDir(m_runtimeDir).filePath(kName + u'-' + QString::number(::getuid()));
}

bool InstanceGuard::acquire(bool activateRunning)
{
    // The lock file cannot be created inside a folder that does not exist yet.
    QDir().mkpath(m_runtimeDir);
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    m_lock->setStaleLockTime(0); // stale only when its process is gone
    if (m_lock->tryLock(kWaitMilliseconds)) {
        QLocalServer::removeServer(serverName()); // left by an instance that died
        m_server.listen(serverName());
        return true;
    }
    // A losing instance keeps no lock object, so lockFilePath stays free for the holder.
    m_lock.reset();
    if (!activateRunning)
        return false;

    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (socket.waitForConnected(kActivationTimeoutMs)) {
        socket.write(kActivate);
        socket.waitForBytesWritten(kActivationTimeoutMs);
        socket.disconnectFromServer();
        // The disconnect may finish at once when nothing is left to write; waiting then is
        // skipped.
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(kActivationTimeoutMs);
    }
    return false;
}

} // namespace kestrova::app
