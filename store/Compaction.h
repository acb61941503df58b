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

} // namespace kestrova::store
