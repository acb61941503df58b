#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace kestrova::test {

/// One request as the server read it.
struct TestRequest
{
    QByteArray method;
    QString target; ///< path with query, as sent ("/rss/all.xml?subcategory=1&category=2")
    QList<QPair<QByteArray, QByteArray>> headers;

    /// The value of a header (names without regard to case); empty when absent.
    QByteArray header(const QByteArray& name) const;
};

/// What the server sends for a target.
struct TestResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers; ///< sent as given, after the status line
    QByteArray body;
    int delayMs = 0;          ///< wait before answering
    bool neverAnswer = false; ///< read the request, then stay silent with the connection open
    /// Send the body in pieces of this many bytes, one piece every `trickleIntervalMs`
    /// (0: all at once). With a large body this keeps a client busy for as long as one wants.
    int trickleBytes = 0;
    int trickleIntervalMs = 0;
    /// Announce a Content-Length this many bytes above the body's size, send the body, then close
    /// the connection cleanly: a server that ends its answer early. The close waits for the
    /// client's next connection, which is taken up only once this one is closed, so a request
    /// that the client sent meanwhile is still waiting for its connection when this one closes.
    /// (A client that opens none waits for the rest until its timeout.)
    int shortBy = 0;
    /// Read the request, then close the connection cleanly without a byte of an answer.
    bool hangUp = false;

    static TestResponse ok(const QByteArray& body, const QByteArray& contentType = "application/xml");
    static TestResponse withStatus(int code, const QByteArray& body = {});
};

/// A real HTTP/1.1 server on 127.0.0.1 with a free port: HTTPS (the test CA's certificate for
/// 127.0.0.1 and localhost, or a self-signed one nothing trusts) or plain HTTP. Connections
/// are kept alive. Answers each target from the table set with setResponse (path with query
/// first, then the path alone), then from the handler, else 404. Records every request.
///
/// Lives on the thread that created it and serves from that thread's event loop, so a test
/// that waits for a run must spin its loop (QSignalSpy::wait, QTRY_*), never block.
/// requests(), hits() and the setters may be called from any thread.
class HttpsTestServer : public QObject
{
    Q_OBJECT

public:
    enum class Mode
    {
        Https,
        UntrustedHttps,
        Http
    };

    explicit HttpsTestServer(Mode mode = Mode::Https, QObject* parent = nullptr);
    ~HttpsTestServer() override;

    /// Starts listening; false when no port could be had.
    bool listen();
    quint16 port() const;
    /// "127.0.0.1:<port>", what the settings' host keys take.
    QString host() const;
    /// The PEM file of the test CA that signed the trusted certificate (for "Network"/"CaFile").
    static QString caFile();

    void setResponse(const QString& target, const TestResponse& response);
    void setHandler(std::function<TestResponse(const TestRequest&)> handler);
    void clearResponses();

    QList<TestRequest> requests() const;
    /// Requests for `target`: the exact path with query, or with a path alone every query of it.
    int hits(const QString& target) const;
    void clearRequests();
    /// Connections accepted so far (TLS handshakes for HTTPS).
    int connections() const;

private:
    struct Connection;
    struct CutShort
    {
        QPointer<QTcpSocket> socket;
        bool sent = false; // all of its short answer is written
    };
    bool holdConnection(qintptr descriptor);
    void closeCutShort();
    void takeUpHeld();
    void accept(QTcpSocket* socket);
    void readRequests(Connection* connection);
    void answer(Connection* connection, const TestRequest& request);
    void send(Connection* connection, const TestResponse& response);
    TestResponse responseFor(const TestRequest& request) const;

    Mode m_mode;
    std::unique_ptr<QTcpServer> m_server;
    std::function<void(qintptr)> m_takeUp; // accepts a held connection
    QList<CutShort> m_cutShort;            // answering short, to be closed
    QList<QPointer<QTcpSocket>> m_closing; // closed after a short answer, until they are gone
    QList<qintptr> m_held;                 // new connections waiting for those

    mutable QMutex m_lock;
    QHash<QString, TestResponse> m_responses;
    std::function<TestResponse(const TestRequest&)> m_handler;
    QList<TestRequest> m_requests;
    int m_connections = 0;
};

} // namespace kestrova::test
Q_DECLARE_METATYPE(kestrova::test::TestResponse)
