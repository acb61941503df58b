#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kestrova::ui {

/// Icons of the filter bar and the dialogs, from data/dialogs.qrc. `name` is the file name
/// without its extension ("filter-save"). The resources live in a static library, so they are
/// registered on first use rather than by a static initialiser the linker may drop.
QIcon dialogIcon(const QString& name);

/// The same picture drawn at `size` pixels.
QPixmap dialogPixmap(const QString& name, int size);

} // namespace kestrova::ui
