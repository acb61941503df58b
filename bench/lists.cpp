// bench/lists: how the main window's lists cope with 100,000 stored projects.
//
// Fills a database made from data/db.sql with projects (half of them recent, one in ten unread),
// then prints the time and the memory to open both lists, to sort them, to move through them, to
// search them as a user types, to refresh them after a run, what the start-up upgrade costs once
// for a file of an older version, and the time of a whole start-up of the main window: with
// nothing to reclaim (compaction skipped; the best of several starts) and with a sixth of the
// projects removed (compaction runs).
//
//   build/bench/lists [--projects N] [--filled FILE] (or build/bench/lists N)
//
// With --filled, the filled and upgraded file is copied to FILE, or taken from it when it is
// there already, so that measuring a million projects again skips the fill.

#include "app/Startup.h"
#include "harvest/UpdateRunner.h"
#include "store/Compaction.h"
#include "store/Connection.h"
#include "store/MarketFigures.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Script.h"
#include "store/Sql.h"
#include "ui/AutoUpdate.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProjectBrowser.h"
#include "ui/main/ProjectGrid.h"
#include "ui/main/ProjectListModel.h"
#include "ui/main/Workspace.h"
#include "ui/market/MarketWindow.h"
#include "ui/widgets/GridView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <tuple>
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

/// Words of projects as the exchange's feeds carry them, the commonest first; the rest of a
/// text is made of pseudo-words, so that a search finds some projects, not all or none.
const QStringList kCommonWords = {
    QStringLiteral("сайт"),       QStringLiteral("нужно"),   QStringLiteral("для"),
    QStringLiteral("разработка"), QStringLiteral("дизайн"),  QStringLiteral("PHP"),
    QStringLiteral("магазин"),    QStringLiteral("логотип"), QStringLiteral("WordPress"),
    QStringLiteral("интернет"),   QStringLiteral("верстка"), QStringLiteral("ёмкий"),
    QStringLiteral("Ёлка"),       QStringLiteral("текст"),   QStringLiteral("Qt"),
    QStringLiteral("приложение"), QStringLiteral("парсинг"), QStringLiteral("SQLite"),
};

/// A vocabulary of `size` words: the common ones, then pseudo-words of Cyrillic syllables
/// (a few Latin ones among them).
QStringList vocabulary(QRandomGenerator& random, int size)
{
    const QStringList cyrillic = {QStringLiteral("ка"), QStringLiteral("ро"), QStringLiteral("ми"),
                                  QStringLiteral("ло"), QStringLiteral("ре"), QStringLiteral("ст"),
                                  QStringLiteral("ва"), QStringLiteral("но"), QStringLiteral("ёж"),
                                  QStringLiteral("ди"), QStringLiteral("пу"), QStringLiteral("зы")};
    const QStringList latin = {QStringLiteral("ex"), QStringLiteral("co"), QStringLiteral("de"),
                               QStringLiteral("ra"), QStringLiteral("ti"), QStringLiteral("on")};
    QStringList words = kCommonWords;
    while (words.size() < size) {
        const QStringList& syllables = random.bounded(8) == 0 ? latin : cyrillic;
        QString word;
        for (int n = 2 + random.bounded(3); n > 0; --n)
            word += syllables[random.bounded(syllables.size())];
        words << word;
    }
    return words;
}

/// `count` words of `words`, the earlier ones far more often (as in natural text).
QString text(QRandomGenerator& random, const QStringList& words, int count)
{
    QStringList picked;
    for (int i = 0; i < count; ++i) {
        const double skew = random.generateDouble();
        picked << words[int(skew * skew * skew * words.size())];
    }
    return picked.join(u' ');
}

/// What the search index and the titles' sort keys (their column and their index) take of the
/// file at `path`.
void printSearchShare(QTextStream& out, const QString& path)
{
    store::Connection connection;
    connection.openFile(path);
    const auto mib = [&](const QString& statement) {
        QSqlQuery query = store::exec(connection.database(), statement);
        return query.next() ? query.value(0).toDouble() / 1048576.0 : 0.0;
    };
    const double file = double(QFileInfo(path).size()) / 1048576.0;
    const double index =
        mib(QStringLiteral("SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'projects_search%'"));
    const double keys =
        mib(QStringLiteral("SELECT sum(pgsize) FROM dbstat WHERE name = 'projects_title_key'")) +
        mib(QStringLiteral("SELECT sum(length(CAST(TitleSortKey AS BLOB))) FROM projects"));
    out << "  of it the search index " << QString::number(index, 'f', 1) << " MiB, the titles' sort keys "
        << QString::number(keys, 'f', 1) << " MiB: together +"
        << QString::number(100.0 * (index + keys) / (file - index - keys), 'f', 1) << "% to the rest"
        << Qt::endl;
}

