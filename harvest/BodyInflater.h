#pragma once

#include <QByteArray>

#include <memory>

namespace kestrova::harvest {

/// Unpacks a body sent with "Content-Encoding: gzip" or "deflate" as it comes in, into a body of
/// at most a given size: it stops as soon as that is passed, so a small body that unpacks
/// beyond all measure (a "bomb") costs no more memory or time than the limit.
class BodyInflater
{
public:
    enum class Status
    {
        Ok,
        TooLarge, ///< the unpacked body passed the limit
        Broken    ///< what came is not a stream of the encoding
    };

    /// Whether an encoding named by "Content-Encoding" is one this unpacks.
    static bool handles(const QByteArray& encoding);

    explicit BodyInflater(qint64 limit);
    ~BodyInflater();
    BodyInflater(const BodyInflater&) = delete;
    BodyInflater& operator=(const BodyInflater&) = delete;

    /// Unpacks `packed`, appending to `body`.
    Status feed(const QByteArray& packed, QByteArray& body);
    /// Whether the stream came to its end (a body cut short did not).
    bool ended() const { return m_ended; }

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    qint64 m_limit;
    bool m_ended = false;
};

} // namespace kestrova::harvest
