#include "harvest/FeedReader.h"

// One file, longer than the others: the expat handlers below are one state machine over the
// feed's nesting (document, channel, item, field) and share its state; split across files, each
// handler would have to be read beside the others all the same.

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <expat.h>
#include <new>
#include <optional>
#include <string_view>

namespace kestrova::harvest {

namespace {

using namespace Qt::StringLiterals;

/// Joins namespace URI, local name and prefix in the names the parser reports. It is no XML
/// character, so no name or URI can hold it.
constexpr XML_Char kNameSeparator = '\x01';

/// Nesting levels: the document element is 1, the channel 2, an item 3, an item's field 4.
constexpr int kRootDepth = 1;
constexpr int kItemDepth = 3;
constexpr int kFieldDepth = 4;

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

constexpr std::array<std::string_view, kFieldCount> kFieldNames = {"title", "link",     "description",
                                                                   "guid",  "category", "pubDate"};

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

/// A name as the document writes it: "prefix:local" or "local".
struct QualifiedName
{
    std::string_view prefix;
    std::string_view local;

    bool is(std::string_view name) const { return prefix.empty() && local == name; }
};

/// The parser reports "local", "uri␁local" (default namespace) or "uri␁local␁prefix".
QualifiedName qualifiedName(const XML_Char* reported)
{
    const std::string_view name(reported);
    const size_t uriEnd = name.find(kNameSeparator);
    if (uriEnd == std::string_view::npos)
        return {{}, name};
    const std::string_view rest = name.substr(uriEnd + 1);
    const size_t localEnd = rest.find(kNameSeparator);
    if (localEnd == std::string_view::npos)
        return {{}, rest};
    return {rest.substr(localEnd + 1), rest.substr(0, localEnd)};
}

// The byte buffers below are emptied with resize(0), which keeps their capacity for the next
// field: the reader allocates little more than the strings it hands out.

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

void append(QByteArray& out, std::string_view text)
{
    out.append(text.data(), qsizetype(text.size()));
}

void append(QByteArray& out, const QualifiedName& name)
{
    if (!name.prefix.empty()) {
        append(out, name.prefix);
        out += ':';
    }
    append(out, name.local);
}

/// Whether `text` holds only XML white space: such a text node is no node at all, as in a
/// document loaded without its whitespace.
bool isBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

void appendEscaped(QByteArray& out, std::string_view text, bool attribute)
{
    size_t from = 0; // the start of what is still to be copied as it is
    for (size_t at = 0; at < text.size(); ++at) {
        std::string_view escaped;
        switch (text[at]) {
        case '&':
            escaped = "&amp;";
            break;
        case '<':
            escaped = "&lt;";
            break;
        case '>':
            if (!attribute)
                escaped = "&gt;";
            break;
        case '"':
            if (attribute)
                escaped = "&quot;";
            break;
        default:
            break;
        }
        if (!escaped.empty()) {
            append(out, text.substr(from, at - from));
            append(out, escaped);
            from = at + 1;
        }
    }
    append(out, text.substr(from));
}

/// The text of an element: its text and CDATA child nodes joined in document order (the exchange
/// may write a CDATA section and then plain text), empty without child nodes; unreadable when it
/// has a child node of another kind. Fed with the element's direct content only. Adjacent
/// character data (split by the parser at entity references and line ends) forms one text node,
/// and a text node of blanks alone is no node, as in a document loaded without its white space.
class ElementText
{
public:
    void begin()
    {
        m_textOnly = true;
        m_value.resize(0);
        m_text.resize(0);
    }

    void text(std::string_view data) { append(m_text, data); }

    void cdataStart() { endText(); }

    void cdata(std::string_view data) { append(m_value, data); }

    /// An element, comment, processing instruction or unexpanded entity reference.
    void otherNode()
    {
        endText();
        m_textOnly = false;
    }

    std::optional<QString> end()
    {
        endText();
        if (!m_textOnly)
            return std::nullopt;
        return QString::fromUtf8(m_value);
    }

private:
    void endText()
    {
        if (!m_text.isEmpty() && !isBlank(view(m_text)))
            m_value += m_text;
        m_text.resize(0);
    }

