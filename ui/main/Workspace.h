#pragma once

#include "harvest/SharedState.h"
#include "settings/Settings.h"
#include "store/Connection.h"

#include <QString>

#include <limits>
#include <optional>

namespace kestrova::ui {

/// What start-up hands the main window: the database connection (open, unless start-up failed),
/// the settings file and what was read from it. The window owns it from then on; the update run
/// shares `state` with the window, so the window stops the run before it lets this go.
struct Workspace
{
    /// Shown when the database can't be opened or reached.
    static inline const QString kConnectionFailedText = QStringLiteral("Ошибка подключения к базе данных");

    /// The settings file ("Kestrova.ini" of the program folder unless the caller named another).
    QString iniFileName;
    /// The database that the connection opens and the update run works on.
    QString databasePath;
    store::Connection connection;
    /// The schema version found at start-up; empty when the database was not opened.
    QString schemaVersion;
    /// The connection is open and its schema up to date: the lists may be read.
    bool ready = false;
    /// The program folder holds its database (the tray stays hidden when it doesn't).
    bool databaseFound = false;
    /// Start-up asked the program to end (another instance runs, or no database): the message
    /// loop ends at its first turn.
    bool endRequested = false;
    /// The end is the program's exit, not a second instance stepping aside.
    bool exitRequested = false;

    /// The saved filter and the version notice, which the update run reads too.
    harvest::SharedState state;
    settings::ListOrders listOrders;
    /// The left and top of a placement that has none stored (the first start).
    static constexpr int kNoPlace = std::numeric_limits<int>::min();
    /// The window's place; unset when the settings could not be read.
    std::optional<settings::WindowPlacement> placement;
};

} // namespace kestrova::ui
