#include "harvest/PendingFetch.h"

#include "harvest/BodyInflater.h"
#include "harvest/FeedFetcher.h"

#include <QNetworkReply>

namespace kestrova::harvest {

using namespace Qt::StringLiterals;

QString PendingFetch::tooLarge()
{
    return u"Ответ больше %1 МиБ"_s.arg(FeedFetcher::kMaxBodySize / (1024 * 1024));
}

QString PendingFetch::notUnpacked(const QByteArray& encoding)
{
    return u"Ответ сервера не распаковывается (%1)"_s.arg(QString::fromLatin1(encoding));
}

QString PendingFetch::headerRefused()
{
    return u"Сервер ответил, но заголовок ответа слишком велик или искажён"_s;
}

PendingFetch::PendingFetch(QNetworkReply* reply, int deadlineMs, const QUrl& url, QNetworkRequest request)
    : m_request(std::move(request))
    , m_reply(reply)
    , m_deadlineMs(deadlineMs)
{
    if (!m_reply) {
        m_error = u"Неверный адрес: %1"_s.arg(url.toString());
        m_errorKind = FailureKind::Network;
        return;
    }
    m_sinceStart.start();
    m_deadline.setSingleShot(true);
    QObject::connect(&m_deadline, &QTimer::timeout, &m_deadline, [this] {
        fail(FailureKind::Timeout, u"Ответ не получен за %1 с"_s.arg(m_deadlineMs / 1000));
    });
    m_deadline.start(deadlineMs);
    follow();
}

void PendingFetch::follow()
{
    QObject::connect(m_reply.get(), &QNetworkReply::metaDataChanged, &m_deadline, [this] {
        takeHeaders();
        if (m_onHeaders)
            std::exchange(m_onHeaders, nullptr)();
    });
    QObject::connect(m_reply.get(), &QNetworkReply::readyRead, &m_deadline, [this] { takeBody(); });
    QObject::connect(m_reply.get(), &QNetworkReply::finished, &m_deadline, &QTimer::stop);
}

void PendingFetch::takeHeaders()
{
    m_headers = true;
    if (headerWasRefused()) {
        fail(FailureKind::NotAFeed, headerRefused());
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > FeedFetcher::kMaxBodySize)
        fail(FailureKind::NotAFeed, tooLarge());
    // The request asked for gzip and deflate itself, so Qt leaves the body as it came. Only a
    // document is unpacked: the body of any other answer is not used.
    m_encoding = m_reply->rawHeader(FeedFetcher::kContentEncoding).trimmed();
    m_packed.reset();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299 || m_encoding.isEmpty() ||
        m_encoding.compare("identity", Qt::CaseInsensitive) == 0)
        return;
    if (BodyInflater::handles(m_encoding))
        m_packed = std::make_unique<BodyInflater>(FeedFetcher::kMaxBodySize);
    else
        fail(FailureKind::NotAFeed, notUnpacked(m_encoding));
}

void PendingFetch::takeBody()
{
    if (!m_error.isEmpty() || !m_reply->isOpen())
        return; // failed: what else comes is not kept
    const QByteArray received = m_reply->readAll();
    BodyInflater::Status status = BodyInflater::Status::Ok;
    if (m_packed)
        status = m_packed->feed(received, m_body);
    else
        m_body += received;
    if (status == BodyInflater::Status::Broken)
        refuse(FailureKind::NotAFeed, notUnpacked(m_encoding));
    else if (status == BodyInflater::Status::TooLarge || m_body.size() > FeedFetcher::kMaxBodySize)
        refuse(FailureKind::NotAFeed, tooLarge());
}

bool PendingFetch::headerWasRefused() const
{
    // Qt's HTTP/1 reader drops every field of a header beyond its limits (a line of 100 KiB or
    // more, more than 100 lines, more than 256 KiB in all) or with a malformed line, and tells
    // nothing: it reads on as if the answer had no header, so without a length the body never
    // ends while the server keeps the connection open, and the request would wait out its
    // timeout. Any server sends some field (its length or framing, its date), so a status
    // without a single field is such a header.
    return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
           m_reply->rawHeaderPairs().isEmpty() &&
           !m_reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
}

bool PendingFetch::unpackedWhole() const
{
    return !m_packed || m_packed->ended();
}

bool PendingFetch::answered() const
{
    return m_headers || !m_reply || m_reply->isFinished() || !m_error.isEmpty();
}

void PendingFetch::onAnswer(QObject* context, const std::function<void()>& call) const
{
    if (!m_reply)
        return;
    QObject::connect(m_reply.get(), &QNetworkReply::metaDataChanged, context, call);
    QObject::connect(m_reply.get(), &QNetworkReply::finished, context, call);
}

bool PendingFetch::closedUnanswered() const
{
    return m_reply && m_reply->isFinished() && m_error.isEmpty() && !m_headers && m_body.isEmpty() &&
           m_reply->bytesAvailable() == 0 && m_reply->error() == QNetworkReply::RemoteHostClosedError;
}

void PendingFetch::resend(QNetworkReply* reply)
{
    m_reply.reset(reply); // the failed one, finished
    m_deadline.start(std::max<qint64>(0, m_deadlineMs - m_sinceStart.elapsed()));
    follow();
}

PendingFetch::~PendingFetch()
{
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
}

void PendingFetch::fail(FailureKind kind, const QString& error)
{
    if (m_reply && m_reply->isFinished())
        return; // an answer that is in stays as it came
    refuse(kind, error);
}

void PendingFetch::refuse(FailureKind kind, const QString& error)
{
    if (m_error.isEmpty()) {
        m_error = error;
        m_errorKind = kind;
    }
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
}

} // namespace kestrova::harvest
