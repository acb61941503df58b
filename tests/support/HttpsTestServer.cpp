/*
 * Serves canned HTTP/1.1 answers over TLS or plain TCP on a loopback port, parsing request heads
 * out of each connection's buffer and answering them one at a time per connection. Every request
 * is logged, and every answer is looked up, under m_lock. Incoming connections first pass through
 * HoldingServer, where holdConnection parks a new descriptor while a connection that got a short
 * answer is still open. closeCutShort then closes the fully written short-answered sockets, and
 * takeUpHeld hands the parked descriptors on only after every closing socket is gone. The
 * cut-short, closing and held lists are used without the lock, from the server's own event loop.
 */
#include "tests/support/HttpsTestServer.h"

#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

namespace kestrova::test {

namespace {

// Aborts the run with qFatal when the file cannot be opened, so a missing certificate or key stops
// the test instead of producing an empty TLS configuration.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// Only the text after the code; an unlisted code such as 403 goes out as "HTTP/1.1 403 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

/// A request head ends with an empty line; the server reads no request bodies.
constexpr QByteArrayView kHeadEnd = "\r\n\r\n";

/// A server that asks `hold` before it takes up a new connection; a held one is taken up later
/// by takeUp().
template <class Server> class HoldingServer : public Server
{
public:
    // Returns true when it has kept the descriptor; the base class then never sees it until
    // takeUp() is called with it.
    std::function<bool(qintptr)> hold;

    void takeUp(qintptr descriptor) { Server::incomingConnection(descriptor); }

protected:
    // Skipping the base call leaves the descriptor unwrapped, so no socket exists for it and, for
    // QSslServer, no handshake starts yet.
    void incomingConnection(qintptr descriptor) override
    {
        if (!hold || !hold(descriptor))
            Server::incomingConnection(descriptor);
    }
};

// A socket counts as gone once its QPointer is null (deleted after disconnecting) or once it is
// unconnected.
bool isGone(const QPointer<QTcpSocket>& socket)
{
    return !socket || socket->state() == QAbstractSocket::UnconnectedState;
}

} // namespace

// Per-socket parse state, owned by the shared_ptr captured in the socket's readyRead slot, so it
// lives as long as that connection does.
struct HttpsTestServer::Connection
{
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool busy = false;   // a response is being sent (or delayed)
    bool silent = false; // a never-answered request: ignore the rest
};

// Linear scan; with a repeated header the first occurrence wins.
QByteArray TestRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

TestResponse TestResponse::ok(const QByteArray& body, const QByteArray& contentType)
{
    TestResponse response;
    response.body = body;
    // Content-Type is the only header set here; Content-Length is always added by send().
    response.headers = {{"Content-Type", contentType}};
    return response;
}

TestResponse TestResponse::withStatus(int code, const QByteArray& body)
{
    TestResponse response;
    response.status = code;
    response.body = body;
    return response;
}

HttpsTestServer::HttpsTestServer(Mode mode, QObject* parent)
    : QObject(parent)
    , m_mode(mode)
{
    // Wires the server's hold hook to holdConnection and keeps a raw-pointer takeUp; the raw
    // pointer stays valid because m_server owns the server for this object's lifetime.
    const auto holding = [this](auto server) {
        server->hold = [this](qintptr descriptor) {
            return holdConnection(descriptor);
        };
        m_takeUp = [raw = server.get()](qintptr descriptor) {
            raw->takeUp(descriptor);
        };
        return server;
    };
    if (mode == Mode::Http) {
        m_server = holding(std::make_unique<HoldingServer<QTcpServer>>());
    } else {
        // Https uses the server certificate that caFile() signs; UntrustedHttps loads the
        // "untrusted" pair instead.
        const bool trusted = mode == Mode::Https;
        const QString name = trusted ? QStringLiteral("server") : QStringLiteral("untrusted");
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(readFile(testData(QStringLiteral("tls/%1.pem").arg(name)))));
        tls.setPrivateKey(
            QSslKey(readFile(testData(QStringLiteral("tls/%1-key.pem").arg(name))), QSsl::Rsa, QSsl::Pem));
        // The server asks clients for no certificate.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        auto server = holding(std::make_unique<HoldingServer<QSslServer>>());
        server->setSslConfiguration(tls);
        m_server = std::move(server);
    }
    // Drains in a loop because one signal can stand for several pending sockets; with QSslServer
    // they arrive only after the handshake, which is why connections() counts handshakes.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            accept(socket);
    });
}

