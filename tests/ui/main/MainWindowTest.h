#pragma once

// The main window's tests: a program folder with a real database and settings file, the window
// started on it as the program starts it, and what the tests look at. Each test class derives
// from MainWindowTest and calls setUp() and tearDown() from its init() and cleanup().

#include "app/Startup.h"
#include "harvest/UpdateRunner.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "tests/support/TestDatabase.h"
#include "tests/ui/main/WindowFixture.h"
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

/// The window tests' base: WindowFixture under the names the tests use, with helpers of their
/// own (projects with titles and descriptions, categories, the stored description).
class MainWindowTest : public QObject
{
protected:
    WindowFixture m_fixture;
    std::unique_ptr<QTemporaryDir>& m_program = m_fixture.dir;
    QDateTime& m_now = m_fixture.now;
    bool& m_tray = m_fixture.tray;
    bool& m_firstInstance = m_fixture.firstInstance;
    std::unique_ptr<store::Connection>& m_db = m_fixture.connection;
    std::unique_ptr<ui::MainWindow>& m_window = m_fixture.window;

    QString iniPath() const { return m_fixture.iniPath(); }
    QSqlDatabase db() const { return m_fixture.db(); }

    /// A fresh program folder with db.mdb made from data/db.sql; runs started in it ask no
    /// version server (already asked today) and reach no exchange.
    void setUp() { m_fixture.setUp(); }
    void tearDown() { m_fixture.tearDown(); }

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
    void subscribeUnreachable() { m_fixture.subscribe(2, 0, QStringLiteral("Дизайн • Весь раздел")); }

    QString storedDescription(const QString& guid)
    {
        QSqlQuery query =
            store::prepare(db(), QStringLiteral("SELECT description FROM projects WHERE guid = :guid"));
        query.bindValue(QStringLiteral(":guid"), guid);
        store::exec(query);
        return query.next() ? query.value(0).toString() : QString();
    }

    app::StartupOptions options() { return m_fixture.options(); }
    /// Start-up, then the window on what it opened, as the program does.
    ui::MainWindow* start() { return m_fixture.start(); }
    ui::MainWindow* start(const app::StartupOptions& startup) { return m_fixture.start(startup); }

    /// Started and shown (not necessarily active).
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
    bool waitForRunEnd() { return m_fixture.waitForRunEnd(); }
};

} // namespace kestrova::test