void fill(const QString& path, int projects)
{
    store::Connection connection;
    connection.openFile(path);
    QSqlDatabase db = connection.database();
    db.transaction();
    // As a run stores projects: indexed for search in one statement before the commit.
    QSqlQuery defer = store::exec(db, store::sql::kDeferSearchIndexing);
    const qint64 indexedUpTo = defer.next() ? defer.value(store::sql::ValueColumn::Value).toLongLong() : 0;
    defer.finish();
    const QDateTime now = QDateTime::currentDateTime();
    QRandomGenerator random(2013);
    const QStringList words = vocabulary(random, 5000);
    QSqlQuery insert = store::prepare(db, store::sql::kInsertProject);
    QSqlQuery link = store::prepare(db, store::sql::kInsertLink);
    for (int i = 0; i < projects; ++i) {
        // Half within the last two days, half spread over the year before.
        const qint64 age = i % 2 ? random.bounded(47 * 3600) : 49 * 3600 + random.bounded(365 * 24 * 3600);
        const int budget = random.bounded(4) == 0 ? 0 : 100 * random.bounded(1, 500);
        // Titles start with a capital or a small letter, as their authors typed them.
        QString title = text(random, words, 3 + random.bounded(6));
        if (random.bounded(3) != 0)
            title[0] = title[0].toUpper();
        insert.bindValue(QStringLiteral(":title"), title);
        insert.bindValue(QStringLiteral(":link"),
                         QStringLiteral("https://freelance.example/projects/%1/").arg(i));
        insert.bindValue(QStringLiteral(":description"), text(random, words, 40 + random.bounded(80)));
        insert.bindValue(QStringLiteral(":guid"),
                         QStringLiteral("https://freelance.example/projects/%1").arg(i));
        insert.bindValue(QStringLiteral(":DateCreate"),
                         now.addSecs(-age).toString(store::sql::kDateTimeFormat));
        insert.bindValue(QStringLiteral(":Budget"), budget);
        insert.bindValue(QStringLiteral(":Cy"),
                         budget ? QStringList{QStringLiteral("$"), QStringLiteral("руб.")}[i % 2]
                                : QString());
        store::exec(insert);
        link.bindValue(QStringLiteral(":project"), insert.lastInsertId());
        link.bindValue(QStringLiteral(":category"), 1 + random.bounded(120));
        store::exec(link);
    }
    QSqlQuery index = store::prepare(db, store::sql::kIndexDeferredProjects);
    index.bindValue(QStringLiteral(":last"), indexedUpTo);
    store::exec(index);
    store::exec(db, store::sql::kEndSearchDeferral);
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
    out << qSetFieldWidth(56) << Qt::left << what << qSetFieldWidth(0) << QString::number(ms, 'f', 1)
        << " ms";
    if (mib >= 0)
        out << ", " << QString::number(mib, 'f', 1) << " MiB";
    out << Qt::endl;
}

/// Six subscriptions for the window "Рынок" (three whole sections, three subsections).
void subscribeForMarket(const QString& path)
{
    store::Connection connection;
    connection.openFile(path);
    QSqlQuery subscribe = store::prepare(connection.database(), store::sql::kInsertSubscription);
    for (const auto& [cat, subcat, name] : {std::tuple{1, 0, QStringLiteral("Разработка сайтов")},
                                            {2, 0, QStringLiteral("Программирование")},
                                            {3, 0, QStringLiteral("Дизайн")},
                                            {1, 3, QStringLiteral("Верстка")},
                                            {2, 22, QStringLiteral("Парсинг данных")},
                                            {4, 42, QStringLiteral("Копирайтинг")}}) {
        subscribe.bindValue(QStringLiteral(":cat"), cat);
        subscribe.bindValue(QStringLiteral(":subcat"), subcat);
        subscribe.bindValue(QStringLiteral(":name"), name);
        store::exec(subscribe);
    }
    QSqlQuery count = store::exec(connection.database(), QStringLiteral("SELECT count(*) FROM projects"));
    out << "market window over " << (count.next() ? count.value(0).toLongLong() : 0) << " projects"
        << Qt::endl;
}

