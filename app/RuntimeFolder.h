#pragma once

namespace kestrova::app {

/// Sees that the user's runtime folder is known before anything asks for it. A desktop session
/// sets XDG_RUNTIME_DIR; a start from a plain console or `su` may not, and Qt would then warn on
/// every start. Without it, the private folder "/tmp/runtime-<uid>" (made with mode 0700 if
/// missing) is named, unless it is not the user's alone: Qt then decides, and says why.
void ensureRuntimeFolder();

} // namespace kestrova::app
