/*
 * Runs the window's writes on its connection so that a busy database delays them instead of
 * blocking. write() tries at once only when nothing is queued; otherwise the write joins m_pending
 * and the timer starts, and each tick retries. tryKept() works from the front and stops at the
 * first busy attempt, which keeps the order. attempt() wraps each write in statements that hold
 * off checkpoints and, unless patient, shorten the busy wait, and restore() undoes them.
 */
#include "store/DeferredWriter.h"

#include "base/Logging.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"

namespace kestrova::store {

DeferredWriter::DeferredWriter()
{
    m_timer.setInterval(kRetryPeriod);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { retry(); });
}

DeferredWriter::~DeferredWriter()
{
    try {
        // A destructor must not let an exception out, so a final failure is only logged.
        flush();
    } catch (const StoreError& error) {
        qCWarning(log) << "a write of the window was lost at its end:" << error.message();
    }
}

void DeferredWriter::setDatabase(const QSqlDatabase& db)
{
    // The kept writes belong to the old connection, so they are written there while it is still
    // open; otherwise the clear below drops them.
    if (m_db.isValid() && m_db.isOpen())
        flush();
    m_pending.clear();
    m_timer.stop();
    m_db = db;
}

void DeferredWriter::write(Write write)
{
    // Only an empty queue allows an immediate try, so a new write never overtakes older kept ones.
    // A failure other than busy is thrown to the caller and is not kept.
    if (m_pending.empty() && attempt(write, false))
        return;
    m_pending.push_back(std::move(write)); // after those kept before: the order stays
    m_timer.start();
}

void DeferredWriter::retry()
{
    tryKept(false);
}

void DeferredWriter::flush()
{
    tryKept(true);
}

void DeferredWriter::tryKept(bool patient)
{
    while (!m_pending.empty()) {
        try {
            if (!attempt(m_pending.front(), patient))
                return; // the timer goes on
        } catch (const StoreError& error) {
            // A write that failed for good is reported and then dropped, so it can't block the
            // writes behind it.
            if (m_failure)
                m_failure(error.message());
            else
                qCWarning(log) << "a write of the window failed:" << error.message();
        }
        m_pending.pop_front();
    }
    m_timer.stop();
}

bool DeferredWriter::attempt(const Write& write, bool patient)
{
    if (!m_db.isValid() || !m_db.isOpen())
        throw StoreError(QStringLiteral("the database is closed"));
    exec(m_db, sql::kWindowWriteNoCheckpoint);
    if (!patient)
        exec(m_db, sql::kWindowWriteBusyTimeout);
    bool written = true;
    try {
        write(m_db);
    } catch (const StoreError& error) {
        // Only an impatient attempt may come back busy. Restoring before the rethrow keeps the
        // short wait from outliving the attempt.
        if (patient || error.kind() != FailureKind::DatabaseBusy) {
            restore();
            throw;
        }
        written = false;
    }
    restore();
    return written;
}

void DeferredWriter::restore()
{
    exec(m_db, sql::kBusyTimeout);
    exec(m_db, sql::kWindowWriteCheckpointAgain);
}

} // namespace kestrova::store
