#pragma once

#include "ui/main/WindowOptions.h"

#include <QString>

#include <functional>

namespace kestrova::app {

class UpgradeWindow;

/// What the program block hands the start-up sequence and then the main window. The program
/// passes the executable's folder and the process's current directory; tests pass folders of
/// their own, a guard, a tray and a clock.
struct StartupOptions : ui::WindowOptions
{
    /// The program folder: where "db.mdb" must exist and where "Kestrova.ini" lives.
    QString programDir;
    /// Where the bare "db.mdb" is compacted and opened (the process's current directory); empty
    /// means the current directory.
    QString currentDir;
    /// The settings file; empty means programDir + "/Kestrova.ini".
    QString iniFileName;
    /// The single-instance guard: true for the first instance. Unset: always the first.
    std::function<bool()> instanceGuard;
    /// Told of the upgrade's window as it appears (an older file being brought up to date).
    std::function<void(UpgradeWindow*)> upgradeWindowShown;
};

} // namespace kestrova::app