    bool m_textOnly = true;
    QByteArray m_value;
    QByteArray m_text; // the text node being read
};

/// An element serialised as markup with its own start and end tags ("<category>A<br/>B</category>";
/// an empty element as "<x/>"), fed with everything inside it.
class ElementMarkup
{
public:
    using Namespaces = QList<std::pair<const XML_Char*, const XML_Char*>>;

    void begin()
    {
        m_out.resize(0);
        m_text.resize(0);
        m_tagOpen = false;
    }

    void startTag(const XML_Char* name, const XML_Char** attributes, const Namespaces& namespaces)
    {
        endText();
        closeTag();
        m_out += '<';
        append(m_out, qualifiedName(name));
        for (const auto& [prefix, uri] : namespaces) {
            m_out += prefix ? " xmlns:" : " xmlns";
            if (prefix)
                append(m_out, prefix);
            m_out += "=\"";
            appendEscaped(m_out, uri ? uri : "", true);
            m_out += '"';
        }
        for (const XML_Char** attribute = attributes; *attribute; attribute += 2) {
            m_out += ' ';
            append(m_out, qualifiedName(attribute[0]));
            m_out += "=\"";
            appendEscaped(m_out, attribute[1], true);
            m_out += '"';
        }
        m_tagOpen = true; // without its ">" yet: the element may be empty
    }

    void endTag(const XML_Char* name)
    {
        endText();
        if (m_tagOpen) {
            m_out += "/>";
            m_tagOpen = false;
            return;
        }
        m_out += "</";
        append(m_out, qualifiedName(name));
        m_out += '>';
    }

    void text(std::string_view data) { append(m_text, data); }

    void cdataStart()
    {
        endText();
        closeTag();
        m_out += "<![CDATA[";
    }

    void cdata(std::string_view data) { append(m_out, data); }

    void cdataEnd() { m_out += "]]>"; }

    void comment(const XML_Char* data)
    {
        endText();
        closeTag();
        m_out += "<!--";
        m_out += data;
        m_out += "-->";
    }

    void processingInstruction(const XML_Char* target, const XML_Char* data)
    {
        endText();
        closeTag();
        m_out += "<?";
        m_out += target;
        if (*data) {
            m_out += ' ';
            m_out += data;
        }
        m_out += "?>";
    }

    void entityReference(const XML_Char* name)
    {
        endText();
        closeTag();
        m_out += '&';
        m_out += name;
        m_out += ';';
    }

    QString result() const { return QString::fromUtf8(m_out); }

private:
    void closeTag()
    {
        if (m_tagOpen) {
            m_out += '>';
            m_tagOpen = false;
        }
    }

    void endText()
    {
        if (!m_text.isEmpty() && !isBlank(view(m_text))) {
            closeTag();
            appendEscaped(m_out, view(m_text), false);
        }
        m_text.resize(0);
    }

    QByteArray m_out;
    QByteArray m_text; // the text node being read
    bool m_tagOpen = false;
};

/// One pass of the parser over a feed, meeting the reading rules as the events come.
class FeedParser
{
public:
    /// `encoding`: nullptr to honour a byte-order mark and the XML declaration; otherwise the
    /// encoding the bytes are in, whatever the declaration says.
    explicit FeedParser(const XML_Char* encoding)
        : m_parser(XML_ParserCreateNS(encoding, kNameSeparator))
        , m_encodingForced(encoding != nullptr)
    {
        if (!m_parser)
            throw std::bad_alloc();
        // External entities and the external DTD subset are never loaded (there is no handler
        // for them), and the parser's guard against entities that multiply stays on.
        XML_SetUserData(m_parser, this);
        XML_SetReturnNSTriplet(m_parser, XML_TRUE);
        XML_SetXmlDeclHandler(m_parser, onXmlDeclaration);
        XML_SetElementHandler(m_parser, onStartElement, onEndElement);
        XML_SetCharacterDataHandler(m_parser, onCharacters);
        XML_SetCdataSectionHandler(m_parser, onCdataStart, onCdataEnd);
        XML_SetCommentHandler(m_parser, onComment);
        XML_SetProcessingInstructionHandler(m_parser, onProcessingInstruction);
        XML_SetSkippedEntityHandler(m_parser, onSkippedEntity);
        XML_SetStartNamespaceDeclHandler(m_parser, onNamespace);
        XML_SetUnknownEncodingHandler(m_parser, onUnknownEncoding, this);
    }

