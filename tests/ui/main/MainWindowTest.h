#pragma once

// The main window's tests: a program folder with a real database and settings file, the window
// started on it as the program starts it, and what the tests look at. Each test class derives
// from MainWindowTest and calls setUp() and tearDown() from its init() and cleanup().

#include "app/Startup.h"
#include "harvest/UpdateThread.h"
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
#include "ui/main/Workspace.h"
#include "ui/widgets/GridView.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace kestrova::test {

struct Box
{
    QString caption;
    QString text;
    QMessageBox::Icon icon;
};

/// Answers every message box that opens (with OK) and remembers what it said.
class MessageBoxes : public QObject
{
public:
    MessageBoxes()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box && box->isVisible()) {
                    seen.append({box->windowTitle(), box->text(), box->icon()});
                    box->done(QMessageBox::Ok);
                }
            }
        });
        m_timer.start(10);
    }
    QList<Box> seen;

private:
    QTimer m_timer;
};

/// Types `text` as fast as a user can: the keys arrive together, then the event loop takes what
/// they started (a search).
inline void typeText(QWidget* widget, const QString& text)
{
    // QTest::keyClicks can't send Cyrillic: one key event per character.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
    QCoreApplication::processEvents();
}

/// One tick of the auto-update countdown, as its timer gives it.
inline void tick(ui::MainWindow* window)
{
    window->autoUpdate()->tick();
}

inline void clickRow(ui::ProjectGrid* grid, int row)
{
    ui::GridView* view = grid->view();
    const QRect rect = view->visualRect(view->model()->index(row, ui::ProjectListModel::TitleColumn));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

inline QString currentGuid(ui::MainWindow* window, ui::ProjectGrid* grid)
{
    Q_UNUSED(window);
    const store::ProjectRow* row = grid->model()->project(grid->view()->currentRow());
    return row ? row->guid : QString();
}

/// The guids a list shows, in its order.
inline QStringList shownGuids(const ui::ProjectListModel* list)
{
    QStringList guids;
    for (int row = 0; row < list->rowCount(); ++row)
        guids << list->project(row)->guid;
    return guids;
}

inline void clickHeader(ui::ProjectGrid* grid, int column)
{
    QHeaderView* header = grid->view()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
}

class MainWindowTest : public QObject
{
protected:
    std::unique_ptr<QTemporaryDir> m_program;
    QString m_current;
    QDateTime m_now;
    bool m_tray = true;
    bool m_firstInstance = true;
    std::unique_ptr<store::Connection> m_db;
    std::unique_ptr<ui::MainWindow> m_window;

    QString iniPath() const { return m_program->filePath(QStringLiteral("Kestrova.ini")); }
    QSqlDatabase db() const { return m_db->database(); }

    /// A fresh program folder with db.mdb made from data/db.sql; runs started in it ask no
    /// version server (already asked today) and reach no exchange.
    void setUp()
    {
        m_program = std::make_unique<QTemporaryDir>();
        QVERIFY(m_program->isValid());
        m_current = m_program->path();
        m_now = QDateTime::currentDateTime();
        m_tray = true;
        m_firstInstance = true;
        makeDatabase(m_program->path());
        m_db = std::make_unique<store::Connection>();
        m_db->openFile(m_program->filePath(QStringLiteral("db.mdb")));
        settings::IniFile ini(iniPath());
        settings::write(ini, settings::keys::kLastVersionCheck, QDate::currentDate());
        settings::write(ini, settings::keys::kExchangeHost, QStringLiteral("127.0.0.1:9"));
        settings::write(ini, settings::keys::kVersionHost, QStringLiteral("127.0.0.1:9"));
    }

    void tearDown()
    {
        m_window.reset();
        m_db.reset();
        m_program.reset();
    }

    qint64 addProject(const QString& guid, const QDateTime& created, int budget = 0, const QString& cy = {},
                      const QString& title = {}, const QString& description = {})
    {
        QSqlQuery insert = store::prepare(db(), store::sql::kInsertProject);
        insert.bindValue(QStringLiteral(":title"),
                         title.isNull() ? QString(QStringLiteral("Проект ") + guid) : title);
        insert.bindValue(QStringLiteral(":link"),
                         QString(QStringLiteral("https://freelance.example/projects/") + guid));
        insert.bindValue(QStringLiteral(":description"),
                         description.isNull() ? QString(QStringLiteral("Описание ") + guid) : description);
        insert.bindValue(QStringLiteral(":guid"), guid);
        insert.bindValue(QStringLiteral(":DateCreate"), created.toString(store::sql::kDateTimeFormat));
        insert.bindValue(QStringLiteral(":Budget"), budget);
        insert.bindValue(QStringLiteral(":Cy"), cy);
        store::exec(insert);
        return insert.lastInsertId().toLongLong();
    }

    void linkCategory(qint64 project, const QString& name)
    {
        QSqlQuery link =
            store::prepare(db(), QStringLiteral("INSERT INTO project_cat (project, category) "
                                                "SELECT :project, id FROM category WHERE name = :name"));
        link.bindValue(QStringLiteral(":project"), project);
        link.bindValue(QStringLiteral(":name"), name);
        store::exec(link);
    }

    /// A subscription whose feed no server answers: "Обновить" has something to read.
    void subscribeUnreachable()
    {
        QSqlQuery subscribe = store::prepare(db(), store::sql::kInsertSubscription);
        subscribe.bindValue(QStringLiteral(":cat"), 2);
        subscribe.bindValue(QStringLiteral(":subcat"), 0);
        subscribe.bindValue(QStringLiteral(":name"), QStringLiteral("Дизайн • Весь раздел"));
        store::exec(subscribe);
    }

    QString storedDescription(const QString& guid)
    {
        QSqlQuery query =
            store::prepare(db(), QStringLiteral("SELECT description FROM projects WHERE guid = :guid"));
        query.bindValue(QStringLiteral(":guid"), guid);
        store::exec(query);
        return query.next() ? query.value(0).toString() : QString();
    }

    app::StartupOptions options()
    {
        app::StartupOptions options;
        options.programDir = m_program->path();
        options.currentDir = m_current;
        options.trayAvailable = [this] {
            return m_tray;
        };
        options.clock = [this] {
            return m_now;
        };
        options.instanceGuard = [this] {
            return m_firstInstance;
        };
        return options;
    }

    /// Start-up, then the window on what it opened, as the program does.
    ui::MainWindow* start() { return start(options()); }
    ui::MainWindow* start(const app::StartupOptions& startup)
    {
        m_window.reset();
        m_window = std::make_unique<ui::MainWindow>(app::Startup::run(startup), startup);
        return m_window.get();
    }

    ui::MainWindow* startShown()
    {
        start()->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        return m_window.get();
    }

    QByteArray iniBytes() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    /// Lets a run started by the window end and its duties reach the window.
    bool waitForRunEnd()
    {
        QSignalSpy finished(m_window->updateThread(), &harvest::UpdateThread::runFinished);
        return m_window->updateButton()->isEnabled() || finished.wait(10000);
    }
};

} // namespace kestrova::test
