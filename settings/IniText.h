#pragma once

// The bytes of a settings file as lines of text, and back, in the file's own encoding.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace kestrova::settings::ini {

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

/// The file's lines as `bytes` hold them (UTF-16 with or without a mark, UTF-8, windows-1251 line
/// by line); nullopt for bytes that can't be decoded.
std::optional<Document> decode(QByteArrayView bytes);

/// The document's bytes in the file's own form where they read back as the same lines; else the
/// nearest form that does.
QByteArray encode(const Document& doc);

} // namespace kestrova::settings::ini
