#include "harvest/XmlText.h"

namespace kestrova::harvest {

namespace {

void appendEscaped(QString& out, QStringView text, bool attribute)
{
    qsizetype from = 0; // the start of what is still to be copied as it is
    for (qsizetype at = 0; at < text.size(); ++at) {
        QLatin1StringView escaped;
        switch (text[at].unicode()) {
        case u'&':
            escaped = QLatin1StringView("&amp;");
            break;
        case u'<':
            escaped = QLatin1StringView("&lt;");
            break;
        case u'>':
            if (!attribute)
                escaped = QLatin1StringView("&gt;");
            break;
        case u'"':
            if (attribute)
                escaped = QLatin1StringView("&quot;");
            break;
        default:
            break;
        }
        if (!escaped.isNull()) {
            out.append(text.sliced(from, at - from)).append(escaped);
            from = at + 1;
        }
    }
    out.append(text.sliced(from));
}

void appendStartTag(QString& out, const QXmlStreamReader& reader)
{
    out += u'<';
    out += reader.qualifiedName();
    for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations()) {
        out += ns.prefix().isEmpty() ? QStringLiteral(" xmlns") : QStringLiteral(" xmlns:") + ns.prefix();
        out += QStringLiteral("=\"");
        appendEscaped(out, ns.namespaceUri(), true);
        out += u'"';
    }
    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
        out += u' ';
        out += attribute.qualifiedName();
        out += QStringLiteral("=\"");
        appendEscaped(out, attribute.value(), true);
        out += u'"';
    }
}

} // namespace

bool isXmlBlank(QStringView text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    }
    return true;
}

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

QString readElementMarkup(QXmlStreamReader& reader)
{
    QString out;
    appendStartTag(out, reader);
    bool tagOpen = true; // the last start tag still lacks its ">": the element may be empty
    int depth = 1;
    QString pending;
    const auto closeTag = [&] {
        if (tagOpen) {
            out += u'>';
            tagOpen = false;
        }
    };
    const auto endText = [&] {
        if (!pending.isEmpty() && !isXmlBlank(pending)) {
            closeTag();
            appendEscaped(out, pending, false);
        }
        pending.clear();
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Characters:
            if (reader.isCDATA()) {
                endText();
                closeTag();
                out += QStringLiteral("<![CDATA[") + reader.text() + QStringLiteral("]]>");
            } else {
                pending += reader.text();
            }
            break;
        case QXmlStreamReader::StartElement:
            endText();
            closeTag();
            appendStartTag(out, reader);
            tagOpen = true;
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            endText();
            if (tagOpen) {
                out += QStringLiteral("/>");
                tagOpen = false;
            } else {
                out += QStringLiteral("</") + reader.qualifiedName() + u'>';
            }
            if (--depth == 0)
                return out;
            break;
        case QXmlStreamReader::Comment:
            endText();
            closeTag();
            out += QStringLiteral("<!--") + reader.text() + QStringLiteral("-->");
            break;
        case QXmlStreamReader::ProcessingInstruction:
            endText();
            closeTag();
            out += QStringLiteral("<?") + reader.processingInstructionTarget();
            if (!reader.processingInstructionData().isEmpty())
                out += u' ' + reader.processingInstructionData();
            out += QStringLiteral("?>");
            break;
        case QXmlStreamReader::EntityReference:
            endText();
            closeTag();
            out += u'&' + reader.name() + u';';
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace kestrova::harvest
