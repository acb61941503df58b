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
    bool textOnly = true;
    QString value;
    QString pending; // adjacent character data forms one text node
    const auto endText = [&] {
        if (!isXmlBlank(pending))
            value += pending;
        pending.clear();
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Characters:
            if (reader.isCDATA()) {
                endText();
                value += reader.text();
            } else {
                pending += reader.text();
            }
            break;
        case QXmlStreamReader::StartElement:
            endText();
            textOnly = false;
            reader.skipCurrentElement();
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            endText();
            textOnly = false;
            break;
        case QXmlStreamReader::EndElement:
            endText();
            if (!textOnly)
                return std::nullopt;
            return value;
        default:
            break;
        }
    }
    return std::nullopt; // the document ended or broke inside the element
}

} // namespace kestrova::harvest
