#pragma once

#include "base/FailureKind.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkReply;

namespace kestrova::harvest {

class BodyInflater;

/// One GET in flight, made by FeedFetcher::start: its reply, the body read so far and the
/// first error met. The body is collected (and unpacked, when it comes compressed) while the
/// owner's thread runs its event loop; the hard deadline runs from the start, also across a
/// resend. Destroying it aborts a request still in flight.
class PendingFetch
{
public:
    /// `reply` null: the address was refused and the fetch failed already. `request` is what
    /// was sent, kept to send it once more.
    PendingFetch(QNetworkReply* reply, int deadlineMs, const QUrl& url, QNetworkRequest request = {});
    ~PendingFetch();
    PendingFetch(const PendingFetch&) = delete;
    PendingFetch& operator=(const PendingFetch&) = delete;

    /// Ends a request still in flight with `error` of `kind` (the first error given is kept); an
    /// answer that has come in completely stays as it is.
    void fail(FailureKind kind, const QString& error);

    /// Whether its answer has begun (the headers are in) or it has ended, answered or not.
    bool answered() const;
    /// Calls `call` (in `context`'s thread, while `context` lives) when the answer's headers come
    /// or the request ends, so that a wait for the answer needs no polling.
    void onAnswer(QObject* context, const std::function<void()>& call) const;
    /// Milliseconds since it was sent.
    qint64 elapsedMs() const { return m_sinceStart.isValid() ? m_sinceStart.elapsed() : 0; }

    /// The error of a body above FeedFetcher::kMaxBodySize.
    static QString tooLarge();
    /// The error of a compressed body that doesn't unpack.
    static QString notUnpacked(const QByteArray& encoding);
    /// The error of an answer whose header the network library threw away.
    static QString headerRefused();

private:
    friend class FeedFetcher;

    /// Collects what `m_reply` brings in.
    void follow();
    /// Whether the request failed because its connection was closed before a byte of an answer
    /// came: the server never had it, or dropped it unanswered. A GET may be sent again then.
    bool closedUnanswered() const;
    /// Follows `reply`, the same request sent once more, instead of the failed one.
    void resend(QNetworkReply* reply);
    /// The answer's headers are in: checks that they were taken, the size and the encoding.
    void takeHeaders();
    /// Whether the answer's header was thrown away as it came: a status and not one field.
    bool headerWasRefused() const;
    /// Adds what the reply has brought to the body, unpacked; fails the fetch when it can't.
    void takeBody();
    /// After the answer came in whole: false when its compressed body ended early.
    bool unpackedWhole() const;
    /// Fails the fetch with `error` of `kind` (the first error given is kept), also when the
    /// answer is in: its body can't be used.
    void refuse(FailureKind kind, const QString& error);

    QNetworkRequest m_request; // as sent, to send it again
    std::unique_ptr<QNetworkReply> m_reply;
    QByteArray m_body;
    QByteArray m_encoding;                  // the answer's "Content-Encoding", as sent
    std::unique_ptr<BodyInflater> m_packed; // set while the body comes compressed
    QString m_error;
    FailureKind m_errorKind = FailureKind::None;
    QTimer m_deadline;
    QElapsedTimer m_sinceStart;
    int m_deadlineMs;
    bool m_headers = false;            // the answer's headers are in
    std::function<void()> m_onHeaders; // called once when they come
};

} // namespace kestrova::harvest
