#include "app/Startup.h"

#include "app/UpgradeWindow.h"
#include "base/ProgramFolder.h"
#include "settings/DataFolders.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsError.h"
#include "store/Compaction.h"
#include "store/Connection.h"
#include "store/Schema.h"
#include "store/StoreError.h"
#include "ui/ErrorReport.h"
#include "ui/main/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPoint>
#include <QThread>

#include <exception>

namespace kestrova::app {

using namespace Qt::StringLiterals;

const QString Startup::kErrorCaption = u"Ошибка запуска программы \"Kestrova\""_s;
const QString Startup::kNoDatabaseText =
    u"Не найден файл базы данных. Попробуйте переустановить программу."_s;

namespace {

/// What the window says when the database doesn't open: a database held too long by another
/// process, or a file that is none, has its own text under the common one.
QString connectionFailedText(const store::StoreError& error)
{
    switch (error.kind()) {
    case FailureKind::DatabaseBusy:
    case FailureKind::NotADatabase:
        return ui::Workspace::kConnectionFailedText + u"\n\n"_s + error.message();
    default:
        return ui::Workspace::kConnectionFailedText;
    }
}

} // namespace

Startup::Startup(const StartupOptions& options)
    : m_lockWait(options.lockWait)
    , m_workspace(std::make_unique<ui::Workspace>())
{}

std::unique_ptr<ui::Workspace> Startup::run(const StartupOptions& options)
{
    Startup startup(options);
    ui::Workspace& workspace = *startup.m_workspace;

    // Only one instance runs; a later one ends when its message loop starts.
    if (options.instanceGuard && !options.instanceGuard())
        startup.requestEnd();

    startup.locateFolders(options);
    // Compaction of the file that the connection will open.
    store::compactDatabaseIfWorthIt(workspace.databasePath);

    // The lists open in the order the user left them in.
    workspace.listOrders = settings::loadListOrders(settings::IniFile(workspace.iniFileName));

    workspace.databaseFound = QFileInfo::exists(workspace.databasePath);
    if (workspace.databaseFound)
        startup.openDatabase(options);
    else
        startup.fail(kNoDatabaseText); // the program folder or the user's lacks its database

    // Also after a failed start, so that the shutdown writes back what the file held.
    ui::guarded(nullptr, [&startup] { startup.loadSettings(); });
    return std::move(startup.m_workspace);
}

void Startup::locateFolders(const StartupOptions& options)
{
    const settings::DataFolders folders =
        settings::DataFolders::locate(options.programDir, {}, options.environment);
    m_workspace->databasePath = folders.databasePath();
    m_workspace->iniFileName = options.iniFileName.isEmpty() ? folders.settingsPath() : options.iniFileName;
    // The first start in the user's folders; a failure is told, then the missing database.
    try {
        folders.prepare();
    } catch (const settings::SettingsError& error) {
        QMessageBox::warning(nullptr, kErrorCaption, error.message());
    }
}

void Startup::openDatabase(const StartupOptions& options)
{
    // The connection never creates a file.
    try {
        m_workspace->connection.openFile(m_workspace->databasePath, m_lockWait);
    } catch (const store::StoreError& error) {
        fail(connectionFailedText(error));
        return;
    }
    m_workspace->databasePath = m_workspace->connection.filePath();
    // A failure here is shown with its own text and the program goes on, its lists closed.
    m_workspace->ready = ui::guarded(nullptr, [this, &options] {
        const QSqlDatabase db = m_workspace->connection.database();
        if (store::upgradeNeeded(db))
            upgradeOnWorker(options);
        // Up to date by now (or by another process's upgrade): this reads the version.
        m_workspace->schemaVersion = store::upgradeSchema(db);
    });
}

void Startup::upgradeOnWorker(const StartupOptions& options)
{
    UpgradeWindow window;
    window.show();
    if (options.upgradeWindowShown)
        options.upgradeWindowShown(&window);
    const QString path = m_workspace->connection.filePath();
    std::exception_ptr failure;
    store::UpgradeHooks hooks;
    hooks.step = [&window](store::UpgradeStep step) {
        QMetaObject::invokeMethod(
            &window, [&window, step] { window.showStep(step); }, Qt::QueuedConnection);
    };
    hooks.rows = [&window](qint64 done, qint64 total) {
        QMetaObject::invokeMethod(
            &window, [&window, done, total] { window.showRows(done, total); }, Qt::QueuedConnection);
    };
    std::unique_ptr<QThread> worker(QThread::create([&path, &hooks, &failure] {
        try {
            store::Connection connection; // Qt SQL: a connection per thread
            connection.openFile(path);
            store::upgradeSchema(connection.database(), hooks);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait(); // a quit of the program's loop ends the local one early too
    // The worker's last reports, queued before it ended, are for a window that goes now.
    QCoreApplication::removePostedEvents(&window);
    if (failure)
        std::rethrow_exception(failure);
}

void Startup::loadSettings()
{
    const settings::IniFile ini(m_workspace->iniFileName);
    m_workspace->state.setVersionNotice(settings::loadVersionNotice(ini));
    // No place saved yet (the first start): the window opens in the middle of the screen.
    m_workspace->placement =
        settings::loadWindowPlacement(ini, QPoint(ui::Workspace::kNoPlace, ui::Workspace::kNoPlace));
    m_workspace->state.setSavedFilter(settings::loadSavedFilter(ini));
}

void Startup::fail(const QString& text)
{
    QMessageBox::warning(nullptr, kErrorCaption, text);
    m_workspace->exitRequested = true;
    requestEnd();
}

void Startup::requestEnd()
{
    m_workspace->endRequested = true;
    // Takes effect in a running message loop; before it runs, the program block ends it.
    QCoreApplication::quit();
}

} // namespace kestrova::app
