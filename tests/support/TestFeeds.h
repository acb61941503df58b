#pragma once

// Feeds as the exchange writes them, for tests that serve them.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace kestrova::test {

/// One feed item; the members are the elements' XML content.
struct Item
{
    QByteArray guid;
    QByteArray title = "Проект";
    QByteArray category = "Программирование";
    QByteArray pubDate = "Wed, 11 Dec 2019 16:40:00 GMT";
    QByteArray description = "Описание";

    QByteArray xml() const
    {
        return "<item><title>" + title + "</title><link>https://freelance.example/p/" + guid +
               "</link><description>" + description + "</description><guid>" + guid + "</guid><category>" +
               category + "</category><pubDate>" + pubDate + "</pubDate></item>\n";
    }
};

/// An RSS document whose channel holds `items` (XML).
inline QByteArray rss(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss "
           "version=\"2.0\">\n<channel>\n<title>Проекты</title>\n" +
           items + "</channel>\n</rss>\n";
}

inline QByteArray rss(const QList<Item>& items)
{
    QByteArray xml;
    for (const Item& item : items)
        xml += item.xml();
    return rss(xml);
}

/// `data` as a gzip member, as a server sends it with "Content-Encoding: gzip".
inline QByteArray gzip(const QByteArray& data)
{
    // qCompress gives a 4-byte length, a zlib header of 2 bytes, the deflate stream and a 4-byte
    // checksum; gzip wraps the same stream in its own header and trailer.
    const QByteArray zlib = qCompress(data, 1);
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 entry = i;
            for (int bit = 0; bit < 8; ++bit)
                entry = (entry >> 1) ^ (0xedb88320u & (0u - (entry & 1u)));
            entries[i] = entry;
        }
        return entries;
    }();
    quint32 crc = 0xffffffffu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xffu] ^ (crc >> 8);
    crc ^= 0xffffffffu;
    const auto littleEndian = [](quint32 value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((value >> (8 * i)) & 0xff);
        return bytes;
    };
    return QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10) + zlib.mid(6, zlib.size() - 10) +
           littleEndian(crc) + littleEndian(quint32(data.size()));
}

/// The address path of a subscription's feed.
inline QString feedTarget(int cat, int subcat)
{
    return QStringLiteral("/rss/all.xml?subcategory=%1&category=%2").arg(subcat).arg(cat);
}

} // namespace kestrova::test
