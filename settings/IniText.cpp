#include "settings/IniText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace kestrova::settings::ini {

namespace {

/// Windows' Cyrillic code page: a settings file copied from there is in it.
constexpr const char* kWindowsEncoding = "windows-1251";

/// UTF-16 code units, every surrogate in a pair; nullopt otherwise (also for an odd byte count),
/// which Qt's decoder would let through or replace.
std::optional<QString> decodeUtf16(QByteArrayView bytes, Encoding encoding)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uchar first = data[2 * i];
        const uchar second = data[2 * i + 1];
        text[i] = encoding == Encoding::Utf16LE ? QChar(first, second) : QChar(second, first);
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isLowSurrogate())
            return std::nullopt;
        if (text[i].isHighSurrogate() && (++i == text.size() || !text[i].isLowSurrogate()))
            return std::nullopt;
    }
    return text;
}

QByteArray encodeUtf16(QStringView text, Encoding encoding)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char low = char(text[i].cell());
        const char high = char(text[i].row());
        bytes[2 * i] = encoding == Encoding::Utf16LE ? low : high;
        bytes[2 * i + 1] = encoding == Encoding::Utf16LE ? high : low;
    }
    return bytes;
}

/// The byte-order mark of an encoding.
QByteArray markOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return QByteArray("\xEF\xBB\xBF");
    case Encoding::Utf16LE:
        return QByteArray("\xFF\xFE");
    case Encoding::Utf16BE:
        return QByteArray("\xFE\xFF");
    case Encoding::Windows1251:
        break;
    }
    return {};
}

char16_t unitAt(QStringView text, qsizetype at)
{
    return text[at].unicode();
}

char16_t unitAt(QByteArrayView bytes, qsizetype at)
{
    return uchar(bytes[at]);
}

/// The break that starts at `at` (CR LF, LF or CR), or 0 when none does.
template <typename Text> qsizetype breakLength(Text text, qsizetype at)
{
    if (unitAt(text, at) == u'\n')
        return 1;
    if (unitAt(text, at) != u'\r')
        return 0;
    return at + 1 < text.size() && unitAt(text, at + 1) == u'\n' ? 2 : 1;
}

/// Calls `take(line, end)` for every line of `text`, its break in `end` (empty for a last line
/// without one).
template <typename Text, typename Take> void forEachLine(Text text, Take take)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = breakLength(text, i);
        if (length == 0)
            continue;
        take(text.sliced(start, i - start), text.sliced(i, length));
        i += length - 1;
        start = i + 1;
    }
    if (start < text.size())
        take(text.sliced(start), text.sliced(start, 0)); // a last line without a break
}

/// Adds a line read from the file; the first break found is the one for new lines.
void addLine(Document& doc, Line line)
{
    if (!line.end.isEmpty() && std::all_of(doc.lines.cbegin(), doc.lines.cend(),
                                           [](const Line& before) { return before.end.isEmpty(); }))
        doc.lineEnd = line.end;
    doc.lines << std::move(line);
}

std::optional<Document> decodeUtf16Document(QByteArrayView bytes, Encoding encoding, bool mark)
{
    const std::optional<QString> text = decodeUtf16(bytes, encoding);
    if (!text)
        return std::nullopt;
    Document doc;
    doc.encoding = encoding;
    doc.mark = mark;
    forEachLine(QStringView(*text), [&doc](QStringView line, QStringView end) {
        addLine(doc, Line{line.toString(), std::nullopt, end.toString()});
    });
    return doc;
}

/// A file of 8-bit text: UTF-8 or windows-1251, decided line by line. A file copied from Windows
/// is in the code page, and a line of it is rarely valid UTF-8; a UTF-8 file may still have a
/// line of the code page pasted into it (a comment), which must not turn the rest into other text.
/// So a line valid as UTF-8 is UTF-8, unless most of the file's non-ASCII lines are not, and the
/// file is the code page's.
std::optional<Document> decode8BitDocument(QByteArrayView bytes, bool mark)
{
    Document doc;
    doc.mark = mark;
    struct RawLine
    {
        QByteArrayView bytes;
        QByteArrayView end;
        std::optional<QString> utf8; // the text of an ASCII or valid UTF-8 line
    };
    QList<RawLine> raw;
    qsizetype validLines = 0;
    qsizetype invalidLines = 0;
    // Stateless, so that a sequence cut at the line's end counts as invalid too; a mark at a line's
    // start is a character of it (the file's own mark is gone by now).
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    forEachLine(bytes, [&](QByteArrayView line, QByteArrayView end) {
        utf8.resetState();
        QString text = utf8.decode(line);
        if (utf8.hasError())
            ++invalidLines;
        else if (std::any_of(line.begin(), line.end(), [](char byte) { return uchar(byte) >= 0x80; }))
            ++validLines;
        raw << RawLine{line, end, utf8.hasError() ? std::nullopt : std::optional(std::move(text))};
    });
    doc.encoding = !mark && invalidLines > validLines ? Encoding::Windows1251 : Encoding::Utf8;

    // Every byte has a character in the code page, so an unchanged line is written back as it was
    // read. A Qt without the code page can't read such a line, and must not rewrite the file.
    std::optional<QStringDecoder> windows;
    for (const RawLine& line : raw) {
        QString text;
        if (line.utf8 && doc.encoding == Encoding::Utf8) {
            text = *line.utf8;
        } else {
            if (!windows)
                windows.emplace(kWindowsEncoding);
            if (!windows->isValid())
                return std::nullopt;
            text = (*windows)(line.bytes);
        }
        addLine(doc, Line{std::move(text), line.bytes.toByteArray(), QString::fromLatin1(line.end)});
    }
    return doc;
}

