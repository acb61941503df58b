#include "store/CheckpointAtEnd.h"

#include "base/Logging.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"

namespace kestrova::store {

CheckpointAtEnd::CheckpointAtEnd(const QSqlDatabase& db)
    : m_db(db)
{
    exec(m_db, sql::kNoAutoCheckpoint);
}

CheckpointAtEnd::~CheckpointAtEnd()
{
    try {
        exec(m_db, sql::kCheckpoint);
    } catch (const StoreError& error) {
        // Nothing is lost: the log keeps the writes until a later checkpoint.
        qCWarning(log) << "checkpoint at the run's end:" << error.message();
    }
}

} // namespace kestrova::store
