#pragma once

#include "harvest/ProjectCommand.h"

#include <QDateTime>

#include <chrono>
#include <functional>

namespace kestrova::ui {

/// What the main window takes from the program block besides the workspace. The program leaves
/// the defaults; tests pass a tray and a clock of their own.
struct WindowOptions
{
    /// Whether the desktop has a tray to hide into. Unset: QSystemTrayIcon::isSystemTrayAvailable.
    std::function<bool()> trayAvailable;
    /// The clock of the countdown and of the lists' 48 hours. Unset: QDateTime::currentDateTime.
    std::function<QDateTime()> clock;
    /// Start in the tray without showing the window (the window shows where there is no tray).
    bool startHidden = false;
    /// How long the command for a new project may run before it is killed.
    std::chrono::milliseconds commandTimeLimit = harvest::ProjectCommand::kTimeLimit;
};

} // namespace kestrova::ui
