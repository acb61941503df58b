#include "harvest/FeedReader.h"

#include "harvest/XmlText.h"

#include <QXmlStreamReader>

#include <array>

namespace kestrova::harvest {

namespace {

using namespace Qt::StringLiterals;

enum Field
{
    kTitle,
    kLink,
    kDescription,
    kGuid,
    kCategory,
    kPubDate,
    kFieldCount
};

const std::array<QString, kFieldCount> kFieldNames = {u"title"_s, u"link"_s,     u"description"_s,
                                                      u"guid"_s,  u"category"_s, u"pubDate"_s};

QString* fieldOf(RawFeedItem& item, int field)
{
    switch (field) {
    case kTitle:
        return &item.title;
    case kLink:
        return &item.link;
    case kDescription:
        return &item.description;
    case kGuid:
        return &item.guid;
    case kCategory:
        return &item.category;
    default:
        return &item.pubDate;
    }
}

/// `reader` is at an item's start tag; reads the first child element of each name.
RawFeedItem readItem(QXmlStreamReader& reader)
{
    RawFeedItem item;
    std::array<bool, kFieldCount> seen{};
    QString unreadable;
    while (reader.readNextStartElement()) {
        const QStringView name = reader.qualifiedName();
        int field = 0;
        while (field < kFieldCount && (seen[field] || name != kFieldNames[field]))
            ++field;
        if (field == kFieldCount) {
            reader.skipCurrentElement();
            continue;
        }
        seen[field] = true;
        if (field == kCategory) {
            item.category = readElementMarkup(reader);
        } else if (std::optional<QString> text = readElementText(reader)) {
            *fieldOf(item, field) = std::move(*text);
        } else if (unreadable.isEmpty()) {
            unreadable = kFieldNames[field];
        }
    }
    for (int field = 0; field < kFieldCount && item.fault.isEmpty(); ++field) {
        if (!seen[field])
            item.fault = QString::fromUtf8("В элементе item нет элемента \"%1\"").arg(kFieldNames[field]);
    }
    if (item.fault.isEmpty() && !unreadable.isEmpty())
        item.fault = QString::fromUtf8("Элемент \"%1\" не читается как текст").arg(unreadable);
    return item;
}

/// `reader` is at the channel's start tag.
void readChannel(QXmlStreamReader& reader, QList<RawFeedItem>& items)
{
    while (reader.readNextStartElement()) {
        if (reader.qualifiedName() == u"item"_s)
            items.append(readItem(reader));
        else
            reader.skipCurrentElement();
    }
}

} // namespace

FeedDocument readFeed(const QByteArray& body)
{
    FeedDocument document;
    QXmlStreamReader reader(body);
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
    }

    bool hasChild = false;
    while (reader.isStartElement() || reader.isCharacters()) {
        // The document element's first child node is the channel. Blank text is no node; any
        // other node that comes first (text, a comment) is a channel without children.
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            hasChild = true;
            readChannel(reader, document.items);
            break;
        }
        if (token == QXmlStreamReader::Comment || token == QXmlStreamReader::ProcessingInstruction ||
            token == QXmlStreamReader::EntityReference ||
            (token == QXmlStreamReader::Characters && (reader.isCDATA() || !reader.isWhitespace()))) {
            hasChild = true;
            break;
        }
    }
    // The rest only has to be well-formed.
    while (!reader.atEnd())
        reader.readNext();

    if (reader.hasError()) {
        document.error = QString::fromUtf8("Лента не является правильным XML (строка %1, позиция %2): %3")
                             .arg(reader.lineNumber())
                             .arg(reader.columnNumber())
                             .arg(reader.errorString());
    } else if (!hasChild) {
        document.error = QString::fromUtf8("У корневого элемента ленты нет дочерних узлов");
    } else {
        document.wellFormed = true;
        return document;
    }
    document.items.clear();
    return document;
}

} // namespace kestrova::harvest
