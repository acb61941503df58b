#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <atomic>
#include <optional>

class QNetworkAccessManager;

namespace kestrova::harvest {

/// The answer to one GET: the body, or why there is none.
struct FetchResult
{
    QByteArray body;
    QString error; ///< empty on success
    bool ok() const { return error.isEmpty(); }
};

/// Sends GET requests one at a time through the run thread's network manager and waits for
/// each (a local event loop on the calling thread). Every request has an idle timeout of
/// `timeoutSeconds` and a hard deadline of four times that, so a server that never answers or
/// trickles bytes can't hold the run; a stop request ends a request in flight within ~50 ms.
/// HTTPS certificates are verified against the system's store plus the PEM file `caFile`.
/// Redirects are followed, except from HTTPS to plain HTTP. Lives on one thread, the caller's.
class FeedFetcher
{
public:
    /// Bodies above this size fail.
    static constexpr qint64 kMaxBodySize = 16 * 1024 * 1024;

    FeedFetcher(QNetworkAccessManager& network, QString caFile, int timeoutSeconds,
                const std::atomic_bool& stop);

    /// A GET of `url` with the given request headers. Only a 2xx answer is a success.
    FetchResult get(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers = {});

private:
    const QSslConfiguration& tlsConfiguration();

    QNetworkAccessManager& m_network;
    QString m_caFile;
    int m_timeoutMs;
    const std::atomic_bool& m_stop;
    std::optional<QSslConfiguration> m_tls; // built at the first HTTPS request
};

} // namespace kestrova::harvest
