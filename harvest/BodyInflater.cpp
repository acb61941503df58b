#include "harvest/BodyInflater.h"

#include <zlib.h>

namespace kestrova::harvest {

namespace {

/// What one step of inflate() writes at most: small enough that a bomb is stopped close to the
/// limit, large enough that a feed is unpacked in few steps.
constexpr qsizetype kStepSize = 64 * 1024;

/// inflate()'s window bits: the largest window, and either header (zlib for "deflate", gzip).
constexpr int kAnyHeader = MAX_WBITS + 32;

} // namespace

struct BodyInflater::Stream
{
    z_stream z{};
    bool ready = false;
};

bool BodyInflater::handles(const QByteArray& encoding)
{
    const QByteArray name = encoding.trimmed().toLower();
    return name == "gzip" || name == "x-gzip" || name == "deflate";
}

BodyInflater::BodyInflater(qint64 limit)
    : m_stream(std::make_unique<Stream>())
    , m_limit(limit)
{
    m_stream->ready = inflateInit2(&m_stream->z, kAnyHeader) == Z_OK;
}

BodyInflater::~BodyInflater()
{
    if (m_stream->ready)
        inflateEnd(&m_stream->z);
}

BodyInflater::Status BodyInflater::feed(const QByteArray& packed, QByteArray& body)
{
    if (!m_stream->ready)
        return Status::Broken;
    if (m_ended)
        return Status::Ok; // what follows the stream's end is not looked at
    z_stream& z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    for (;;) {
        const qsizetype before = body.size();
        body.resize(before + kStepSize);
        z.next_out = reinterpret_cast<Bytef*>(body.data() + before);
        z.avail_out = uInt(kStepSize);
        const int result = inflate(&z, Z_NO_FLUSH);
        const bool filled = z.avail_out == 0; // more may be waiting inside
        body.resize(body.size() - qsizetype(z.avail_out));
        if (body.size() > m_limit)
            return Status::TooLarge;
        if (result == Z_STREAM_END) {
            m_ended = true;
            return Status::Ok;
        }
        if (result != Z_OK && result != Z_BUF_ERROR)
            return Status::Broken;
        if (!filled)
            break; // all of `packed` is taken in
    }
    return Status::Ok;
}

} // namespace kestrova::harvest
