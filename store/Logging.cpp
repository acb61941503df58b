#include "store/Logging.h"

namespace kestrova::store {

// Critical messages only until the rules ask for more.
Q_LOGGING_CATEGORY(log, "kestrova.store", QtCriticalMsg)

} // namespace kestrova::store
