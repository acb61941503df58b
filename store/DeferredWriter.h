#pragma once

#include <QSqlDatabase>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>

namespace kestrova::store {

/// The window's own writes (read marks, notes) on the window's connection, which never wait on an
/// update run's transaction on the window's thread: a write that finds the database held by
/// another connection is kept and tried again a moment later (the kept ones in the order given)
/// instead of sitting in the busy timeout. Each write is one statement, so a refused attempt
/// leaves nothing half done. Nor does a write copy the log that a run left into the database on
/// the window's thread (no checkpoint). Window thread only.
class DeferredWriter
{
public:
    using Write = std::function<void(const QSqlDatabase&)>;
    using Failure = std::function<void(const QString& message)>;

    /// How long one attempt waits for the database before the write is kept for later.
    static constexpr std::chrono::milliseconds kAttemptWait{10};
    /// How often kept writes are tried again.
    static constexpr std::chrono::milliseconds kRetryPeriod{40};

    DeferredWriter();
    /// Writes what is kept first (see flush).
    ~DeferredWriter();
    DeferredWriter(const DeferredWriter&) = delete;
    DeferredWriter& operator=(const DeferredWriter&) = delete;

    /// The connection written on; an invalid one (closed) keeps nothing: what is kept is
    /// written before it changes.
    void setDatabase(const QSqlDatabase& db);
    /// Told of a kept write that failed otherwise than busy when it was tried again (logged
    /// only when unset).
    void setFailureHandler(Failure failure) { m_failure = std::move(failure); }

    /// Writes now when the database is free, else keeps the write. Throws StoreError for a
    /// failure other than a busy database.
    void write(Write write);
    /// Tries the kept writes once more, each waiting kAttemptWait at most.
    void retry();
    /// Writes what is kept, waiting the connection's usual busy timeout: before it closes.
    void flush();
    bool hasPending() const { return !m_pending.empty(); }

private:
    /// True when written; false when the database was busy. Throws StoreError otherwise.
    bool attempt(const Write& write, bool patient);
    void tryKept(bool patient);
    /// The connection's usual busy timeout and checkpoints, after an attempt.
    void restore();

    QSqlDatabase m_db;
    std::deque<Write> m_pending;
    QTimer m_timer;
    Failure m_failure;
};

} // namespace kestrova::store