/// The window "Рынок" on the archive at `path`, with the subscriptions above: the time from
/// asking to the charts drawn, when it opens (30 days) and when the user picks each period.
void benchMarket(const QString& path)
{
    subscribeForMarket(path);
    const auto median = [](std::vector<double> times) {
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    };
    // Until the figures asked for by `ask` are in view.
    const auto drawn = [](ui::MarketWindow& window, const auto& ask) {
        QEventLoop loop;
        bool shown = false; // a counted period is drawn at once, before the loop would start
        QObject::connect(&window, &ui::MarketWindow::figuresShown, &loop, [&] {
            shown = true;
            loop.quit();
        });
        ask();
        if (!shown)
            loop.exec();
        QApplication::processEvents();
    };
    std::vector<double> opens;
    for (int i = 0; i < 5; ++i) {
        ui::MarketWindow window(path, [] { return QDateTime::currentDateTime(); });
        opens.push_back(milliseconds([&] { drawn(window, [&] { window.open(); }); }));
    }
    print(QStringLiteral("market: open (30 days counted), charts drawn"), median(opens));
    // As a user picks the periods one after the other, just after opening: each waits for its
    // count (done behind the one in view) if that hasn't ended yet.
    ui::MarketWindow window(path, [] { return QDateTime::currentDateTime(); });
    drawn(window, [&] { window.open(); });
    const std::vector<std::pair<store::MarketPeriod, QString>> periods = {
        {store::MarketPeriod::Week, QStringLiteral("7 days")},
        {store::MarketPeriod::Quarter, QStringLiteral("90 days")},
        {store::MarketPeriod::All, QStringLiteral("all")},
        {store::MarketPeriod::Month, QStringLiteral("30 days")}};
    for (const auto& [period, name] : periods)
        print(QStringLiteral("market: pick %1 just after opening").arg(name),
              milliseconds([&] { drawn(window, [&] { window.setPeriod(period); }); }));
    for (const auto& [period, name] : periods) {
        std::vector<double> redraws;
        for (int i = 0; i < 5; ++i) {
            const auto other =
                period == store::MarketPeriod::Week ? store::MarketPeriod::All : store::MarketPeriod::Week;
            if (window.period() != other) // choosing the period in view draws nothing
                drawn(window, [&] { window.setPeriod(other); });
            redraws.push_back(milliseconds([&] { drawn(window, [&] { window.setPeriod(period); }); }));
        }
        print(QStringLiteral("market: redraw for %1 (counted)").arg(name), median(redraws));
    }
    // What one count costs the loader's thread, without the charts.
    store::Connection connection;
    connection.openFile(path);
    for (const auto& [period, name] : periods)
        print(QStringLiteral("market: count %1 alone").arg(name), milliseconds([&] {
                  store::readMarketFigures(connection.database(), period, QDateTime::currentDateTime());
              }));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption projectsOption(QStringLiteral("projects"), QStringLiteral("projects stored"),
                                            QStringLiteral("N"), QStringLiteral("100000"));
    parser.addOption(projectsOption);
    const QCommandLineOption filledOption(QStringLiteral("filled"),
                                          QStringLiteral("keep the filled file here, or start from it"),
                                          QStringLiteral("FILE"));
    parser.addOption(filledOption);
    parser.addPositionalArgument(QStringLiteral("N"), QStringLiteral("projects stored, as --projects"));
    parser.addHelpOption();
    parser.process(app);
    const QString count = parser.positionalArguments().isEmpty() ? parser.value(projectsOption)
                                                                 : parser.positionalArguments()[0];
    const int projects = count.toInt();
    if (projects <= 0)
        parser.showHelp(2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.mdb"));
    QFile script(QStringLiteral(KESTROVA_DB_SQL));
    if (!dir.isValid() || !script.open(QIODevice::ReadOnly))
        return 1;
    const QString filled = parser.value(filledOption);
    const bool reused = !filled.isEmpty() && QFile::exists(filled);
    if (reused) {
        if (!QFile::copy(filled, path))
            return 1;
        out << "filled file taken from " << filled << " (--projects is what it was filled with)" << Qt::endl;
    } else {
        store::createDatabase(path, QString::fromUtf8(script.readAll()));
        print(QStringLiteral("fill %1 projects, search index kept in step").arg(projects),
              milliseconds([&] { fill(path, projects); }));
    }

    if (!reused) {
        // As the first start of this version finds a file of the previous one: without the titles'
        // sort keys and the search index.
        store::Connection connection;
        connection.openFile(path);
        const QSqlDatabase db = connection.database();
        for (const QString& statement :
             {store::sql::kDropSearchInsertTrigger, store::sql::kDropSearchDeleteTrigger,
              store::sql::kDropSearchUpdateTrigger, store::sql::kDropSearchIndex,
              store::sql::kDropSearchText})
            store::exec(db, statement);
        print(QStringLiteral("upgrade of an older file (sort keys, search index)"),
              milliseconds([&] { store::upgradeSchema(db); }));
    }
    if (!reused && !filled.isEmpty() && !QFile::copy(path, filled))
        out << "could not keep the filled file as " << filled << Qt::endl;
    out << "database file: " << QString::number(QFileInfo(path).size() / 1048576.0, 'f', 1) << " MiB"
        << Qt::endl;
    printSearchShare(out, path);

    {
        store::Connection connection;
        connection.openFile(path);
        ui::ProjectListModel recent(store::ProjectSpan::Recent);
        ui::ProjectListModel archive(store::ProjectSpan::Archive);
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
        print(QStringLiteral("sort the archive by title, descending"),
              milliseconds([&] { archive.sort(ui::ProjectListModel::TitleColumn, Qt::DescendingOrder); }));
        print(QStringLiteral("sort the archive by budget"),
              milliseconds([&] { archive.sort(ui::ProjectListModel::BudgetColumn, Qt::AscendingOrder); }));
        print(QStringLiteral("sort the archive by budget, descending"),
              milliseconds([&] { archive.sort(ui::ProjectListModel::BudgetColumn, Qt::DescendingOrder); }));
        print(QStringLiteral("sort the archive by date"),
              milliseconds([&] { archive.sort(ui::ProjectListModel::DateColumn, Qt::DescendingOrder); }));
    }

    const QDir current = QDir::current();
    QDir::setCurrent(dir.path());
    print(QStringLiteral("compaction alone (the whole file copied)"),
          milliseconds([] { store::compactDatabase(QStringLiteral("db.mdb")); }));
    out << "database file after compaction: " << QString::number(QFileInfo(path).size() / 1048576.0, 'f', 1)
        << " MiB" << Qt::endl;

    app::StartupOptions options;
    options.programDir = dir.path();
    options.trayAvailable = [] {
        return true;
    };
    std::unique_ptr<ui::MainWindow> window;
    // Nothing to reclaim: compaction is skipped, so the start doesn't grow with the archive.
    double quickest = 0;
    for (int start = 0; start < 5; ++start) {
        const double ms = milliseconds(
            [&] { window = std::make_unique<ui::MainWindow>(app::Startup::run(options), options); });
        quickest = start == 0 ? ms : std::min(quickest, ms);
        window.reset();
    }
    print(QStringLiteral("start-up of the main window, nothing to reclaim"), quickest);

    {
        store::Connection connection;
        connection.openFile(path);
        // The first sixth: whole pages fall free, as compaction counts them.
        QSqlQuery remove =
            store::prepare(connection.database(), QStringLiteral("DELETE FROM projects WHERE id <= :last"));
        remove.bindValue(QStringLiteral(":last"), projects / 6);
        store::exec(remove);
    }
    const double beforeStart = residentMiB();
    const double startMs =
        milliseconds([&] { window = std::make_unique<ui::MainWindow>(app::Startup::run(options), options); });
    print(QStringLiteral("start-up, a sixth of the projects removed (compacted)"), startMs,
          residentMiB() - beforeStart);
    print(QStringLiteral("first show"), milliseconds([&] {
              window->show();
              QApplication::processEvents();
          }));

    ui::GridView* view = window->browser()->recentGrid()->view();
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

    // Typing into the search field, a key at a time; each keystroke narrows both lists and
    // repaints them.
    QLineEdit* search = window->browser()->searchEdit();
    for (const QString& typed : {QStringLiteral("сайт php"), QStringLiteral("ёмкий магазин"),
                                 QStringLiteral("интернет-магазин"), QStringLiteral("карон")}) {
        search->clear();
        QApplication::processEvents();
        QList<double> keystrokes;
        for (const QChar c : typed)
            keystrokes << milliseconds([&] {
                search->insert(QString(c));
                QApplication::processEvents();
            });
        const auto slowest = std::max_element(keystrokes.cbegin(), keystrokes.cend());
        const double worst = *slowest;
        const QString upTo = typed.left(slowest - keystrokes.cbegin() + 1);
        double sum = 0;
        for (const double ms : keystrokes)
            sum += ms;
        print(QStringLiteral("search \"%1\" (%2 + %3 found), per key")
                  .arg(typed)
                  .arg(window->browser()->recentList()->rowCount())
                  .arg(window->browser()->archiveList()->rowCount()),
              sum / keystrokes.size());
        print(QStringLiteral("  its slowest key (\"%1\")").arg(upTo), worst);
    }
    print(QStringLiteral("search cleared"), milliseconds([&] {
              search->clear();
              QApplication::processEvents();
          }));

    view->setCurrentRow(view->model()->rowCount() / 2);
    const double beforeRefresh = residentMiB();
    const double refreshMs = milliseconds([&] {
        emit window->updateRunner()->runFinished(harvest::RunSummary());
        window->autoUpdate()->tick();
    });
    print(QStringLiteral("refresh both lists after a run"), refreshMs, residentMiB() - beforeRefresh);
    out << "resident memory with the window open: " << QString::number(residentMiB(), 'f', 1) << " MiB"
        << Qt::endl;

    window.reset();
    QDir::setCurrent(current.path());
    benchMarket(path);
    return 0;
}
