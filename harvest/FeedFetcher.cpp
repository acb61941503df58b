#include "harvest/FeedFetcher.h"

#include "harvest/PendingFetch.h"
#include "store/FeedHealth.h"

#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTimeZone>
#include <QTimer>

namespace kestrova::harvest {

namespace {

using namespace Qt::StringLiterals;

/// How often a request that is waited for looks at the stop flag.
constexpr int kStopPollMs = 50;

/// The encodings a request accepts: PendingFetch unpacks them. Asking for them here keeps Qt
/// from unpacking on its own, which refuses well-packed bodies far below the body limit.
constexpr char kAcceptEncoding[] = "Accept-Encoding";
constexpr char kAcceptedEncodings[] = "gzip, deflate";

/// Conditional requests: the validators an answer gives, and the headers that send them back.
constexpr char kETag[] = "ETag";
constexpr char kLastModified[] = "Last-Modified";
constexpr char kRetryAfter[] = "Retry-After";

QString stopped()
{
    return u"Обновление остановлено"_s;
}

FailureKind failureKind(const QNetworkReply* reply)
{
    switch (reply->error()) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return FailureKind::Timeout;
    case QNetworkReply::SslHandshakeFailedError:
        return FailureKind::Tls;
    case QNetworkReply::UnknownContentError:
        return reply->hasRawHeader(FeedFetcher::kContentEncoding) ? FailureKind::NotAFeed
                                                                  : FailureKind::Network;
    default:
        return FailureKind::Network;
    }
}

/// What went wrong, in words: Qt's own texts are English.
QString failureText(const QNetworkReply* reply, int timeoutMs)
{
    const QString host = reply->url().host();
    switch (reply->error()) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return u"Сервер не отвечает %1 с"_s.arg(timeoutMs / 1000);
    case QNetworkReply::ConnectionRefusedError:
        return u"Сервер %1 отказал в соединении"_s.arg(host);
    case QNetworkReply::RemoteHostClosedError:
        return u"Сервер %1 закрыл соединение"_s.arg(host);
    case QNetworkReply::HostNotFoundError:
        return u"Сервер %1 не найден"_s.arg(host);
    case QNetworkReply::SslHandshakeFailedError:
        // The certificate's fault is told by the TLS library only, in English.
        return u"Не удалось установить защищённое соединение с %1: %2"_s.arg(host, reply->errorString());
    case QNetworkReply::UnknownContentError:
        if (reply->hasRawHeader(FeedFetcher::kContentEncoding))
            return PendingFetch::notUnpacked(reply->rawHeader(FeedFetcher::kContentEncoding));
        return reply->errorString();
    default:
        return reply->errorString();
    }
}

/// The moment a "Retry-After" value names, seconds from `now` or an HTTP date; invalid when it
/// is neither.
QDateTime retryMoment(const QByteArray& value, const QDateTime& now)
{
    const QByteArray text = value.trimmed();
    bool isNumber = false;
    const qint64 seconds = text.toLongLong(&isNumber);
    if (isNumber)
        return seconds >= 0 ? now.addSecs(seconds) : QDateTime();
    QDateTime date = QLocale::c().toDateTime(QString::fromLatin1(text), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s);
    date.setTimeZone(QTimeZone::utc());
    return date;
}

/// The system's trusted certificates. Reading them takes ~0.1 s, so it is done once per process.
const QList<QSslCertificate>& systemAuthorities()
{
    static const QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    return authorities;
}

} // namespace

FeedFetcher::FeedFetcher(QNetworkAccessManager& network, QString caFile, int timeoutSeconds,
                         const std::atomic_bool& stop)
    : m_network(network)
    , m_caFile(std::move(caFile))
    , m_timeoutMs(timeoutSeconds * 1000)
    , m_stop(stop)
{}

const QSslConfiguration& FeedFetcher::tlsConfiguration()
{
    if (!m_tls) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!m_caFile.isEmpty()) {
            // Setting a list replaces the system's certificates that Qt would otherwise look up
            // on demand, so they are taken in explicitly and the extra ones added.
            tls.setCaCertificates(systemAuthorities() + QSslCertificate::fromPath(m_caFile, QSsl::Pem));
        }
        m_tls = tls;
    }
    return *m_tls;
}

