#include "ui/Logging.h"

namespace kestrova::ui {

// Critical messages only until the rules ask for more.
Q_LOGGING_CATEGORY(log, "kestrova.ui", QtCriticalMsg)

} // namespace kestrova::ui
