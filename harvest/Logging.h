#pragma once

#include <QLoggingCategory>

namespace kestrova::harvest {

/// "kestrova.harvest": what the module drops on purpose (an error it skips or outlives). Off by
/// default; QT_LOGGING_RULES="kestrova.*=true" switches it on.
Q_DECLARE_LOGGING_CATEGORY(log)

} // namespace kestrova::harvest
