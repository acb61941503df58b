#include "settings/IniFile.h"

#include "base/Logging.h"
#include "settings/SettingsError.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::settings {

namespace {

/// The system service reads a value into a buffer of 2048 characters.
constexpr qsizetype kMaxValueLength = 2047;

/// A settings file is a few kilobytes; a larger one isn't read, so that a wrong file can't take
/// all memory.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

/// Windows' Cyrillic code page: a settings file copied from there is in it.
constexpr const char* kWindowsEncoding = "windows-1251";

/// One lock for every settings file of the process, as the system service serialises its calls.
QMutex& fileLock()
{
    static QMutex lock;
    return lock;
}

std::atomic<int> parses{0};
std::atomic<int> replacements{0};

SettingsError writeError(const QString& path)
{
    return SettingsError(QStringLiteral("Unable to write to %1").arg(path));
}

/// How the file's text is stored. Without a byte-order mark, UTF-16 is told by its NUL bytes (the
/// high byte of every ASCII character), windows-1251 from UTF-8 by its lines that aren't valid UTF-8.
enum class Encoding
{
    Utf8,
    Utf16LE,
    Utf16BE,
    Windows1251
};

struct Line
{
    QString text;
    /// Its bytes in an 8-bit file, written back as they were while the line is unchanged (a line
    /// may be in another encoding than the file's new lines).
    std::optional<QByteArray> bytes;
    /// The break after it (CR LF, LF or CR alone); empty for a last line without one.
    QString end;
};

/// The owner and permissions of the file a write replaces, which the replacement takes over.
struct FileStatus
{
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

/// The file as lines, with what it takes to write it back in the same form.
struct Document
{
    QList<Line> lines;
    Encoding encoding = Encoding::Utf8;
    bool mark = false; // a byte-order mark before the text
    /// The first break found in the file, put after new lines (and after a last line that had none).
    QString lineEnd = QStringLiteral("\n");
    std::optional<FileStatus> status; // nullopt until the file exists
};

QStringView textOf(const QString& line)
{
    return line;
}

QStringView textOf(const Line& line)
{
    return line.text;
}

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

/// The file's lines; empty for a missing file, nullopt for one that exists but can't be read
/// (it must never be replaced by what little a write would put in it): one that isn't a regular
/// file (a FIFO would block the read for ever, a device never ends), is larger than
/// kMaxFileSize, or can't be decoded.
std::optional<Document> load(const QString& path)
{
    ++parses;
    const QByteArray name = QFile::encodeName(path);
    const auto unreadable = [&path](const auto& reason) {
        qCWarning(log) << "settings file not readable, defaults used:" << path << reason;
        return std::nullopt;
    };
    struct stat status = {};
    if (::stat(name.constData(), &status) != 0) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            return unreadable(qt_error_string(errno));
        return Document(); // a missing file
    }
    if (!S_ISREG(status.st_mode))
        return unreadable("not a regular file");
    // Not blocking, should it have become a FIFO since; what is opened is checked again.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return unreadable(qt_error_string(errno));
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return unreadable("not a regular file");
    if (status.st_size > kMaxFileSize)
        return unreadable("larger than 16 MiB");
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return unreadable(file.errorString());
    if (bytes.size() > kMaxFileSize)
        return unreadable("larger than 16 MiB");
    std::optional<Document> doc = decode(bytes);
    if (!doc)
        return unreadable("an encoding that can't be read");
    doc->status = FileStatus{status.st_mode, status.st_uid, status.st_gid};
    return doc;
}

void save(const QString& path, const Document& doc)
{
    const QByteArray bytes = encode(doc);
    QSaveFile file(path);
    // The buffered bytes are written by the flush; commit() would replace the file with a cut
    // copy when that write fails (a full disk), so it is checked first.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw writeError(path);
    if (doc.status) {
        // QSaveFile copies the permissions as this user may use the file: root's rewrite of a
        // read-only file would make it writable. The owner goes first, as it clears set-ID bits;
        // only root may give the file away, so a refusal changes nothing for anyone else.
        const FileStatus& status = *doc.status;
        struct stat written = {};
        if (::fstat(file.handle(), &written) == 0 &&
            (written.st_uid != status.owner || written.st_gid != status.group) &&
            ::fchown(file.handle(), status.owner, status.group) != 0)
            qCWarning(log) << "settings file's owner not kept:" << path << qt_error_string(errno);
        if (::fchmod(file.handle(), status.mode & 07777) != 0)
            qCWarning(log) << "settings file's permissions not kept:" << path << qt_error_string(errno);
    }
    if (!file.commit())
        throw writeError(path);
    ++replacements;
}

/// A value as reading gives it back: blanks around it dropped, then one pair of matching outer
/// quotes (single or double) removed.
QString readValue(QStringView stored)
{
    QStringView value = stored.trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

/// Section and key names match without regard to case or blanks around them.
bool sameName(QStringView a, QStringView b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

/// The name of the section that `line` opens, if it opens one.
std::optional<QStringView> sectionName(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    return (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
}

/// The key name of a "key=value" line; nullopt for any other line.
std::optional<QStringView> keyName(QStringView line)
{
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? std::nullopt : std::optional(line.left(equals).trimmed());
}

/// Index range [begin, end) of the first such section's body lines, or nullopt when it is absent.
/// Allocates nothing: a large file is searched once per key.
template <typename Lines>
std::optional<std::pair<qsizetype, qsizetype>> findSection(const Lines& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(textOf(lines[i]));
        if (!name || !sameName(*name, section))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !sectionName(textOf(lines[end])))
            ++end;
        return std::pair{i + 1, end};
    }
    return std::nullopt;
}

template <typename Lines>
std::optional<qsizetype> findKey(const Lines& lines, std::pair<qsizetype, qsizetype> body, const QString& key)
{
    for (qsizetype i = body.first; i < body.second; ++i) {
        const auto name = keyName(textOf(lines[i]));
        if (name && sameName(*name, key))
            return i;
    }
    return std::nullopt;
}

void setValue(Document& doc, const QString& section, const QString& key, const QString& value)
{
    // New and changed lines have no bytes of their own: they are written in the file's encoding.
    const auto newLine = [&doc](QString text) {
        return Line{std::move(text), std::nullopt, doc.lineEnd};
    };
    const auto body = findSection(doc.lines, section);
    if (!body) {
        if (!doc.lines.isEmpty() && !doc.lines.last().text.trimmed().isEmpty())
            doc.lines << newLine(QString());
        doc.lines << newLine(u'[' + section.trimmed() + u']') << newLine(key.trimmed() + u'=' + value);
    } else if (const auto at = findKey(doc.lines, *body, key)) {
        Line& line = doc.lines[*at];
        line.text = keyName(line.text)->toString() + u'=' + value;
        line.bytes.reset();
    } else {
        qsizetype end = body->second;
        while (end > body->first && doc.lines[end - 1].text.trimmed().isEmpty())
            --end;
        doc.lines.insert(end, newLine(key.trimmed() + u'=' + value));
    }
}

std::optional<int> parseInteger(const QString& text)
{
    bool ok = false;
    qlonglong value = 0;
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        // Hexadecimal digits only: no sign, no second prefix.
        const QString digits = text.mid(2);
        if (digits.isEmpty() || digits.front() == u'+' || digits.front() == u'-')
            return std::nullopt;
        const qulonglong bits = digits.toULongLong(&ok, 16);
        if (!ok || bits > std::numeric_limits<quint32>::max())
            return std::nullopt;
        return static_cast<int>(static_cast<quint32>(bits)); // 0xFFFFFFFF is -1, as the service reads it
    }
    value = text.toLongLong(&ok, 10);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

QString settingsDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

std::optional<QString> IniFile::Snapshot::value(const QString& section, const QString& key) const
{
    const auto body = findSection(m_lines, section);
    const auto at = body ? findKey(m_lines, *body, key) : std::nullopt;
    if (!at)
        return std::nullopt;

    const QString& line = m_lines[*at];
    return readValue(QStringView(line).sliced(line.indexOf(u'=') + 1)).left(kMaxValueLength);
}

QString IniFile::Snapshot::readString(const QString& section, const QString& key,
                                      const QString& defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

int IniFile::Snapshot::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const auto text = value(section, key);
    return text ? parseInteger(*text).value_or(defaultValue) : defaultValue;
}

bool IniFile::Snapshot::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QDate IniFile::Snapshot::readDate(const QString& section, const QString& key, QDate defaultValue) const
{
    const auto text = value(section, key);
    if (!text)
        return defaultValue;
    const QDate date = QLocale().toDate(*text, settingsDateFormat());
    return date.isValid() ? date : defaultValue;
}

void IniFile::Changes::setString(const QString& section, const QString& key, const QString& value)
{
    // A line break would end the value and start a line of its own in the file.
    QString oneLine = value;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    // A surrogate out of its pair has no encoding; written, it would make the file unreadable.
    for (qsizetype i = 0; i < oneLine.size(); ++i) {
        if (oneLine[i].isHighSurrogate() && i + 1 < oneLine.size() && oneLine[i + 1].isLowSurrogate())
            ++i;
        else if (oneLine[i].isSurrogate())
            oneLine[i] = QChar::ReplacementCharacter;
    }
    // Reading drops blanks around a value and one pair of outer quotes: a value that has them of
    // its own (keywords typed as "1С"; "сайт") is put in quotes, so it reads back as written.
    if (readValue(oneLine) != oneLine)
        oneLine = u'"' + oneLine + u'"';
    m_changes.append({section, key, oneLine});
}

void IniFile::Changes::setInteger(const QString& section, const QString& key, int value)
{
    setString(section, key, QString::number(value));
}

void IniFile::Changes::setBool(const QString& section, const QString& key, bool value)
{
    setString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::Changes::setDate(const QString& section, const QString& key, QDate value)
{
    setString(section, key, QLocale().toString(value, settingsDateFormat()));
}

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{}

IniFile::Snapshot IniFile::read() const
{
    Snapshot snapshot;
    QMutexLocker locker(&fileLock());
    if (std::optional<Document> doc = load(m_path))
        for (Line& line : doc->lines)
            snapshot.m_lines << std::move(line.text);
    return snapshot; // a file that can't be read has no lines: every key gives its default
}

void IniFile::write(const Changes& changes)
{
    if (changes.m_changes.isEmpty())
        return;
    QMutexLocker locker(&fileLock());
    std::optional<Document> doc = load(m_path);
    if (!doc)
        throw writeError(m_path);
    for (const Changes::Change& change : changes.m_changes)
        setValue(*doc, change.section, change.key, change.value);
    save(m_path, *doc);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return read().readString(section, key, defaultValue);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    return read().readInteger(section, key, defaultValue);
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    return read().readBool(section, key, defaultValue);
}

QDate IniFile::readDate(const QString& section, const QString& key, QDate defaultValue) const
{
    return read().readDate(section, key, defaultValue);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    Changes changes;
    changes.setString(section, key, value);
    write(changes);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    Changes changes;
    changes.setInteger(section, key, value);
    write(changes);
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    Changes changes;
    changes.setBool(section, key, value);
    write(changes);
}

void IniFile::writeDate(const QString& section, const QString& key, QDate value)
{
    Changes changes;
    changes.setDate(section, key, value);
    write(changes);
}

int IniFile::parseCount()
{
    return parses;
}

int IniFile::replaceCount()
{
    return replacements;
}

} // namespace kestrova::settings
