#pragma once

#include <QString>

namespace kestrova::store {

/// Compacts the database file `source` (a bare name is taken from the current directory) into
/// `destination`, or, when `destination` is empty, into a temporary "mdb…" file in the source's
/// folder that then replaces the source in one step, so the database is never missing under its
/// own name. Reports nothing: whatever fails ends it silently and leaves the source as it was.
///
/// Never touches a file that another connection has open: every store::Connection holds a shared
/// lock beside the file (beside a link's target), and this takes it exclusively without waiting
/// or gives up. Holding it, it first removes the "mdb…" copies that a compaction killed half-way
/// left in the file's folder.
void compactDatabase(const QString& source, const QString& destination = {});

/// Compaction gives back at least this much, or nothing noticeable.
constexpr qint64 kNoticeableFreeBytes = 4 * 1024 * 1024;

/// Whether compacting a file of `pageCount` pages of `pageSize` bytes, `freePages` of them free,
/// gives back a noticeable part of it: a tenth of the file, or kNoticeableFreeBytes.
bool worthCompacting(qint64 pageSize, qint64 pageCount, qint64 freePages);

/// The start-up's compaction: compactDatabase(source) in place, but only when worthCompacting()
/// says so, so that a start doesn't grow with the archive. The free pages are counted under the
/// exclusive lock, on a connection of its own that is closed before the copy is made. Reports
/// nothing, as compactDatabase.
void compactDatabaseIfWorthIt(const QString& source);

} // namespace kestrova::store
