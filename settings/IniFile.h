#pragma once

#include <QDate>
#include <QString>

namespace kestrova::settings {

/// The settings file "Kestrova.ini", read and written one key per call like the system's
/// private-profile service:
/// - section and key names match without regard to case and keep their stored case;
/// - a missing file, section or key gives the default; the first write creates the file;
/// - a value is read as at most 2047 characters, blanks around it dropped, one pair of matching
///   outer quotes (single or double) removed;
/// - integers are decimal or, with a "0x"/"0X" prefix, hexadecimal; anything else gives the
///   default; Booleans are integers (non-zero is true);
/// - dates use the locale's short date format with a four-digit year;
/// - a write keeps every other line of the file (comments, order, unknown keys), puts a new key
///   at the end of its section and a new section at the end of the file, and replaces the file
///   atomically before it returns; a failed write throws SettingsError "Unable to write to <path>";
/// - the file is UTF-8; an existing UTF-16 file (with its byte-order mark) stays UTF-16.
/// Every call is serialised by one process-wide lock, so any thread may use its own IniFile.
class IniFile
{
public:
    explicit IniFile(QString path);

    QString path() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    QDate readDate(const QString& section, const QString& key, QDate defaultValue) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeDate(const QString& section, const QString& key, QDate value);

private:
    QString m_path;
};

/// The locale's short date format with the year widened to four digits ("dd.MM.yyyy" in Russian).
QString settingsDateFormat();

} // namespace kestrova::settings