HttpsTestServer::~HttpsTestServer()
{
    // Held descriptors are bare OS sockets that no QTcpSocket owns, so nothing else would close
    // them.
    for (const qintptr descriptor : std::as_const(m_held))
        ::close(int(descriptor)); // never taken up
}

bool HttpsTestServer::listen()
{
    // Port 0 lets the system pick a free port; port() reports it afterwards.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 HttpsTestServer::port() const
{
    return m_server->serverPort();
}

QString HttpsTestServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QString HttpsTestServer::caFile()
{
    return testData(QStringLiteral("tls/ca.pem"));
}

void HttpsTestServer::setResponse(const QString& target, const TestResponse& response)
{
    QMutexLocker locker(&m_lock);
    m_responses.insert(target, response);
}

void HttpsTestServer::setHandler(std::function<TestResponse(const TestRequest&)> handler)
{
    QMutexLocker locker(&m_lock);
    m_handler = std::move(handler);
}

void HttpsTestServer::clearResponses()
{
    QMutexLocker locker(&m_lock);
    m_responses.clear();
    m_handler = nullptr;
}

QList<TestRequest> HttpsTestServer::requests() const
{
    QMutexLocker locker(&m_lock);
    return m_requests;
}

int HttpsTestServer::hits(const QString& target) const
{
    QMutexLocker locker(&m_lock);
    // Example: "/a" counts both "/a" and "/a?x=1", while "/a?x=1" counts only that exact target.
    const bool pathOnly = !target.contains(u'?');
    int count = 0;
    for (const TestRequest& request : m_requests) {
        const QString compared = pathOnly ? request.target.section(u'?', 0, 0) : request.target;
        count += compared == target ? 1 : 0;
    }
    return count;
}

void HttpsTestServer::clearRequests()
{
    QMutexLocker locker(&m_lock);
    m_requests.clear();
}

int HttpsTestServer::connections() const
{
    QMutexLocker locker(&m_lock);
    return m_connections;
}

bool HttpsTestServer::holdConnection(qintptr descriptor)
{
    // A new connection is held only while some short-answered socket is still alive; otherwise it
    // is taken up at once by the base class.
    m_cutShort.removeIf([](const CutShort& cut) { return isGone(cut.socket); });
    if (m_cutShort.isEmpty())
        return false;
    m_held.append(descriptor);
    closeCutShort();
    return true;
}

void HttpsTestServer::closeCutShort()
{
    // Closing waits for the client's next connection, so a request it sent meanwhile still has
    // that connection waiting when this one closes.
    if (m_held.isEmpty())
        return; // no next connection yet
    for (const CutShort& cut : std::as_const(m_cutShort)) {
        // Only entries whose whole short body has been written are closed; the rest stay until
        // their done() marks them sent.
        if (cut.sent && !isGone(cut.socket)) {
            m_closing.append(cut.socket);
            cut.socket->disconnectFromHost(); // after what was written, TLS closed properly
        }
    }
    m_cutShort.removeIf([](const CutShort& cut) { return cut.sent || isGone(cut.socket); });
    takeUpHeld();
}

void HttpsTestServer::takeUpHeld()
{
    // Also runs on each cut-short socket's disconnected signal, so the held descriptors go through
    // once the last of them has gone.
    m_closing.removeIf(isGone);
    m_cutShort.removeIf([](const CutShort& cut) { return isGone(cut.socket); });
    if (!m_closing.isEmpty() || !m_cutShort.isEmpty())
        return; // taken up when they are gone
    // Empties m_held while iterating, so each descriptor is taken up exactly once.
    for (const qintptr descriptor : std::exchange(m_held, {}))
        m_takeUp(descriptor);
}

void HttpsTestServer::accept(QTcpSocket* socket)
{
    {
        QMutexLocker locker(&m_lock);
        // Counted under the lock because connections() may be called from another thread.
        ++m_connections;
    }
    auto connection = std::make_shared<Connection>();
    connection->socket = socket;
    // Parenting to the server deletes any remaining sockets with it; a socket that disconnects
    // deletes itself earlier.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, connection] { readRequests(connection.get()); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Reads at once because data can already be buffered before readyRead was connected.
    readRequests(connection.get());
}

void HttpsTestServer::readRequests(Connection* connection)
{
    if (!connection->socket)
        return;
    connection->buffer += connection->socket->readAll();
    // Pipelined heads wait in the buffer until done() clears busy and calls this again; on a
    // silent connection the buffer keeps growing, but nothing is answered.
    while (!connection->busy && !connection->silent) {
        const qsizetype end = connection->buffer.indexOf(kHeadEnd);
        if (end < 0)
            return;
        // Lines keep their trailing '\r' until trimmed; "GET /a HTTP/1.1\r\nHost: x" gives method
        // "GET", target "/a" and header ("Host", "x").
        const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
        connection->buffer.remove(0, end + kHeadEnd.size());

        TestRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = QString::fromLatin1(first.value(1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Only the first colon splits, so a value such as "a:b" keeps its colon; a line
            // starting with a colon is dropped.
            if (colon > 0)
                request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        {
            QMutexLocker locker(&m_lock);
            m_requests.append(request);
        }
        answer(connection, request);
    }
}

TestResponse HttpsTestServer::responseFor(const TestRequest& request) const
{
    QMutexLocker locker(&m_lock);
    // Example: with "/a" in the table, "/a?b=1" misses the exact lookup and matches on the path.
    // The handler runs with m_lock held, so it must not call the server's locking methods.
    if (auto it = m_responses.constFind(request.target); it != m_responses.cend())
        return *it;
    if (auto it = m_responses.constFind(request.target.section(u'?', 0, 0)); it != m_responses.cend())
        return *it;
    if (m_handler)
        return m_handler(request);
    return TestResponse::withStatus(404, "not found");
}

void HttpsTestServer::answer(Connection* connection, const TestRequest& request)
{
    const TestResponse response = responseFor(request);
    // Both stop all further answers on this connection; hangUp additionally closes it without
    // writing a byte.
    if (response.neverAnswer || response.hangUp) {
        connection->silent = true;
        if (response.hangUp)
            connection->socket->disconnectFromHost();
        return;
    }
    // Keeps readRequests from answering the next request until this response is fully written.
    connection->busy = true;
    if (response.delayMs > 0) {
        // The connection lives as long as its socket; the socket is a child of this server.
        QTimer::singleShot(response.delayMs, connection->socket.data(),
                           [this, connection, response] { send(connection, response); });
    } else {
        send(connection, response);
    }
}

void HttpsTestServer::send(Connection* connection, const TestResponse& response)
{
    QTcpSocket* socket = connection->socket;
    if (!socket)
        return;
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // Example: a 100-byte body with shortBy 20 announces Content-Length: 120 and sends only 100
    // bytes.
    head += "Content-Length: " + QByteArray::number(response.body.size() + response.shortBy) + "\r\n\r\n";
    socket->write(head);

    const bool cutShort = response.shortBy > 0;
    if (cutShort) {
        connection->silent = true; // whatever else is asked on it stays unanswered
        // Registered before the body is written, so a connection the client opens meanwhile is
        // held by holdConnection.
        m_cutShort.append({socket});
        connect(socket, &QTcpSocket::disconnected, this, &HttpsTestServer::takeUpHeld);
    }
    // For a short answer it marks the entry sent and tries to close it; otherwise it frees the
    // connection and answers any buffered request.
    const auto done = [this, connection, cutShort] {
        if (cutShort) {
            for (CutShort& cut : m_cutShort)
                cut.sent = cut.sent || cut.socket == connection->socket;
            closeCutShort();
            return;
        }
        connection->busy = false;
        readRequests(connection); // a kept-alive client may have sent its next request
    };
    if (response.trickleBytes <= 0) {
        socket->write(response.body);
        done();
        return;
    }
    // Parented to the socket, so the timer and its slot die with the socket.
    auto* timer = new QTimer(socket);
    auto offset = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, offset, response, done] {
        // mid() clamps the last piece: a 10-byte body with trickleBytes 4 goes out as 4, 4 and 2
        // bytes, and done() runs once offset reaches 12.
        socket->write(response.body.mid(*offset, response.trickleBytes));
        *offset += response.trickleBytes;
        if (*offset >= response.body.size()) {
            timer->deleteLater();
            done();
        }
    });
    timer->start(response.trickleIntervalMs);
}

} // namespace kestrova::test