/// Without a mark, UTF-16 has NUL bytes in alternate places, which 8-bit text never has: the
/// high bytes of ASCII characters (odd places in little-endian, even in big-endian).
std::optional<Encoding> unmarkedUtf16(QByteArrayView bytes)
{
    if (!bytes.contains('\0'))
        return Encoding::Utf8; // 8-bit text
    qsizetype littleEndian = 0;
    qsizetype bigEndian = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] != '\0' && bytes[i + 1] == '\0')
            ++littleEndian;
        else if (bytes[i] == '\0' && bytes[i + 1] != '\0')
            ++bigEndian;
    }
    if (littleEndian == bigEndian)
        return std::nullopt; // NUL bytes, but in no order: not text
    return littleEndian > bigEndian ? Encoding::Utf16LE : Encoding::Utf16BE;
}

} // namespace

/// The file's lines and how they are stored; nullopt when its bytes can't be decoded.
std::optional<Document> decode(QByteArrayView bytes)
{
    for (const Encoding utf16 : {Encoding::Utf16LE, Encoding::Utf16BE}) {
        if (bytes.startsWith(markOf(utf16)))
            return decodeUtf16Document(bytes.sliced(2), utf16, true);
    }
    if (bytes.startsWith(markOf(Encoding::Utf8)))
        return decode8BitDocument(bytes.sliced(3), true);
    const std::optional<Encoding> encoding = unmarkedUtf16(bytes);
    if (!encoding)
        return std::nullopt;
    if (*encoding != Encoding::Utf8)
        return decodeUtf16Document(bytes, *encoding, false);
    return decode8BitDocument(bytes, false);
}

namespace {

/// The document's bytes in `encoding`, each line's own bytes kept when `keepBytes` is set;
/// nullopt when a character can't be written in the encoding.
std::optional<QByteArray> encode(const Document& doc, Encoding encoding, bool mark, bool keepBytes)
{
    QByteArray bytes = mark ? markOf(encoding) : QByteArray();
    if (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE) {
        QString text;
        for (const Line& line : doc.lines)
            text += line.text + (line.end.isEmpty() ? doc.lineEnd : line.end);
        return bytes + encodeUtf16(text, encoding);
    }
    QStringEncoder windows(kWindowsEncoding);
    for (const Line& line : doc.lines) {
        if (keepBytes && line.bytes)
            bytes += *line.bytes;
        else if (encoding == Encoding::Utf8)
            bytes += line.text.toUtf8();
        else
            bytes += QByteArray(windows(line.text));
        bytes += (line.end.isEmpty() ? doc.lineEnd : line.end).toLatin1();
    }
    if (windows.hasError())
        return std::nullopt;
    return bytes;
}

/// Whether `bytes` read back as the document's lines.
bool readsAs(const QByteArray& bytes, const Document& doc)
{
    const std::optional<Document> read = decode(bytes);
    return read && std::equal(read->lines.begin(), read->lines.end(), doc.lines.begin(), doc.lines.end(),
                              [](const Line& a, const Line& b) { return a.text == b.text; });
}

} // namespace

/// The document's bytes in the file's own form where they read back as the same lines; else the
/// nearest form that does.
QByteArray encode(const Document& doc)
{
    struct Form
    {
        Encoding encoding;
        bool mark;
        bool keepBytes;
    };
    QList<Form> forms{{doc.encoding, doc.mark, true}};
    // A file of UTF-8 lines whose count of other lines has tipped it to the code page: all UTF-8.
    if (doc.encoding == Encoding::Utf8)
        forms << Form{Encoding::Utf8, doc.mark, false};
    // Unmarked UTF-16 whose new text no longer tells its byte order: the mark tells it.
    if ((doc.encoding == Encoding::Utf16LE || doc.encoding == Encoding::Utf16BE) && !doc.mark)
        forms << Form{doc.encoding, true, false};
    for (const Form& form : forms) {
        const std::optional<QByteArray> bytes = encode(doc, form.encoding, form.mark, form.keepBytes);
        if (bytes && readsAs(*bytes, doc))
            return *bytes;
    }
    // A character the code page lacks ("✓") would be lost, and a code-page file whose last line
    // that isn't valid UTF-8 was replaced would read as UTF-8. UTF-16 holds every character and
    // everything the file held, and the Windows service reads it as well.
    return *encode(doc, Encoding::Utf16LE, true, false);
}

} // namespace kestrova::settings::ini
