#pragma once

#include "store/Connection.h"
#include "ui/main/WindowOptions.h"

#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <functional>

namespace kestrova::app {

class UpgradeWindow;

/// What the program block hands the start-up sequence and then the main window. The program
/// passes the executable's folder; tests pass folders and an environment of their own, a guard,
/// a tray, a clock and a short wait for a held database.
struct StartupOptions : ui::WindowOptions
{
    /// The program folder (absolute): a db.mdb there makes it the folder of the database and the
    /// settings; else they live in the user's folders (settings/DataFolders).
    QString programDir;
    /// Where the user's folders are: HOME, XDG_DATA_HOME and XDG_CONFIG_HOME.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    /// The settings file; empty means the one DataFolders decides.
    QString iniFileName;
    /// How long the connection waits while another process holds the database.
    std::chrono::milliseconds lockWait = store::kLockWait;
    /// The single-instance guard: true for the first instance. Unset: always the first.
    std::function<bool()> instanceGuard;
    /// Told of the upgrade's window as it appears (an older file being brought up to date).
    std::function<void(UpgradeWindow*)> upgradeWindowShown;
};

} // namespace kestrova::app