std::unique_ptr<PendingFetch> FeedFetcher::start(const QUrl& url, const Headers& headers)
{
    if (!url.isValid())
        return std::make_unique<PendingFetch>(nullptr, 4 * m_timeoutMs, url);
    QNetworkRequest request(url);
    request.setRawHeader(kAcceptEncoding, kAcceptedEncodings);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_timeoutMs);
    if (url.scheme() == QStringLiteral("https"))
        request.setSslConfiguration(tlsConfiguration());
    return std::make_unique<PendingFetch>(m_network.get(request), 4 * m_timeoutMs, url, request);
}

void FeedFetcher::waitFor(PendingFetch& pending, const std::function<void()>& headersArrived)
{
    QNetworkReply* reply = pending.m_reply.get();
    if (m_stop)
        pending.fail(FailureKind::Stopped, stopped());
    if (!reply || reply->isFinished())
        return;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, &loop, [&] {
        if (m_stop)
            pending.fail(FailureKind::Stopped, stopped());
    });
    stopPoll.start(kStopPollMs);
    pending.m_onHeaders = headersArrived;
    loop.exec();
    pending.m_onHeaders = nullptr;
    if (!reply->isFinished()) // the thread was asked to quit: its loops end at once
        pending.fail(FailureKind::Stopped, stopped());
}

FetchResult FeedFetcher::take(PendingFetch& pending, const std::function<void()>& headersArrived)
{
    waitFor(pending, headersArrived);
    // Qt ends every request that waits for a connection with the error of another connection to
    // the same server that the server closed, so a request can fail unsent; one that the server
    // dropped unanswered looks the same. No answer came either way: it is sent once more, on
    // another connection, as the closed one is gone.
    if (!m_stop && pending.closedUnanswered()) {
        pending.resend(m_network.get(pending.m_request));
        waitFor(pending, headersArrived);
    }

    FetchResult result;
    QNetworkReply* reply = pending.m_reply.get();
    if (reply)
        pending.takeBody(); // what came after the last readyRead
    result.error = pending.m_error;
    result.errorKind = pending.m_errorKind;
    if (!result.ok())
        return result;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.httpStatus = status;
    const auto fail = [&result](FailureKind kind, const QString& error) {
        result.errorKind = kind;
        result.error = error;
    };
    const bool conditional =
        pending.m_request.hasRawHeader(kIfNoneMatch) || pending.m_request.hasRawHeader(kIfModifiedSince);
    result.etag = store::plainValidator(reply->rawHeader(kETag));
    result.lastModified = store::plainValidator(reply->rawHeader(kLastModified));
    if (status == 304 && conditional && reply->error() == QNetworkReply::NoError) {
        result.notModified = true;
        return result;
    }
    if ((status == 429 || status == 503) && reply->hasRawHeader(kRetryAfter))
        result.retryAfter =
            retryMoment(reply->rawHeader(kRetryAfter),
                        QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc()));
    if (status != 0 && (status < 200 || status > 299))
        fail(FailureKind::HttpStatus, u"Ответ сервера: HTTP %1"_s.arg(status));
    else if (reply->error() != QNetworkReply::NoError)
        fail(failureKind(reply), failureText(reply, m_timeoutMs));
    else if (status == 0)
        fail(FailureKind::Network, u"Ответ сервера не является ответом HTTP"_s);
    else if (pending.m_body.size() > kMaxBodySize)
        fail(FailureKind::NotAFeed, PendingFetch::tooLarge());
    else if (!pending.unpackedWhole())
        fail(FailureKind::NotAFeed, PendingFetch::notUnpacked(pending.m_encoding));
    if (result.ok())
        result.body = std::move(pending.m_body);
    return result;
}

FetchResult FeedFetcher::get(const QUrl& url, const Headers& headers)
{
    const std::unique_ptr<PendingFetch> pending = start(url, headers);
    return take(*pending);
}

} // namespace kestrova::harvest
