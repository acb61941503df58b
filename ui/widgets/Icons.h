#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kestrova::ui {

/// The images of the main window's commands (ribbon, tray menu).
enum class CommandIcon
{
    Open,
    Exit,
    About,
    Update,
    Settings,
    AutoUpdate,
    NewVersion,
    MarkAllRead
};

QIcon commandIcon(CommandIcon command);

/// The program's own icon (window, tray, desktop entry).
QIcon programIcon();

/// Icons of the filter bar and the dialogs. `name` is the file name without its extension
/// ("filter-save").
QIcon dialogIcon(const QString& name);

/// The same picture drawn at `size` pixels.
QPixmap dialogPixmap(const QString& name, int size);

} // namespace kestrova::ui
