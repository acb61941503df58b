#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrova::settings {

/// The settings file "Kestrova.ini", read and written like the system's private-profile service:
/// - section and key names match without regard to case and to blanks around them, and keep their
///   stored case;
/// - a missing file, section or key gives the default; the first write creates the file;
/// - a value is read as at most 2047 characters, blanks around it dropped, one pair of matching
///   outer quotes (single or double) removed;
/// - integers are decimal or, with a "0x"/"0X" prefix, hexadecimal; anything else gives the
///   default; Booleans are integers (non-zero is true);
/// - dates use the locale's short date format with a four-digit year;
/// - a write keeps every other line of the file (comments, order, unknown keys, its line ends:
///   CR LF, LF or CR alone), puts a new key at the end of its section and a new section at the end
///   of the file, and replaces the file atomically before it returns; a failed write throws
///   SettingsError "Unable to write to <path>";
/// - a write keeps the replaced file's permissions and, where it may, its owner;
/// - a file that exists but can't be read gives the defaults and is never replaced: a write to it
///   throws that error. So is one that isn't a regular file (after links are followed), one larger
///   than 16 MiB and one whose bytes can't be decoded;
/// - the file is UTF-8; an existing file keeps its encoding: UTF-16 (little- or big-endian, with a
///   byte-order mark or without, when it is told by its NUL bytes), UTF-8 with or without its
///   mark, or windows-1251 (a file copied from Windows). The 8-bit encodings are told line by line:
///   a line valid as UTF-8 is UTF-8 and any other windows-1251, unless most of the lines that
///   aren't ASCII are not valid UTF-8: then the file is windows-1251, every line of it. An
///   unchanged line is written back byte for byte, a new or changed one in the file's encoding.
///   Where a write would leave a file that reads as other text (the count of lines that aren't
///   valid UTF-8 tips the other way, or UTF-16 without a mark no longer tells its byte order), a
///   UTF-8 file has all its lines written in UTF-8 and UTF-16 gets its mark; a value that
///   windows-1251 can't hold, or what still reads otherwise, turns the file into UTF-16LE with a
///   mark, which holds every character and which the Windows service reads as well.
/// Every load and replacement is serialised by one process-wide lock, so any thread may use its
/// own IniFile. To read many keys, read() the file once and ask the snapshot; to write many, put
/// them in one Changes and write() them in one replacement, all or none.
class IniFile
{
public:
    /// The file as one load found it; reads of it give what IniFile's reads would have given then.
    class Snapshot
    {
    public:
        QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
        int readInteger(const QString& section, const QString& key, int defaultValue) const;
        bool readBool(const QString& section, const QString& key, bool defaultValue) const;
        QDate readDate(const QString& section, const QString& key, QDate defaultValue) const;

    private:
        friend class IniFile;
        std::optional<QString> value(const QString& section, const QString& key) const;

        /// The file's lines; searched from the start like the file, so that the first section of
        /// a name and the first key of a name in it count.
        QStringList m_lines;
    };

    /// Values to write, applied in their order to one load of the file.
    class Changes
    {
    public:
        void setString(const QString& section, const QString& key, const QString& value);
        void setInteger(const QString& section, const QString& key, int value);
        void setBool(const QString& section, const QString& key, bool value);
        void setDate(const QString& section, const QString& key, QDate value);

    private:
        friend class IniFile;
        struct Change
        {
            QString section;
            QString key;
            QString value;
        };
        QList<Change> m_changes;
    };

    explicit IniFile(QString path);

    QString path() const { return m_path; }

    /// One load of the file, for reading many keys.
    Snapshot read() const;
    /// Every change in one replacement of the file; nothing is written when one fails.
    void write(const Changes& changes);

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    QDate readDate(const QString& section, const QString& key, QDate defaultValue) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeDate(const QString& section, const QString& key, QDate value);

    /// How many times this process has loaded a settings file and replaced one, so tests can see
    /// that a load parses the file once and a batch replaces it once.
    static int parseCount();
    static int replaceCount();

private:
    QString m_path;
};

/// The locale's short date format with the year widened to four digits ("dd.MM.yyyy" in Russian).
QString settingsDateFormat();

} // namespace kestrova::settings
