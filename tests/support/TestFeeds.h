#pragma once

// Feeds as the exchange writes them, for tests that serve them.

#include <QByteArray>
#include <QList>
#include <QString>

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

/// The address path of a subscription's feed.
inline QString feedTarget(int cat, int subcat)
{
    return QStringLiteral("/rss/all.xml?subcategory=%1&category=%2").arg(subcat).arg(cat);
}

} // namespace kestrova::test
