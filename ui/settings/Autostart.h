#pragma once

#include <QString>

namespace kestrova::ui {

/// Starting Kestrova with the desktop session: an XDG autostart entry, kestrova.desktop in the
/// user's autostart folder (~/.config/autostart), that starts the program hidden in the tray
/// (kHiddenOption). A portable copy (a db.mdb beside the program) starts in its own folder, as
/// scripts/run starts it; the installed program gets no folder, since it finds its data by its
/// own place (settings/DataFolders).
class Autostart
{
public:
    /// The command-line option that starts the program in the tray without showing its window.
    static const QString kHiddenOption;

    /// The entry for the running program (`executable` empty), or for `executable` started in
    /// `workingDir`; with `workingDir` empty, in the program's folder when that holds a db.mdb,
    /// else with no Path line.
    explicit Autostart(QString executable = {}, QString workingDir = {});

    /// The entry's full path.
    static QString entryPath();

    /// Whether the entry exists and the desktop hasn't been told to skip it.
    bool isEnabled() const;
    /// Writes the entry (anew) or removes it. Throws std::runtime_error with the reason.
    void setEnabled(bool enabled) const;

    /// The entry's text: its Exec line quotes the executable's path as the desktop entry
    /// rules want. Throws std::runtime_error for a path no entry can name (a line break in it).
    QString entryText() const;

private:
    QString m_executable;
    QString m_workingDir;
};

} // namespace kestrova::ui
