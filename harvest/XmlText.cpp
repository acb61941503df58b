#include "harvest/XmlText.h"

namespace kestrova::harvest {

namespace {

/// Whether `text` holds only XML white space (space, tab, carriage return, line feed).
bool isXmlBlank(QStringView text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> readElementText(QXmlStreamReader& reader)
{
    int nodes = 0;
    bool textOnly = true;
    QString value;
    QString pending; // adjacent character data forms one text node
    bool hasPending = false;
    const auto endText = [&] {
        if (hasPending && !isXmlBlank(pending)) {
            ++nodes;
            value = pending;
        }
        pending.clear();
        hasPending = false;
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Characters:
            if (reader.isCDATA()) {
                endText();
                ++nodes;
                value = reader.text().toString();
            } else if (hasPending) {
                pending += reader.text();
            } else {
                pending = reader.text().toString();
                hasPending = true;
            }
            break;
        case QXmlStreamReader::StartElement:
            endText();
            ++nodes;
            textOnly = false;
            reader.skipCurrentElement();
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            endText();
            ++nodes;
            textOnly = false;
            break;
        case QXmlStreamReader::EndElement:
            endText();
            if (!textOnly || nodes > 1)
                return std::nullopt;
            return nodes == 0 ? QString() : value;
        default:
            break;
        }
    }
    return std::nullopt; // the document ended or broke inside the element
}

} // namespace kestrova::harvest