    ~FeedParser() { XML_ParserFree(m_parser); }

    FeedParser(const FeedParser&) = delete;
    FeedParser& operator=(const FeedParser&) = delete;

    FeedDocument read(const QByteArray& body)
    {
        FeedDocument document;
        const char* data = body.constData();
        qsizetype left = body.size();
        bool parsed = true;
        do { // the parser takes an int length
            const int chunk = int(std::min<qsizetype>(left, 1 << 30));
            left -= chunk;
            parsed = XML_Parse(m_parser, data, chunk, left == 0) == XML_STATUS_OK;
            data += chunk;
        } while (parsed && left > 0);

        if (!parsed) {
            const QString reason =
                !m_fault.isEmpty() ? m_fault : QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser)));
            document.error = QString::fromUtf8("Лента не является правильным XML (строка %1, позиция %2): %3")
                                 .arg(XML_GetCurrentLineNumber(m_parser))
                                 .arg(XML_GetCurrentColumnNumber(m_parser) + 1)
                                 .arg(reason);
        } else if (!m_hasChild) {
            document.error = QString::fromUtf8("У корневого элемента ленты нет дочерних узлов");
        } else {
            document.wellFormed = true;
            document.items = std::move(m_items);
        }
        return document;
    }

    /// The declared encoding that the bytes are to be decoded from before they are read (one
    /// that the parser doesn't know); empty when the parser read them.
    const QByteArray& decodeFrom() const { return m_decodeFrom; }

