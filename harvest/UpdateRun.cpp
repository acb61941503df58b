#include "harvest/UpdateRun.h"

namespace kestrova::harvest {

RunSummary runUpdate(const RunConfig&, SharedState&, QNetworkAccessManager&, const std::atomic_bool&,
                     const RunCallbacks&)
{
    return {};
}

} // namespace kestrova::harvest
