#pragma once

#include <QIcon>

namespace kestrova::ui {

/// The main window's button images (ImageBtn), by the index each command uses: 0 open,
/// 1 exit, 3 about, 4 update, 5 settings, 7 auto-update, 8 new version. Other indices give a
/// null icon.
QIcon imageBtn(int index);

/// The program's own icon (window, tray, desktop entry).
QIcon programIcon();

} // namespace kestrova::ui