private:
    enum class Stage
    {
        Prolog,    ///< before the document element
        FirstNode, ///< in the document element, before its first child node
        Channel,   ///< in the channel
        Rest       ///< the rest only has to be well-formed
    };

    static FeedParser& self(void* data) { return *static_cast<FeedParser*>(data); }

    void stop(const QString& fault)
    {
        m_fault = fault;
        XML_StopParser(m_parser, XML_FALSE);
    }

    /// The document element's first child node is the channel when it is an element. Any other
    /// node (text that isn't blank, CDATA, a comment…) is a channel without children.
    void firstNode(bool isElement)
    {
        m_hasChild = true;
        m_stage = isElement ? Stage::Channel : Stage::Rest;
    }

    bool inField() const { return m_stage == Stage::Channel && m_field >= 0; }

    static void XMLCALL onXmlDeclaration(void* data, const XML_Char* version, const XML_Char* encoding, int)
    {
        FeedParser& p = self(data);
        if (version && std::string_view(version) != "1.0") {
            p.stop(u"Unsupported XML version."_s);
        } else if (!p.m_encodingForced && encoding && qstricmp(encoding, "US-ASCII") == 0) {
            // The parser refuses bytes beyond ASCII here; feeds declared so have always been
            // read with such bytes replaced, as the decoder does.
            p.m_decodeFrom = encoding;
            XML_StopParser(p.m_parser, XML_FALSE);
        }
    }

    static void XMLCALL onStartElement(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        FeedParser& p = self(data);
        const int depth = ++p.m_depth;
        switch (p.m_stage) {
        case Stage::Prolog:
            p.m_stage = Stage::FirstNode;
            break;
        case Stage::FirstNode:
            p.firstNode(true);
            break;
        case Stage::Channel:
            if (p.m_field == kCategory)
                p.m_markup.startTag(name, attributes, p.m_namespaces);
            else if (p.m_field >= 0 && depth == kFieldDepth + 1)
                p.m_text.otherNode();
            else if (p.m_field < 0 && p.m_inItem && depth == kFieldDepth)
                p.startField(qualifiedName(name), attributes);
            else if (depth == kItemDepth && qualifiedName(name).is("item"))
                p.startItem();
            break;
        case Stage::Rest:
            break;
        }
        p.m_namespaces.clear();
    }

    static void XMLCALL onEndElement(void* data, const XML_Char* name)
    {
        FeedParser& p = self(data);
        const int depth = p.m_depth--;
        switch (p.m_stage) {
        case Stage::FirstNode: // the document element ends without a child node
            p.m_stage = Stage::Rest;
            break;
        case Stage::Channel:
            if (p.m_field >= 0) {
                if (depth == kFieldDepth)
                    p.endField();
                else if (p.m_field == kCategory)
                    p.m_markup.endTag(name);
            } else if (p.m_inItem && depth == kItemDepth) {
                p.endItem();
            } else if (depth == kRootDepth + 1) {
                p.m_stage = Stage::Rest;
            }
            break;
        default:
            break;
        }
    }

    static void XMLCALL onCharacters(void* data, const XML_Char* text, int length)
    {
        FeedParser& p = self(data);
        const std::string_view piece(text, size_t(length));
        if (p.m_stage == Stage::FirstNode) {
            if (!isBlank(piece))
                p.firstNode(false);
        } else if (p.inField()) {
            if (p.m_field == kCategory) {
                if (p.m_inCdata)
                    p.m_markup.cdata(piece);
                else
                    p.m_markup.text(piece);
            } else if (p.m_depth == kFieldDepth) {
                if (p.m_inCdata)
                    p.m_text.cdata(piece);
                else
                    p.m_text.text(piece);
            }
        }
    }

    static void XMLCALL onCdataStart(void* data)
    {
        FeedParser& p = self(data);
        p.m_inCdata = true;
        if (p.m_stage == Stage::FirstNode)
            p.firstNode(false);
        else if (p.inField() && p.m_field == kCategory)
            p.m_markup.cdataStart();
        else if (p.inField() && p.m_depth == kFieldDepth)
            p.m_text.cdataStart();
    }

    static void XMLCALL onCdataEnd(void* data)
    {
        FeedParser& p = self(data);
        p.m_inCdata = false;
        if (p.inField() && p.m_field == kCategory)
            p.m_markup.cdataEnd();
    }

    static void XMLCALL onComment(void* data, const XML_Char* text)
    {
        FeedParser& p = self(data);
        if (p.m_stage == Stage::FirstNode)
            p.firstNode(false);
        else if (p.inField() && p.m_field == kCategory)
            p.m_markup.comment(text);
        else if (p.inField() && p.m_depth == kFieldDepth)
            p.m_text.otherNode();
    }

    static void XMLCALL onProcessingInstruction(void* data, const XML_Char* target, const XML_Char* text)
    {
        FeedParser& p = self(data);
        if (p.m_stage == Stage::FirstNode)
            p.firstNode(false);
        else if (p.inField() && p.m_field == kCategory)
            p.m_markup.processingInstruction(target, text);
        else if (p.inField() && p.m_depth == kFieldDepth)
            p.m_text.otherNode();
    }

    /// A reference to an entity the document doesn't declare, where that is no error (the
    /// declarations may be in the external DTD subset, which is never read): kept as a node.
    static void XMLCALL onSkippedEntity(void* data, const XML_Char* name, int parameterEntity)
    {
        FeedParser& p = self(data);
        if (parameterEntity)
            return;
        if (p.m_stage == Stage::FirstNode)
            p.firstNode(false);
        else if (p.inField() && p.m_field == kCategory)
            p.m_markup.entityReference(name);
        else if (p.inField() && p.m_depth == kFieldDepth)
            p.m_text.otherNode();
    }

    static void XMLCALL onNamespace(void* data, const XML_Char* prefix, const XML_Char* uri)
    {
        FeedParser& p = self(data);
        if (p.m_field == kCategory || (p.m_inItem && p.m_depth == kItemDepth))
            p.m_namespaces.emplace_back(prefix, uri); // for the next start tag
    }

    static int XMLCALL onUnknownEncoding(void* data, const XML_Char* name, XML_Encoding*)
    {
        self(data).m_decodeFrom = name;
        return XML_STATUS_ERROR;
    }

    void startItem()
    {
        m_inItem = true;
        m_item = RawFeedItem();
        m_seen = {};
        m_unreadable = -1;
    }

    /// The first child element of each name is read; every other one is passed over.
    void startField(const QualifiedName& name, const XML_Char** attributes)
    {
        int field = 0;
        while (field < kFieldCount && (m_seen[field] || !name.is(kFieldNames[field])))
            ++field;
        if (field == kFieldCount)
            return;
        m_seen[field] = true;
        m_field = field;
        if (field == kCategory) {
            m_markup.begin();
            m_markup.startTag(kFieldNames[kCategory].data(), attributes, m_namespaces);
        } else {
            m_text.begin();
        }
    }

    void endField()
    {
        if (m_field == kCategory) {
            m_markup.endTag(kFieldNames[kCategory].data());
            m_item.category = m_markup.result();
        } else if (std::optional<QString> text = m_text.end()) {
            *fieldOf(m_item, m_field) = std::move(*text);
        } else if (m_unreadable < 0) {
            m_unreadable = m_field;
        }
        m_field = -1;
    }

    void endItem()
    {
        m_inItem = false;
        for (int field = 0; field < kFieldCount && m_item.fault.isEmpty(); ++field) {
            // An item without a guid is known by its link (FeedItem).
            if (!m_seen[field] && field != kGuid) {
                m_item.fault = QString::fromUtf8("В элементе item нет элемента \"%1\"")
                                   .arg(QLatin1StringView(kFieldNames[field]));
            }
        }
        if (m_item.fault.isEmpty() && m_unreadable >= 0) {
            m_item.fault = QString::fromUtf8("Элемент \"%1\" не читается как текст")
                               .arg(QLatin1StringView(kFieldNames[m_unreadable]));
        }
        m_items.append(std::move(m_item));
    }

    XML_Parser m_parser;
    Stage m_stage = Stage::Prolog;
    int m_depth = 0; // elements open
    bool m_hasChild = false;
    bool m_inCdata = false;
    QString m_fault;                        // why the parse was stopped
    const bool m_encodingForced;            // the declaration's encoding is not read
    QByteArray m_decodeFrom;                // see decodeFrom()
    ElementMarkup::Namespaces m_namespaces; // declared on the next start tag

    bool m_inItem = false;
    RawFeedItem m_item;
    std::array<bool, kFieldCount> m_seen{};
    int m_unreadable = -1; // the first field that isn't readable as text
    int m_field = -1;      // the field being read
    ElementText m_text;
    ElementMarkup m_markup;
    QList<RawFeedItem> m_items;
};

} // namespace

FeedDocument readFeed(const QByteArray& body)
{
    QByteArray encoding;
    {
        FeedParser parser(nullptr);
        FeedDocument document = parser.read(body);
        if (parser.decodeFrom().isEmpty())
            return document;
        encoding = parser.decodeFrom();
    }

    // The parser itself reads UTF-8, UTF-16 and ISO-8859-1; a feed in another encoding
    // (windows-1251 above all) is decoded here and read as UTF-8 whatever its declaration says.
    FeedDocument document;
    const QString name = QString::fromLatin1(encoding);
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid()) {
        document.error = QString::fromUtf8("Лента в неизвестной кодировке \"%1\"").arg(name);
        return document;
    }
    const QString text = decoder.decode(body);
    // Qt's own decoders (UTF-8 under another name, UTF-32) report broken sequences; the others
    // replace what they can't decode, and the feed is read with the replacements.
    if (decoder.hasError() && QStringConverter::encodingForName(encoding.constData())) {
        document.error = QString::fromUtf8("Лента не читается в кодировке \"%1\"").arg(name);
        return document;
    }
    return FeedParser("UTF-8").read(text.toUtf8());
}

} // namespace kestrova::harvest
