#include "harvest/FeedFetcher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTimer>

#include <memory>

namespace kestrova::harvest {

namespace {

/// How often a request in flight looks at the stop flag.
constexpr int kStopPollMs = 50;

QString tr(const char* text)
{
    return QString::fromUtf8(text);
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

FetchResult FeedFetcher::get(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    FetchResult result;
    if (m_stop) {
        result.error = tr("Обновление остановлено");
        return result;
    }
    if (!url.isValid()) {
        result.error = tr("Неверный адрес: %1").arg(url.toString());
        return result;
    }

    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_timeoutMs);
    if (url.scheme() == QStringLiteral("https"))
        request.setSslConfiguration(tlsConfiguration());

    const std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    QEventLoop loop;
    const auto fail = [&](const QString& error) {
        if (result.error.isEmpty())
            result.error = error;
        reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxBodySize)
            fail(tr("Ответ больше %1 МиБ").arg(kMaxBodySize / (1024 * 1024)));
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        result.body += reply->readAll();
        if (result.body.size() > kMaxBodySize)
            fail(tr("Ответ больше %1 МиБ").arg(kMaxBodySize / (1024 * 1024)));
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop,
                     [&] { fail(tr("Ответ не получен за %1 с").arg(4 * m_timeoutMs / 1000)); });
    deadline.start(4 * m_timeoutMs);
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, &loop, [&] {
        if (m_stop)
            fail(tr("Обновление остановлено"));
    });
    stopPoll.start(kStopPollMs);

    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) // the thread was asked to quit: its loops end at once
        fail(tr("Обновление остановлено"));
    if (!result.ok()) {
        result.body.clear();
        return result;
    }
    if (reply->isOpen()) // closed when the transfer timeout aborted it
        result.body += reply->readAll();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status > 299))
        result.error = tr("Ответ сервера: HTTP %1").arg(status);
    else if (reply->error() == QNetworkReply::OperationCanceledError ||
             reply->error() == QNetworkReply::TimeoutError)
        result.error = tr("Сервер не отвечает %1 с").arg(m_timeoutMs / 1000);
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    else if (status == 0)
        result.error = tr("Ответ сервера не является ответом HTTP");
    else if (result.body.size() > kMaxBodySize)
        result.error = tr("Ответ больше %1 МиБ").arg(kMaxBodySize / (1024 * 1024));
    if (!result.ok())
        result.body.clear();
    return result;
}

} // namespace kestrova::harvest
