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

#include <atomic>
#include <limits>
#include <optional>

namespace kestrova::settings {

namespace {

/// The system service reads a value into a buffer of 2048 characters.
constexpr qsizetype kMaxValueLength = 2047;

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

enum class Encoding
{
    Utf8,
    Utf8Bom,
    Utf16LE,
    Utf16BE,
    Windows1251
};

/// The file as lines, with what it takes to write it back in the same form.
struct Document
{
    QStringList lines;
    Encoding encoding = Encoding::Utf8;
    QString lineEnd = QStringLiteral("\n");
};

/// The text of the file's bytes and the encoding they are in; nullopt when they can't be decoded.
std::optional<QString> decode(const QByteArray& bytes, Encoding& encoding)
{
    if (bytes.startsWith("\xFF\xFE")) {
        encoding = Encoding::Utf16LE;
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        encoding = Encoding::Utf16BE;
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = Encoding::Utf8Bom;
        return QString::fromUtf8(bytes.mid(3));
    }
    // Stateless, so that a sequence cut at the end counts as invalid too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        encoding = Encoding::Utf8;
        return text;
    }
    // Not UTF-8: the file comes from Windows. Every byte has a character there, so a write gives
    // the same bytes back. A Qt without the code page can't read it, and must not rewrite it.
    QStringDecoder windows(kWindowsEncoding);
    if (!windows.isValid())
        return std::nullopt;
    encoding = Encoding::Windows1251;
    return QString(windows(bytes));
}

QByteArray encode(const QString& text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf16LE:
        return QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringEncoder::Utf16LE)(text));
    case Encoding::Utf16BE:
        return QByteArray("\xFE\xFF") + QByteArray(QStringEncoder(QStringEncoder::Utf16BE)(text));
    case Encoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Windows1251: {
        QStringEncoder windows(kWindowsEncoding);
        QByteArray bytes = windows(text);
        // Without a mark the code page is told from UTF-8 only by bytes that aren't valid UTF-8;
        // once a write has replaced the last of them, the rest would read as other text.
        Encoding readAs = Encoding::Windows1251;
        if (!windows.hasError() && decode(bytes, readAs) == text)
            return bytes;
        // A character the code page lacks ("✓") would be lost. UTF-16 holds it and everything the
        // file held, and the Windows service reads it as well; UTF-8 it would read as the code page.
        return encode(text, Encoding::Utf16LE);
    }
    }
    return {};
}

/// Lines end in CR LF, LF or CR alone (old Mac files); the first break found is how the file's
/// lines are written back.
void splitLines(const QString& text, Document& doc)
{
    bool lineEndKnown = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        const qsizetype breakLength = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        if (!lineEndKnown) {
            doc.lineEnd = text.mid(i, breakLength);
            lineEndKnown = true;
        }
        doc.lines << text.mid(start, i - start);
        i += breakLength - 1;
        start = i + 1;
    }
    if (start < text.size())
        doc.lines << text.mid(start); // a last line without a break
}

/// The file's lines; empty for a missing file, nullopt for one that exists but can't be read
/// (it must never be replaced by what little a write would put in it).
std::optional<Document> load(const QString& path)
{
    ++parses;
    Document doc;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink()) {
            qCWarning(log) << "settings file not readable, defaults used:" << path << file.errorString();
            return std::nullopt;
        }
        return doc;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        qCWarning(log) << "settings file not readable, defaults used:" << path << file.errorString();
        return std::nullopt;
    }
    const std::optional<QString> text = decode(bytes, doc.encoding);
    if (!text) {
        qCWarning(log) << "settings file in an encoding that can't be read, defaults used:" << path;
        return std::nullopt;
    }
    splitLines(*text, doc);
    return doc;
}

void save(const QString& path, const Document& doc)
{
    const QByteArray bytes = encode(doc.lines.join(doc.lineEnd) + doc.lineEnd, doc.encoding);
    QSaveFile file(path);
    // The buffered bytes are written by the flush; commit() would replace the file with a cut
    // copy when that write fails (a full disk), so it is checked first.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit())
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
std::optional<std::pair<qsizetype, qsizetype>> findSection(const QStringList& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i]);
        if (!name || !sameName(*name, section))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !sectionName(lines[end]))
            ++end;
        return std::pair{i + 1, end};
    }
    return std::nullopt;
}

std::optional<qsizetype> findKey(const QStringList& lines, std::pair<qsizetype, qsizetype> body,
                                 const QString& key)
{
    for (qsizetype i = body.first; i < body.second; ++i) {
        const auto name = keyName(lines[i]);
        if (name && sameName(*name, key))
            return i;
    }
    return std::nullopt;
}

void setValue(Document& doc, const QString& section, const QString& key, const QString& value)
{
    const auto body = findSection(doc.lines, section);
    if (!body) {
        if (!doc.lines.isEmpty() && !doc.lines.last().trimmed().isEmpty())
            doc.lines << QString();
        doc.lines << u'[' + section.trimmed() + u']' << key.trimmed() + u'=' + value;
    } else if (const auto at = findKey(doc.lines, *body, key)) {
        doc.lines[*at] = keyName(doc.lines[*at])->toString() + u'=' + value;
    } else {
        qsizetype end = body->second;
        while (end > body->first && doc.lines[end - 1].trimmed().isEmpty())
            --end;
        doc.lines.insert(end, key.trimmed() + u'=' + value);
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
        snapshot.m_lines = std::move(doc->lines);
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
