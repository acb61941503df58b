#include "ui/main/DescriptionText.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace kestrova::ui {

namespace {

using namespace Qt::StringLiterals;

/// The elements that end a line where they stand: a break, or the edges of a block.
const QSet<QString> kLineBreaking = {u"br"_s, u"p"_s,  u"div"_s,   u"li"_s,  u"tr"_s,        u"h1"_s,
                                     u"h2"_s, u"h3"_s, u"h4"_s,    u"h5"_s,  u"h6"_s,        u"hr"_s,
                                     u"ul"_s, u"ol"_s, u"table"_s, u"pre"_s, u"blockquote"_s};
/// Other elements a description may carry; they are dropped, their text kept.
const QSet<QString> kInline = {u"a"_s,    u"b"_s,    u"i"_s,   u"u"_s,     u"s"_s,   u"em"_s,     u"strong"_s,
                               u"span"_s, u"font"_s, u"img"_s, u"td"_s,    u"th"_s,  u"tbody"_s,  u"thead"_s,
                               u"code"_s, u"sub"_s,  u"sup"_s, u"small"_s, u"big"_s, u"strike"_s, u"center"_s,
                               u"tt"_s,   u"cite"_s, u"q"_s,   u"abbr"_s,  u"dl"_s,  u"dt"_s,     u"dd"_s};

const QHash<QString, QChar> kNamedCharacters = {{u"amp"_s, u'&'},
                                                {u"lt"_s, u'<'},
                                                {u"gt"_s, u'>'},
                                                {u"quot"_s, u'"'},
                                                {u"apos"_s, u'\''},
                                                {u"nbsp"_s, QChar(0xA0)},
                                                {u"laquo"_s, QChar(0xAB)},
                                                {u"raquo"_s, QChar(0xBB)},
                                                {u"mdash"_s, QChar(0x2014)},
                                                {u"ndash"_s, QChar(0x2013)},
                                                {u"hellip"_s, QChar(0x2026)},
                                                {u"copy"_s, QChar(0xA9)},
                                                {u"bull"_s, QChar(0x2022)},
                                                {u"rsquo"_s, QChar(0x2019)},
                                                {u"lsquo"_s, QChar(0x2018)},
                                                {u"ldquo"_s, QChar(0x201C)},
                                                {u"rdquo"_s, QChar(0x201D)},
                                                {u"euro"_s, QChar(0x20AC)}};

/// "<br>", "</p>", "<a href=…>", "<img …/>": a tag of an element HTML has.
const QRegularExpression kTag(uR"(<(/?)([A-Za-z][A-Za-z0-9]*)(\s[^<>]*)?/?>)"_s);
const QRegularExpression kReference(uR"(&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]{2,8});)"_s);
/// A link's address in its tag's attributes: href="…", href='…' or href=….
const QRegularExpression kHref(uR"re(\bhref\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re"_s,
                               QRegularExpression::CaseInsensitiveOption);
/// A web address in plain text, up to the first blank or bracket that can't be part of it.
const QRegularExpression kWebAddress(uR"re(https?://[^\s<>"«»()\[\]]+)re"_s,
                                     QRegularExpression::CaseInsensitiveOption);
/// The bullet a list item keeps.
const QString kBullet = u"• "_s;
/// More than one empty line in a row, as tags that each break a line leave them.
const QRegularExpression kBlankLines(uR"(\n[ \t]*(\n[ \t]*){2,})"_s);

/// The address of an "<a …>" tag, references decoded; empty when it has none.
QString linkAddress(const QString& attributes)
{
    const QRegularExpressionMatch href = kHref.match(attributes);
    if (!href.hasMatch())
        return {};
    for (int group = 1; group <= 3; ++group)
        if (href.capturedLength(group) > 0)
            return href.captured(group).trimmed();
    return {};
}

QString withCharacters(const QString& text)
{
    QString result;
    qsizetype from = 0;
    for (auto match = kReference.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch reference = match.next();
        const QString name = reference.captured(1);
        char32_t code = 0;
        if (name.startsWith(u"#x"_s, Qt::CaseInsensitive))
            code = name.mid(2).toUInt(nullptr, 16);
        else if (name.startsWith(u'#'))
            code = name.mid(1).toUInt();
        else if (const auto named = kNamedCharacters.constFind(name); named != kNamedCharacters.cend())
            code = named->unicode();
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            continue; // no character: left as written
        result += QStringView(text).sliced(from, reference.capturedStart() - from);
        result += QString::fromUcs4(&code, 1);
        from = reference.capturedEnd();
    }
    if (from == 0)
        return text;
    return result + QStringView(text).sliced(from);
}

QString withoutTags(const QString& text)
{
    QString result;
    qsizetype from = 0;
    QString openLink;        // the address of the link whose text is being copied
    qsizetype linkStart = 0; // where its text starts in result
    for (auto match = kTag.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch tag = match.next();
        const QString name = tag.captured(2).toLower();
        const bool breaks = kLineBreaking.contains(name);
        if (!breaks && !kInline.contains(name))
            continue; // no HTML element: text that looks like a tag
        result += QStringView(text).sliced(from, tag.capturedStart() - from);
        // "<br>" always breaks the line; a block's edges break it once, however many meet there.
        if (name == u"br"_s || (breaks && !result.isEmpty() && !result.endsWith(u'\n')))
            result += u'\n';
        const bool closing = !tag.captured(1).isEmpty();
        if (name == u"li"_s && !closing)
            result += kBullet;
        if (name == u"a"_s && !closing) {
            openLink = linkAddress(tag.captured(3));
            linkStart = result.size();
        } else if (name == u"a"_s && !openLink.isEmpty()) {
            // The address stays in the text beside what the link said, so that it is seen, can
            // be opened, and is kept when the user edits the description.
            // References are decoded once, with the rest of the text.
            const QString said = result.sliced(linkStart).trimmed();
            if (said.isEmpty())
                result += openLink;
            else if (withCharacters(said) != withCharacters(openLink))
                result += u" ("_s + openLink + u')';
            openLink.clear();
        }
        from = tag.capturedEnd();
    }
    if (from == 0)
        return text;
    return result + QStringView(text).sliced(from);
}

/// An address found in text, without the punctuation that ends the sentence it stands in.
QString trimmedAddress(QString address)
{
    while (!address.isEmpty() && QStringView(u".,;:!?'").contains(address.back()))
        address.chop(1);
    return address;
}

} // namespace

QString readableText(const QString& description)
{
    if (!description.contains(u'<') && !description.contains(u'&'))
        return description;
    QString text = withCharacters(withoutTags(description));
    text.replace(kBlankLines, u"\n\n"_s);
    return text.trimmed();
}

QString webAddressAt(const QString& text, qsizetype position)
{
    for (auto match = kWebAddress.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch address = match.next();
        if (address.capturedStart() > position)
            break;
        if (position < address.capturedEnd())
            return trimmedAddress(address.captured());
    }
    return {};
}

QList<std::pair<qsizetype, qsizetype>> webAddresses(const QString& text)
{
    QList<std::pair<qsizetype, qsizetype>> found;
    for (auto match = kWebAddress.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch address = match.next();
        found.append({address.capturedStart(), trimmedAddress(address.captured()).size()});
    }
    return found;
}

} // namespace kestrova::ui
