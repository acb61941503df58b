#include "settings/IniFile.h"

#include "settings/SettingsError.h"

#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <limits>
#include <optional>

namespace kestrova::settings {

namespace {

/// The system service reads a value into a buffer of 2048 characters.
constexpr qsizetype kMaxValueLength = 2047;

/// One lock for every settings file of the process, as the system service serialises its calls.
QMutex& fileLock()
{
    static QMutex lock;
    return lock;
}

enum class Encoding { Utf8, Utf8Bom, Utf16LE, Utf16BE };

/// The file as lines, with what it takes to write it back in the same form.
struct Document
{
    QStringList lines;
    Encoding encoding = Encoding::Utf8;
    QString lineEnd = QStringLiteral("\n");
};

Document load(const QString& path)
{
    Document doc;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return doc;
    QByteArray bytes = file.readAll();
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        doc.encoding = Encoding::Utf16LE;
        text = QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        doc.encoding = Encoding::Utf16BE;
        text = QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.encoding = Encoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        text = QString::fromUtf8(bytes);
    }
    if (text.contains(QStringLiteral("\r\n")))
        doc.lineEnd = QStringLiteral("\r\n");
    text.remove(u'\r');
    doc.lines = text.split(u'\n');
    if (!doc.lines.isEmpty() && doc.lines.last().isEmpty())
        doc.lines.removeLast(); // the break after the last line
    return doc;
}

void save(const QString& path, const Document& doc)
{
    const QString text = doc.lines.join(doc.lineEnd) + doc.lineEnd;
    QByteArray bytes;
    switch (doc.encoding) {
    case Encoding::Utf16LE:
        bytes = QByteArray("\xFF\xFE");
        bytes += QByteArray(QStringEncoder(QStringEncoder::Utf16LE)(text));
        break;
    case Encoding::Utf16BE:
        bytes = QByteArray("\xFE\xFF");
        bytes += QByteArray(QStringEncoder(QStringEncoder::Utf16BE)(text));
        break;
    case Encoding::Utf8Bom:
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        break;
    case Encoding::Utf8:
        bytes = text.toUtf8();
        break;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw SettingsError(QStringLiteral("Unable to write to %1").arg(path));
}

/// The name of the section that `line` opens, if it opens one.
std::optional<QString> sectionName(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    return (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
}

/// The key name of a "key=value" line; empty for any other line.
QString keyName(const QString& line) { return line.section(u'=', 0, 0).trimmed(); }

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

/// Index range [begin, end) of the section's body lines, or nullopt when it is absent.
std::optional<std::pair<qsizetype, qsizetype>> findSection(const Document& doc, const QString& section)
{
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const auto name = sectionName(doc.lines[i]);
        if (!name || !sameName(*name, section))
            continue;
        qsizetype end = i + 1;
        while (end < doc.lines.size() && !sectionName(doc.lines[end]))
            ++end;
        return std::pair{i + 1, end};
    }
    return std::nullopt;
}

std::optional<qsizetype> findKey(const Document& doc, std::pair<qsizetype, qsizetype> body, const QString& key)
{
    for (qsizetype i = body.first; i < body.second; ++i) {
        const QString& line = doc.lines[i];
        if (line.contains(u'=') && sameName(keyName(line), key))
            return i;
    }
    return std::nullopt;
}

/// The stored value, or nullopt when the file, section or key is missing.
std::optional<QString> readRaw(const QString& path, const QString& section, const QString& key)
{
    QMutexLocker locker(&fileLock());
    const Document doc = load(path);
    const auto body = findSection(doc, section);
    if (!body)
        return std::nullopt;
    const auto at = findKey(doc, *body, key);
    if (!at)
        return std::nullopt;

    const QString& line = doc.lines[*at];
    QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value.left(kMaxValueLength);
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

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return readRaw(m_path, section, key).value_or(defaultValue);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const auto text = readRaw(m_path, section, key);
    return text ? parseInteger(*text).value_or(defaultValue) : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QDate IniFile::readDate(const QString& section, const QString& key, QDate defaultValue) const
{
    const auto text = readRaw(m_path, section, key);
    if (!text)
        return defaultValue;
    const QDate date = QLocale().toDate(*text, settingsDateFormat());
    return date.isValid() ? date : defaultValue;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // A line break would end the value and start a line of its own in the file.
    QString oneLine = value;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');

    QMutexLocker locker(&fileLock());
    Document doc = load(m_path);
    const auto body = findSection(doc, section);
    if (!body) {
        if (!doc.lines.isEmpty() && !doc.lines.last().trimmed().isEmpty())
            doc.lines << QString();
        doc.lines << u'[' + section + u']' << key + u'=' + oneLine;
    } else if (const auto at = findKey(doc, *body, key)) {
        doc.lines[*at] = keyName(doc.lines[*at]) + u'=' + oneLine;
    } else {
        qsizetype end = body->second;
        while (end > body->first && doc.lines[end - 1].trimmed().isEmpty())
            --end;
        doc.lines.insert(end, key + u'=' + oneLine);
    }
    save(m_path, doc);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeDate(const QString& section, const QString& key, QDate value)
{
    writeString(section, key, QLocale().toString(value, settingsDateFormat()));
}

} // namespace kestrova::settings
