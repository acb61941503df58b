#pragma once

// A program folder with a real database and settings file, and the main window started on it as
// the program starts it, for the window tests.

#include "app/Startup.h"
#include "harvest/UpdateRunner.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "tests/support/TestDatabase.h"
#include "ui/AutoUpdate.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProjectBrowser.h"
#include "ui/main/ProjectGrid.h"
#include "ui/main/ProjectListModel.h"
#include "ui/widgets/GridView.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace kestrova::test {

class WindowFixture
{
public:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<store::Connection> connection;
    std::unique_ptr<ui::MainWindow> window;
    QDateTime now;
    bool tray = true;
    /// What the single-instance guard says.
    bool firstInstance = true;

    /// A fresh folder with db.mdb made from data/db.sql; runs started in it reach no server
    /// and ask no version server.
    void setUp()
    {
        QStandardPaths::setTestModeEnabled(true);
        window.reset();
        connection.reset();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        now = QDateTime::currentDateTime();
        tray = true;
        firstInstance = true;
        makeDatabase(dir->path());
        connection = std::make_unique<store::Connection>();
        connection->openFile(dir->filePath(QStringLiteral("db.mdb")));
        settings::IniFile ini(iniPath());
        settings::write(ini, settings::keys::kLastVersionCheck, QDate::currentDate());
        settings::write(ini, settings::keys::kExchangeHost, QStringLiteral("127.0.0.1:9"));
        settings::write(ini, settings::keys::kVersionHost, QStringLiteral("127.0.0.1:9"));
    }

    void tearDown()
    {
        window.reset();
        connection.reset();
        dir.reset();
    }

    QString iniPath() const { return dir->filePath(QStringLiteral("Kestrova.ini")); }
    QSqlDatabase db() const { return connection->database(); }

    /// A project as a run stores it new: unread.
    qint64 addProject(const QString& guid, const QDateTime& created, int budget = 0, const QString& cy = {},
                      const QString& link = {})
    {
        QSqlQuery insert = store::prepare(db(), store::sql::kInsertProject);
        insert.bindValue(QStringLiteral(":title"), QString(QStringLiteral("Проект ") + guid));
        insert.bindValue(QStringLiteral(":link"),
                         link.isNull() ? QString(QStringLiteral("https://freelance.example/projects/") + guid)
                                       : link);
        insert.bindValue(QStringLiteral(":description"), QString(QStringLiteral("Описание ") + guid));
        insert.bindValue(QStringLiteral(":guid"), guid);
        insert.bindValue(QStringLiteral(":DateCreate"), created.toString(store::sql::kDateTimeFormat));
        insert.bindValue(QStringLiteral(":Budget"), budget);
        insert.bindValue(QStringLiteral(":Cy"), cy);
        store::exec(insert);
        return insert.lastInsertId().toLongLong();
    }

    void markAllStoredRead() { store::exec(db(), QStringLiteral("UPDATE projects SET Unread = 0")); }

    bool storedUnread(const QString& guid) const
    {
        QSqlQuery query =
            store::prepare(db(), QStringLiteral("SELECT Unread FROM projects WHERE guid = :guid"));
        query.bindValue(QStringLiteral(":guid"), guid);
        store::exec(query);
        return query.next() && query.value(0).toBool();
    }

    void subscribe(int cat, int subcat, const QString& name)
    {
        QSqlQuery insert = store::prepare(db(), store::sql::kInsertSubscription);
        insert.bindValue(QStringLiteral(":cat"), cat);
        insert.bindValue(QStringLiteral(":subcat"), subcat);
        insert.bindValue(QStringLiteral(":name"), name);
        store::exec(insert);
    }

    app::StartupOptions options()
    {
        app::StartupOptions options;
        options.programDir = dir->path();
        // The program folder holds db.mdb; were it gone, the user's folders are the test's own.
        options.environment = QProcessEnvironment();
        options.environment.insert(QStringLiteral("HOME"), dir->filePath(QStringLiteral("home")));
        options.trayAvailable = [this] {
            return tray;
        };
        options.clock = [this] {
            return now;
        };
        options.instanceGuard = [this] {
            return firstInstance;
        };
        return options;
    }

    ui::MainWindow* start() { return start(options()); }
    ui::MainWindow* start(const app::StartupOptions& startup)
    {
        window.reset();
        window = std::make_unique<ui::MainWindow>(app::Startup::run(startup), startup);
        return window.get();
    }

    /// Started, shown and active, as the user sees it.
    ui::MainWindow* startShown()
    {
        start()->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return nullptr;
        return window.get();
    }

    /// Lets a run started by the window end and its duties reach the window.
    bool waitForRunEnd()
    {
        QSignalSpy finished(window->updateRunner(), &harvest::UpdateRunner::runFinished);
        return window->updateButton()->isEnabled() || finished.wait(20000);
    }

    /// One tick of the auto-update countdown, as its timer gives it.
    void tick() { window->autoUpdate()->tick(); }

    QString currentGuid(ui::ProjectGrid* grid) const
    {
        const store::ProjectRow* row = grid->model()->project(grid->view()->currentRow());
        return row ? row->guid : QString();
    }

    /// The row of the project `guid` in `grid`, -1 when it lists none.
    static int rowOf(ui::ProjectGrid* grid, const QString& guid)
    {
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, 0).data(ui::ProjectListModel::GuidRole).toString() == guid)
                return row;
        return -1;
    }
};

} // namespace kestrova::test
