// bench/lists: how the main window's lists cope with 100,000 stored projects.
//
// Fills a database made from data/db.sql with projects (half of them recent, one in ten unread),
// then prints the time and the memory to open both lists, to move through them, to refresh them
// after a run, and the time of a whole start-up of the main window, compaction included.
//
//   build/bench/lists [PROJECTS]

#include "harvest/UpdateThread.h"
#include "store/Compaction.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Script.h"
#include "store/Sql.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProjectGrid.h"
#include "ui/main/ProjectListModel.h"
#include "ui/widgets/GridView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kestrova;

namespace {

QTextStream out(stdout);

/// Resident memory of this process, in MiB.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void fill(const QString& path, int projects)
{
    store::Connection connection;
    connection.openFile(path);
    QSqlDatabase db = connection.database();
    db.transaction();
    const QDateTime now = QDateTime::currentDateTime();
    const QString words =
        QStringLiteral("Нужно доработать интернет-магазин на PHP, сверстать макет и настроить "
                       "оплату; опыт с Qt и SQLite приветствуется. ");
    QRandomGenerator random(2013);
    QSqlQuery insert = store::prepare(db, store::sql::kInsertProject);
    QSqlQuery link = store::prepare(db, store::sql::kInsertLink);
    for (int i = 0; i < projects; ++i) {
        // Half within the last two days, half spread over the year before.
        const qint64 age = i % 2 ? random.bounded(47 * 3600) : 49 * 3600 + random.bounded(365 * 24 * 3600);
        const int budget = random.bounded(4) == 0 ? 0 : 100 * random.bounded(1, 500);
        insert.bindValue(QStringLiteral(":title"),
                         QStringLiteral("Проект №%1: %2").arg(i).arg(words.left(60)));
        insert.bindValue(QStringLiteral(":link"),
                         QStringLiteral("https://freelance.example/projects/%1/").arg(i));
        insert.bindValue(QStringLiteral(":description"), words.repeated(4));
        insert.bindValue(QStringLiteral(":guid"),
                         QStringLiteral("https://freelance.example/projects/%1").arg(i));
        insert.bindValue(QStringLiteral(":DateCreate"),
                         now.addSecs(-age).toString(store::sql::kDateTimeFormat));
        insert.bindValue(QStringLiteral(":Budget"), budget);
        insert.bindValue(QStringLiteral(":Cy"),
                         budget ? QStringList{QStringLiteral("USD"), QStringLiteral("руб.")}[i % 2]
                                : QString());
        store::exec(insert);
        link.bindValue(QStringLiteral(":project"), insert.lastInsertId());
        link.bindValue(QStringLiteral(":category"), 1 + random.bounded(120));
        store::exec(link);
    }
    // Every project is stored unread; the user has seen all but one in ten, in both lists alike.
    store::exec(db, QStringLiteral("UPDATE projects SET Unread = 0 WHERE id % 20 NOT IN (0, 1)"));
    db.commit();
    // As the program finds it after its start-up compaction: the write-ahead log empty, so that
    // reading a page isn't a search through the fill's log.
    store::exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

template <typename Body> double milliseconds(Body&& body)
{
    QElapsedTimer timer;
    timer.start();
    body();
    return timer.nsecsElapsed() / 1e6;
}

void print(const QString& what, double ms, double mib = -1)
{
    out << qSetFieldWidth(52) << Qt::left << what << qSetFieldWidth(0) << QString::number(ms, 'f', 1)
        << " ms";
    if (mib >= 0)
        out << ", " << QString::number(mib, 'f', 1) << " MiB";
    out << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int projects = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.mdb"));
    QFile script(QStringLiteral(KESTROVA_DB_SQL));
    if (!dir.isValid() || !script.open(QIODevice::ReadOnly))
        return 1;
    store::createDatabase(path, QString::fromUtf8(script.readAll()));
    print(QStringLiteral("fill %1 projects").arg(projects), milliseconds([&] { fill(path, projects); }));
    out << "database file: " << QString::number(QFileInfo(path).size() / 1048576.0, 'f', 1) << " MiB"
        << Qt::endl;

    {
        store::Connection connection;
        connection.openFile(path);
        ui::ProjectListModel recent(ui::ProjectListModel::Span::Recent);
        ui::ProjectListModel archive(ui::ProjectListModel::Span::Archive);
        const double before = residentMiB();
        // The median of 25 openings: a single one tells more of what else the machine is doing.
        std::vector<double> times;
        for (int i = 0; i < 25; ++i)
            times.push_back(milliseconds([&] {
                recent.open(connection.database(), QDateTime::currentDateTime());
                archive.open(connection.database(), QDateTime::currentDateTime());
            }));
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        const double ms = times[times.size() / 2];
        print(QStringLiteral("open both lists (%1 + %2 rows, %3 unread)")
                  .arg(recent.rowCount())
                  .arg(archive.rowCount())
                  .arg(recent.unreadCount() + archive.unreadCount()),
              ms, residentMiB() - before);
        print(QStringLiteral("sort the archive by title"),
              milliseconds([&] { archive.sort(ui::ProjectListModel::TitleColumn, Qt::AscendingOrder); }));
    }

    const QDir current = QDir::current();
    QDir::setCurrent(dir.path());
    print(QStringLiteral("compaction alone"),
          milliseconds([] { store::compactDatabase(QStringLiteral("db.mdb")); }));

    ui::StartupOptions options;
    options.programDir = dir.path();
    options.currentDir = dir.path();
    options.trayAvailable = [] {
        return true;
    };
    std::unique_ptr<ui::MainWindow> window;
    const double beforeStart = residentMiB();
    const double startMs = milliseconds([&] { window = std::make_unique<ui::MainWindow>(options); });
    print(QStringLiteral("start-up of the main window, compaction included"), startMs,
          residentMiB() - beforeStart);
    print(QStringLiteral("first show"), milliseconds([&] {
              window->show();
              QApplication::processEvents();
          }));

    ui::GridView* view = window->recentGrid()->view();
    const int moves = 1000;
    const double moveMs = milliseconds([&] {
        for (int i = 0; i < moves; ++i)
            view->setCurrentRow((i * 97) % view->model()->rowCount());
    });
    print(QStringLiteral("jump to a distant project (details read), each"), moveMs / moves);
    const double stepMs = milliseconds([&] {
        for (int i = 0; i < moves; ++i)
            view->setCurrentRow(i);
    });
    print(QStringLiteral("step to the next project (details read), each"), stepMs / moves);

    view->setCurrentRow(view->model()->rowCount() / 2);
    const double beforeRefresh = residentMiB();
    const double refreshMs = milliseconds([&] {
        emit window->updateThread()->runFinished(harvest::RunSummary());
        QMetaObject::invokeMethod(window.get(), "onAutoUpdateTick", Qt::DirectConnection);
    });
    print(QStringLiteral("refresh both lists after a run"), refreshMs, residentMiB() - beforeRefresh);
    out << "resident memory with the window open: " << QString::number(residentMiB(), 'f', 1) << " MiB"
        << Qt::endl;

    window.reset();
    QDir::setCurrent(current.path());
    return 0;
}
