#include "settings/IniFile.h"

#include "base/Logging.h"
#include "settings/IniText.h"
#include "settings/SettingsError.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStringList>

#include <atomic>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::settings {

namespace {

using ini::Document;
using ini::FileStatus;
using ini::Line;

/// The system service reads a value into a buffer of 2048 characters.
constexpr qsizetype kMaxValueLength = 2047;

/// A settings file is a few kilobytes; a larger one isn't read, so that a wrong file can't take
/// all memory.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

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

QStringView textOf(const QString& line)
{
    return line;
}

QStringView textOf(const Line& line)
{
    return line.text;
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
    std::optional<Document> doc = ini::decode(bytes);
    if (!doc)
        return unreadable("an encoding that can't be read");
    doc->status = FileStatus{status.st_mode, status.st_uid, status.st_gid};
    return doc;
}

void save(const QString& path, const Document& doc)
{
    const QByteArray bytes = ini::encode(doc);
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
