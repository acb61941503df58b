#pragma once

#include "base/FailureKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kestrova::harvest {

/// The answer to one GET: the body, or why there is none.
struct FetchResult
{
    QByteArray body;
    QString error; ///< empty on success
    FailureKind errorKind = FailureKind::None;
    int httpStatus = 0; ///< the answer's status, when one came
    /// A 304 to a conditional request: the document is as it was when its validators were given.
    bool notModified = false;
    /// The answer's "ETag" and "Last-Modified", if any, and only when they can be sent back as
    /// they are (store::plainValidator): a value holding CR, LF or other bytes is dropped.
    QByteArray etag;
    QByteArray lastModified;
    /// A 429 or 503 with "Retry-After": the moment the server asked not to be asked before.
    QDateTime retryAfter;
    bool ok() const { return error.isEmpty(); }
};

class PendingFetch;

/// Sends GET requests through the run thread's network manager. A request runs in the
/// background once started; take() waits for it (a local event loop on the calling thread).
/// Every request has an idle timeout of `timeoutSeconds` and a hard deadline of four times
/// that, so a server that never answers or trickles bytes can't hold the run; a stop request
/// ends a request in flight within ~50 ms. HTTPS certificates are verified against the
/// system's store plus the PEM file `caFile`. Redirects are followed, except from HTTPS to
/// plain HTTP. Lives on one thread, the caller's.
class FeedFetcher
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    /// Bodies above this size fail. A compressed body (gzip or deflate, what the request accepts)
    /// counts as it is unpacked, and is unpacked no further than this: however well it packs, a
    /// feed within it is read, and a body beyond it is stopped there.
    static constexpr qint64 kMaxBodySize = 16 * 1024 * 1024;
    /// How an answer's body is packed.
    static constexpr char kContentEncoding[] = "Content-Encoding";
    /// The request headers that ask for a document only if it changed since an earlier answer.
    static constexpr char kIfNoneMatch[] = "If-None-Match";
    static constexpr char kIfModifiedSince[] = "If-Modified-Since";

    FeedFetcher(QNetworkAccessManager& network, QString caFile, int timeoutSeconds,
                const std::atomic_bool& stop);

    /// Sends a GET of `url` with the given request headers.
    std::unique_ptr<PendingFetch> start(const QUrl& url, const Headers& headers = {});
    /// Waits for a started GET. Only a 2xx answer is a success, and a 304 to a request that
    /// carried "If-None-Match" or "If-Modified-Since" (notModified, no body). `headersArrived` is
    /// called once while waiting, when the answer's headers are in (its cookies kept): the moment
    /// to send the next request. A request whose connection was closed before a byte of its answer came
    /// is sent once more, unless a stop was requested.
    FetchResult take(PendingFetch& pending, const std::function<void()>& headersArrived = {});
    /// start() and take() in one.
    FetchResult get(const QUrl& url, const Headers& headers = {});

private:
    const QSslConfiguration& tlsConfiguration();
    /// Runs the event loop until the request has finished, failed or been stopped.
    void waitFor(PendingFetch& pending, const std::function<void()>& headersArrived);

    QNetworkAccessManager& m_network;
    QString m_caFile;
    int m_timeoutMs;
    const std::atomic_bool& m_stop;
    std::optional<QSslConfiguration> m_tls; // built at the first HTTPS request
};

} // namespace kestrova::harvest
