// update_run [--feeds N] [--items M] [--gzip]: times whole update runs. N subscriptions of M items
// each are served over HTTPS from 127.0.0.1 by a server on its own thread (feeds made on request,
// about 2.7 KB per item: Russian titles with budget markers, descriptions of 300 to 2000
// characters, categories; compressed with --gzip). A cold run stores every item anew, a warm run
// finds each known, and a steady run finds every feed unchanged: the server answers 304 to the
// validators that the warm run's answers carried. Prints wall time, the bytes of the answers
// (heads and bodies, as the server wrote them, without TLS framing), CPU time per item (the whole
// process, and without the server's thread), the bytes the process wrote (the database, its log and
// any temporary file) and the peak memory of the process. The cold run is
// made twice: on a file without the search index (and its triggers) too, to show what the index
// costs a run.

#include "harvest/SharedState.h"
#include "harvest/UpdateRunner.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Script.h"
#include "store/Sql.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestFeeds.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUrlQuery>

#include <atomic>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

/// Pieces that feeds are made of, made once.
struct FeedPieces
{
    QList<QByteArray> slugs; ///< the address's last part, as the exchange writes it
    QList<QByteArray> titles;
    QList<QByteArray> descriptions;
    QList<QByteArray> categories;
};

FeedPieces makePieces()
{
    const QList<QByteArray> subjects = {"Сайт под ключ для автосервиса",
                                        "Интернет-магазин детской одежды на WooCommerce",
                                        "Парсер цен конкурентов на Python",
                                        "Логотип и фирменный стиль для кофейни",
                                        "Доработка модуля 1С: обмен с сайтом",
                                        "Телеграм-бот для записи клиентов",
                                        "Верстка лендинга по макету Figma",
                                        "Мобильное приложение для доставки еды",
                                        "Настройка сервера и резервного копирования",
                                        "Баннеры для рекламной кампании"};
    const QList<QByteArray> slugs = {"sayt-pod-klyuch-dlya-avtoservisa.html",
                                     "internet-magazin-detskoy-odezhdy-na-woocommerce.html",
                                     "parser-tsen-konkurentov-na-python.html",
                                     "logotip-i-firmennyy-stil-dlya-kofeyni.html",
                                     "dorabotka-modulya-1s-obmen-s-saytom.html",
                                     "telegram-bot-dlya-zapisi-klientov.html",
                                     "verstka-lendinga-po-maketu-figma.html",
                                     "mobilnoe-prilozhenie-dlya-dostavki-edy.html",
                                     "nastroyka-servera-i-rezervnogo-kopirovaniya.html",
                                     "bannery-dlya-reklamnoy-kampanii.html"};
    const QList<QByteArray> budgets = {
        " (Бюджет: 15 000 руб.)", " (Бюджет: 300 $)", " (Бюджет: 150 Euro)", " (Бюджет: 2500 руб.)", "",
        " (Бюджет: 40 FM)"};
    const QList<QByteArray> categories = {
        "Разработка сайтов / Веб-программирование<br/>Программирование",
        "Разработка сайтов / Интернет-магазины",
        "Программирование / Парсинг данных",
        "Дизайн / Логотипы<br/>Дизайн / Фирменный стиль",
        "Программирование / 1С-программирование",
        "Программирование / Прикладное программирование<br/>Разработка сайтов"};
    const QList<QByteArray> sentences = {
        "Нужно сделать проект аккуратно и в срок, с понятной структурой кода и документацией.",
        "Макеты, тексты и доступы к хостингу предоставим после обсуждения деталей.",
        "Оплата поэтапно: аванс, промежуточная сдача и окончательный расчёт после приёмки.",
        "Просьба в отклике указать сроки, стоимость и ссылки на похожие работы из портфолио.",
        "Важно: адаптивная вёрстка, быстрая загрузка страниц и \"чистый\" HTML без лишних скриптов."};
    // The exchange escapes markup in descriptions twice: line breaks arrive as "&amp;lt;br /&amp;gt;".
    const QByteArray lineBreak = "&amp;lt;br /&amp;gt;";

    FeedPieces pieces;
    for (int i = 0; i < 64; ++i) {
        pieces.slugs << slugs[i % slugs.size()];
        pieces.titles << subjects[i % subjects.size()] + " №" + QByteArray::number(i) +
                             budgets[i % budgets.size()];
        const int characters = 300 + (1700 * ((i * 37) % 64)) / 63; // 300..2000 characters, evenly spread
        QString description;
        for (int s = i; description.size() < characters; ++s)
            description += QString::fromUtf8(sentences[s % sentences.size()]) + u"\n"_s;
        description.truncate(characters);
        pieces.descriptions << description.toUtf8().replace("\"", "&quot;").replace("\n", lineBreak);
        pieces.categories << categories[i % categories.size()];
    }
    return pieces;
}

