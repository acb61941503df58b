#include "harvest/Logging.h"

namespace kestrova::harvest {

// Critical messages only until the rules ask for more.
Q_LOGGING_CATEGORY(log, "kestrova.harvest", QtCriticalMsg)

} // namespace kestrova::harvest
