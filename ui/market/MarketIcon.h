#pragma once

#include <QIcon>

namespace kestrova::ui {

/// The ribbon button "Рынок": three bars of a chart rising, drawn in the skin's accent and text
/// colours at the sizes the ribbon asks for.
QIcon marketIcon();

} // namespace kestrova::ui
