#pragma once

#include <QLoggingCategory>

namespace kestrova::ui {

/// "kestrova.ui": what the windows drop on purpose (a list row that can't be read, a removal
/// whose error is not shown). Off by default; QT_LOGGING_RULES="kestrova.*=true" switches it on.
Q_DECLARE_LOGGING_CATEGORY(log)

} // namespace kestrova::ui
