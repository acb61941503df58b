#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace kestrova::ui {

/// What the program block hands the main window for its start-up sequence. The program passes
/// the executable's folder and the process's current directory; tests pass folders of their
/// own, a guard, a tray and a clock.
struct StartupOptions
{
    /// The program folder: where "db.mdb" must exist and where "Kestrova.ini" lives.
    QString programDir;
    /// Where the bare "db.mdb" is compacted and opened (the process's current directory).
    QString currentDir;
    /// The settings file; empty means programDir + "/Kestrova.ini".
    QString iniFileName;
    /// The single-instance guard: true for the first instance. Unset: always the first.
    std::function<bool()> instanceGuard;
    /// Whether the desktop has a tray to hide into. Unset: QSystemTrayIcon::isSystemTrayAvailable.
    std::function<bool()> trayAvailable;
    /// The clock of the countdown and of LastUpdateTime. Unset: QDateTime::currentDateTime.
    std::function<QDateTime()> clock;
    /// Start in the tray without showing the window (the window shows where there is no tray).
    bool startHidden = false;
};

} // namespace kestrova::ui
