#include "settings/Logging.h"

namespace kestrova::settings {

// Critical messages only until the rules ask for more.
Q_LOGGING_CATEGORY(log, "kestrova.settings", QtCriticalMsg)

} // namespace kestrova::settings