QByteArray makeFeed(const FeedPieces& pieces, int subcat, int items)
{
    QByteArray feed;
    feed.reserve(items * 2800 + 256);
    feed += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n"
            "<title>Проекты биржи</title>\n<link>https://freelance.example/</link>\n";
    for (int i = 0; i < items; ++i) {
        const int piece = (subcat * 7 + i) % pieces.titles.size();
        const QByteArray address = "https://freelance.example/projects/" +
                                   QByteArray::number(subcat * 100000 + i) + '/' + pieces.slugs[piece];
        feed += "<item>\n<title>" + pieces.titles[piece] + "</title>\n<link>" + address +
                "</link>\n<description>" + pieces.descriptions[piece] + "</description>\n<guid>" + address +
                "</guid>\n<category>" + pieces.categories[piece] +
                "</category>\n<pubDate>Mon, 14 Jul 2025 09:" + QByteArray::number(10 + i % 50) +
                ":00 GMT</pubDate>\n</item>\n";
    }
    feed += "</channel>\n</rss>\n";
    return feed;
}

/// The bytes of an answer as the test server writes it: status line, headers, body.
qint64 answerBytes(const test::TestResponse& response)
{
    qint64 bytes = QByteArray("HTTP/1.1 200 OK\r\nContent-Length: \r\n\r\n").size() +
                   QByteArray::number(response.body.size()).size() + response.body.size();
    for (const auto& [name, value] : response.headers)
        bytes += name.size() + value.size() + 4;
    return bytes;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds(clockid_t clock)
{
    timespec time{};
    clock_gettime(clock, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

/// What the process has handed to write(2) and its kind so far (the database file, its log).
qint64 writtenBytes()
{
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

/// The exchange's feeds, served over HTTPS from 127.0.0.1 on a thread of their own.
class FeedServer
{
public:
    FeedServer(const FeedPieces& pieces, int items, bool compressed)
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_anchor,
            [&] {
                pthread_getcpuclockid(pthread_self(), &m_clock);
                m_server = new test::HttpsTestServer(test::HttpsTestServer::Mode::Https);
                m_server->setHandler([this, &pieces, items, compressed](const test::TestRequest& request) {
                    return answer(pieces, items, compressed, request);
                });
                if (!m_server->listen())
                    qFatal("no port for the server");
            },
            Qt::BlockingQueuedConnection);
    }
    ~FeedServer()
    {
        QMetaObject::invokeMethod(
            &m_anchor, [&] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QString host() const { return m_server->host(); }
    double cpuSeconds() const { return threadCpuSeconds(m_clock); }

    /// Validators are given from the warm run on; the server counts what it writes.
    std::atomic_bool giveValidators = false;
    std::atomic<qint64> bytesSent = 0;

private:
    test::TestResponse answer(const FeedPieces& pieces, int items, bool compressed,
                              const test::TestRequest& request)
    {
        const QUrlQuery query(request.target.section(u'?', 1));
        const int subcat = query.queryItemValue(u"subcategory"_s).toInt();
        const QByteArray etag = '"' + QByteArray::number(subcat) + '-' + QByteArray::number(items) + '"';
        test::TestResponse response;
        if (giveValidators && request.header("If-None-Match") == etag) {
            response = test::TestResponse::withStatus(304);
        } else {
            const QByteArray feed = makeFeed(pieces, subcat, items);
            response = test::TestResponse::ok(compressed ? test::gzip(feed) : feed);
            if (compressed)
                response.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
        }
        if (giveValidators)
            response.headers.append({QByteArray("ETag"), etag});
        bytesSent += answerBytes(response);
        return response;
    }

    QThread m_thread;
    QObject m_anchor;
    test::HttpsTestServer* m_server = nullptr;
    clockid_t m_clock{};
};

/// The shipped database in `dir` with `subscriptions` subscriptions from subsection `firstSubcat` on.
QString makeDatabase(const QTemporaryDir& dir, const QString& schema, const QString& name, int subscriptions,
                     int firstSubcat)
{
    const QString path = dir.filePath(name);
    store::createDatabase(path, schema);
    store::Connection connection;
    connection.openFile(path);
    store::exec(connection.database(), store::sql::kBeginWrite);
    QSqlQuery insert = store::prepare(connection.database(), store::sql::kInsertSubscription);
    for (int i = firstSubcat; i < firstSubcat + subscriptions; ++i) {
        insert.bindValue(u":cat"_s, 1 + i % 5);
        insert.bindValue(u":subcat"_s, i);
        insert.bindValue(u":name"_s, u"Подписка %1"_s.arg(i));
        store::exec(insert);
    }
    store::exec(connection.database(), store::sql::kCommit);
    return path;
}

/// Removes the search index and its triggers from the database at `path`. A view that takes
/// and drops what the run would index stands in for the index.
void dropSearchIndex(const QString& path)
{
    store::Connection connection;
    connection.openFile(path);
    for (const QString& statement :
         {store::sql::kDropSearchInsertTrigger, store::sql::kDropSearchDeleteTrigger,
          store::sql::kDropSearchUpdateTrigger, store::sql::kDropSearchIndex,
          u"CREATE VIEW projects_search (rowid, title, description) AS SELECT 0, '', '' WHERE 0"_s,
          u"CREATE TRIGGER projects_search_none INSTEAD OF INSERT ON projects_search BEGIN SELECT 0; END"_s})
        store::exec(connection.database(), statement);
}

/// The settings file in `dir`: the exchange at `host`, with the test CA trusted.
QString writeSettings(const QTemporaryDir& dir, const QString& host)
{
    const QString iniFileName = dir.filePath(u"Kestrova.ini"_s);
    settings::IniFile ini(iniFileName);
    settings::write(ini, settings::keys::kExchangeHost, host);
    settings::write(ini, settings::keys::kCaFile, QStringLiteral(KESTROVA_TEST_DATA "/tls/ca.pem"));
    return iniFileName;
}

QString readSchema()
{
    QFile script(QStringLiteral(KESTROVA_DB_SQL));
    if (!script.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", KESTROVA_DB_SQL);
    return QString::fromUtf8(script.readAll());
}

/// A filter that takes every item, and a version check that is not due (it is not timed).
void takeEverything(harvest::SharedState& state)
{
    settings::SavedFilter everything;
    everything.acceptWithoutBudget = true;
    everything.budgetBegin = 0;
    everything.budgetEnd = 0;
    everything.keywords.clear();
    state.setSavedFilter(everything);
    settings::VersionNotice notice;
    notice.lastCheck = QDate::currentDate();
    state.setVersionNotice(notice);
}

/// What one run took.
struct RunFigures
{
    harvest::RunSummary summary;
    double seconds = 0;
    double cpu = 0;       ///< the process's
    double serverCpu = 0; ///< the server thread's share of it
    qint64 written = 0;   ///< bytes written by the process: the database and its log
};

RunFigures timeRun(harvest::UpdateRunner& runner, const FeedServer& server, const harvest::RunConfig& config)
{
    RunFigures figures;
    QEventLoop loop;
    const QMetaObject::Connection finished = QObject::connect(&runner, &harvest::UpdateRunner::runFinished,
                                                              &loop, [&](const harvest::RunSummary& summary) {
                                                                  figures.summary = summary;
                                                                  loop.quit();
                                                              });
    const double cpuBefore = processCpuSeconds();
    const double serverBefore = server.cpuSeconds();
    const qint64 writtenBefore = writtenBytes();
    QElapsedTimer wall;
    wall.start();
    runner.start(config);
    loop.exec();
    figures.seconds = double(wall.nsecsElapsed()) / 1e9;
    figures.cpu = processCpuSeconds() - cpuBefore;
    figures.serverCpu = server.cpuSeconds() - serverBefore;
    figures.written = writtenBytes() - writtenBefore;
    QObject::disconnect(finished);
    return figures;
}

void printRun(QTextStream& out, const QString& name, const RunFigures& run, qint64 runItems, qint64 bytes)
{
    out << u"%1: wall %2 s, %9 MB received, CPU %3 ms/item (without the server's thread %4 ms/item); "
           "feeds read %5, failed %6, new %7, updated %8; %10 MB written"_s.arg(name)
               .arg(run.seconds, 0, 'f', 3)
               .arg(run.cpu * 1000.0 / double(runItems), 0, 'f', 4)
               .arg((run.cpu - run.serverCpu) * 1000.0 / double(runItems), 0, 'f', 4)
               .arg(run.summary.feedsRead)
               .arg(run.summary.feedsFailed)
               .arg(run.summary.inserted)
               .arg(run.summary.updated)
               .arg(double(bytes) / 1e6, 0, 'f', 3)
               .arg(double(run.written) / 1e6, 0, 'f', 1)
        << Qt::endl;
}

struct Options
{
    int feeds = 0;
    int items = 0;
    bool gzip = false;
};

Options parseOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    const QCommandLineOption feedsOption(u"feeds"_s, u"subscriptions"_s, u"N"_s, u"200"_s);
    const QCommandLineOption itemsOption(u"items"_s, u"items per feed"_s, u"M"_s, u"50"_s);
    const QCommandLineOption gzipOption(u"gzip"_s, u"compress the feeds"_s);
    parser.addOptions({feedsOption, itemsOption, gzipOption});
    parser.addHelpOption();
    parser.process(app);
    const Options options{parser.value(feedsOption).toInt(), parser.value(itemsOption).toInt(),
                          parser.isSet(gzipOption)};
    if (options.feeds <= 0 || options.items <= 0)
        parser.showHelp(2);
    return options;
}

void printHeader(QTextStream& out, const FeedPieces& pieces, int feeds, int items)
{
    const qint64 total = qint64(feeds) * items;
    const qint64 feedBytes = qint64(feeds) * makeFeed(pieces, 1, items).size();
    out << u"update_run: %1 feeds × %2 items = %3 items, %4 MB of feeds (%5 KB per item)"_s.arg(feeds)
               .arg(items)
               .arg(total)
               .arg(double(feedBytes) / 1e6, 0, 'f', 1)
               .arg(double(feedBytes) / double(total) / 1000.0, 0, 'f', 2)
        << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const Options options = parseOptions(app);
    const int feeds = options.feeds;
    const int items = options.items;
    const FeedPieces pieces = makePieces();
    FeedServer server(pieces, items, options.gzip);

    // The program folder: the shipped database with N subscriptions, and the settings file. A
    // second database with one subscription takes the process's first run.
    QTemporaryDir dir;
    const QString schema = readSchema();
    const QString database = makeDatabase(dir, schema, u"db.mdb"_s, feeds, 1);
    const QString firstDatabase = makeDatabase(dir, schema, u"first.mdb"_s, 1, feeds + 1);
    const QString bareDatabase = makeDatabase(dir, schema, u"bare.mdb"_s, feeds, 1);
    dropSearchIndex(bareDatabase);
    const QString iniFileName = writeSettings(dir, server.host());
    harvest::SharedState state;
    takeEverything(state);
    harvest::UpdateRunner runner(&state);

    const qint64 total = qint64(feeds) * items;
    printHeader(out, pieces, feeds, items);

    // The process's first run loads the system's trusted certificates once (~0.1 s; only because
    // the benchmark adds its test CA) and makes the first TLS connection; then cold and warm.
    const QString bareCold = u"cold, no search index"_s;
    const QList<std::pair<QString, QString>> runs = {{u"first run of the process, 1 feed"_s, firstDatabase},
                                                     {bareCold, bareDatabase},
                                                     {u"cold"_s, database},
                                                     {u"warm"_s, database},
                                                     {u"steady, every feed unchanged (304)"_s, database}};
    int status = 0;
    double warmSeconds = 0;
    double bareSeconds = 0;
    double bareCpu = 0;
    qint64 warmBytes = 0;
    for (const auto& [name, runDatabase] : runs) {
        server.giveValidators = name != u"cold"_s && runDatabase == database;
        server.bytesSent = 0;
        const RunFigures run = timeRun(runner, server, {runDatabase, iniFileName});
        const qint64 bytes = server.bytesSent;
        printRun(out, name, run, runDatabase == firstDatabase ? items : total, bytes);
        if (name == bareCold) {
            bareSeconds = run.seconds;
            bareCpu = run.cpu;
        } else if (name == u"cold"_s) {
            out << u"  against the cold run without the search index: %1× its wall time, %2× its CPU"_s
                       .arg(run.seconds / bareSeconds, 0, 'f', 2)
                       .arg(run.cpu / bareCpu, 0, 'f', 2)
                << Qt::endl;
        } else if (name == u"warm"_s) {
            warmSeconds = run.seconds;
            warmBytes = bytes;
        } else if (runDatabase == database && warmBytes > 0) {
            out << u"  against the warm run: %1% of its bytes, %2% of its wall time"_s
                       .arg(100.0 * double(bytes) / double(warmBytes), 0, 'f', 2)
                       .arg(100.0 * run.seconds / warmSeconds, 0, 'f', 1)
                << Qt::endl;
        }
        if (!run.summary.error.isEmpty() || run.summary.feedsFailed > 0) {
            out << u"  the run failed: %1"_s.arg(run.summary.error) << Qt::endl;
            status = 1;
        }
    }
    out << u"peak memory: %1 MB"_s.arg(peakMegabytes(), 0, 'f', 1) << Qt::endl;
    return status;
}
