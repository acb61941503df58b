#pragma once

#include "app/StartupOptions.h"

#include <QString>

#include <memory>

namespace kestrova::ui {
struct Workspace;
}

namespace kestrova::app {

/// The start-up sequence, in its order: the single-instance guard, compaction of the database
/// when it gives back space, the lists' orders, the test that the program folder holds its
/// database, the connection (from the current directory; it never creates a file), the schema's
/// upgrade (an older file's on a worker thread, a small window showing its progress meanwhile),
/// then the rest of the settings. Failures are shown as they happen; the workspace
/// comes back all the same, so that the window's end writes back what the file held.
/// Window thread only.
class Startup
{
public:
    static const QString kErrorCaption;
    static const QString kNoDatabaseText;

    /// Runs the sequence. Throws only what reading the lists' orders throws.
    static std::unique_ptr<ui::Workspace> run(const StartupOptions& options);

private:
    explicit Startup(const StartupOptions& options);

    void openDatabase(const StartupOptions& options);
    /// Brings the file up to date on a worker thread with a connection of its own, while the
    /// upgrade's window shows how far it is. Throws StoreError.
    void upgradeOnWorker(const StartupOptions& options);
    void loadSettings();
    /// Shows why the program can't start and asks it to end.
    void fail(const QString& text);
    void requestEnd();

    QString m_currentDir;
    std::unique_ptr<ui::Workspace> m_workspace;
};

} // namespace kestrova::app
