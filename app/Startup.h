#pragma once

#include "app/StartupOptions.h"

#include <QString>

#include <memory>

namespace kestrova::ui {
struct Workspace;
}

namespace kestrova::app {

/// The start-up sequence, in its order: the single-instance guard, the folders of the database
/// and the settings (the program folder when it holds a db.mdb, else the user's folders, made and
/// given the shipped database at the first start), compaction of the database when it gives
/// back space, the lists' orders, the test that the database is there, the connection (it never
/// creates a file), the schema's upgrade (an older file's on a worker thread, a small window showing its progress
/// meanwhile), then the rest of the settings. Failures are shown as they happen;
/// the workspace comes back all the same, so that the window's end writes back what the file held. Window
/// thread only.
class Startup
{
public:
    static const QString kErrorCaption;
    static const QString kNoDatabaseText;

    /// Runs the sequence. Throws only what reading the lists' orders throws.
    static std::unique_ptr<ui::Workspace> run(const StartupOptions& options);

private:
    explicit Startup(const StartupOptions& options);

    /// The database's and the settings' paths into the workspace; the user's folders prepared.
    void locateFolders(const StartupOptions& options);
    void openDatabase(const StartupOptions& options);
    /// Brings the file up to date on a worker thread with a connection of its own, while the
    /// upgrade's window shows how far it is. Throws StoreError.
    void upgradeOnWorker(const StartupOptions& options);
    void loadSettings();
    /// Shows why the program can't start and asks it to end.
    void fail(const QString& text);
    void requestEnd();

    std::chrono::milliseconds m_lockWait;
    std::unique_ptr<ui::Workspace> m_workspace;
};

} // namespace kestrova::app
