// The Debian package as a user finds it installed: kestrova-update from the package's tree
// (scripts/check-package extracts it and names it in KESTROVA_PACKAGE_ROOT), started with a
// HOME of its own and no XDG variables, against a real HTTPS server on 127.0.0.1. Its data goes
// to the user's XDG folders, made at the first start from the shipped database; nothing is
// written beside the installed files. Skipped without KESTROVA_PACKAGE_ROOT.

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "tests/support/HttpsTestServer.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;
using namespace Qt::StringLiterals;
using test::HttpsTestServer;
using test::TestResponse;

namespace {

const QString kFeed = u"/rss/all.xml?subcategory=1&category=1"_s;

QByteArray feed()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><item><title>Сайт-визитка (Бюджет: 5000 "
           "руб.)</title><link>https://freelance.example/p/1</link><description>Нужен сайт</description>"
           "<guid>p1</guid><category>Программирование</category><pubDate>Wed, 11 Dec 2019 16:40:00 "
           "GMT</pubDate></item></channel></rss>";
}

/// Every file and folder under `root`, relative to it, with its size and time of change.
QStringList tree(const QString& root, bool withTimes)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString entry = QDir(root).relativeFilePath(info.filePath());
        if (withTimes)
            entry += u" %1 %2"_s.arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
        entries << entry;
    }
    entries.sort();
    return entries;
}

struct Finished
{
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

private:
    HttpsTestServer m_server{HttpsTestServer::Mode::Https};
    QString m_root;

    Finished runInstalled(const QString& home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"XDG_DATA_HOME"_s);
        environment.remove(u"XDG_CONFIG_HOME"_s);
        environment.insert(u"HOME"_s, home);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home);
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(m_root + u"/usr/bin/kestrova-update"_s, {});
        // The server answers from this thread's loop: wait by spinning it.
        if (!finished.wait(30000))
            qFatal("the installed kestrova-update did not end");
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private slots:
    void initTestCase()
    {
        m_root = qEnvironmentVariable("KESTROVA_PACKAGE_ROOT");
        if (m_root.isEmpty())
            QSKIP("KESTROVA_PACKAGE_ROOT names no extracted package (scripts/check-package sets it)");
        QVERIFY2(QFileInfo(m_root + u"/usr/bin/kestrova-update"_s).isExecutable(), qPrintable(m_root));
        QVERIFY(m_server.listen());
    }

    void updateRunKeepsItsDataInTheUsersFolders()
    {
        const QStringList installed = tree(m_root, true);
        QTemporaryDir home;
        const QString dataFolder = home.filePath(u".local/share/kestrova"_s);
        const QString configFolder = home.filePath(u".config/kestrova"_s);
        // The settings a user would have set by hand before the first run.
        QVERIFY(QDir().mkpath(configFolder));
        {
            settings::IniFile ini(configFolder + u"/Kestrova.ini"_s);
            settings::write(ini, settings::keys::kExchangeHost, m_server.host());
            settings::write(ini, settings::keys::kCaFile, HttpsTestServer::caFile());
            settings::write(ini, settings::keys::kTimeout, 5);
            // Today's version check is done: no request goes to the version server.
            settings::write(ini, settings::keys::kLastVersionCheck, QDate::currentDate());
        }
        m_server.setResponse(kFeed, TestResponse::ok(feed()));

        // The first start: the database is copied from the shipped one; nothing is subscribed yet.
        const Finished first = runInstalled(home.path());
        QVERIFY2(first.exitCode == 0, qPrintable(first.err + first.out));
        QVERIFY(QFileInfo(dataFolder + u"/db.mdb"_s).isFile());
        QCOMPARE(m_server.requests().size(), 0);

        {
            store::Connection connection;
            connection.openFile(dataFolder + u"/db.mdb"_s);
            QSqlQuery insert = store::prepare(connection.database(), store::sql::kInsertSubscription);
            insert.bindValue(u":cat"_s, 1);
            insert.bindValue(u":subcat"_s, 1);
            insert.bindValue(u":name"_s, u"Веб-программирование"_s);
            store::exec(insert);
        }
        const Finished second = runInstalled(home.path());
        QVERIFY2(second.exitCode == 0, qPrintable(second.err + second.out));
        QVERIFY2(second.out.contains(u"новых 1"_s), qPrintable(second.out));
        QCOMPARE(m_server.hits(kFeed), 1);
        {
            store::Connection connection;
            connection.openFile(dataFolder + u"/db.mdb"_s);
            QSqlQuery stored = store::exec(connection.database(), u"SELECT guid FROM projects"_s);
            QVERIFY(stored.next());
            QCOMPARE(stored.value(0).toString(), u"p1"_s);
        }
        const settings::IniFile ini(configFolder + u"/Kestrova.ini"_s);
        QCOMPARE(settings::read(ini, settings::keys::kExchangeHost), m_server.host());
        QCOMPARE(settings::read(ini, settings::keys::kLastVersionCheck), QDate::currentDate());

        // Only the user's two folders got anything; the installed tree is as it was.
        for (const QString& entry : tree(home.path(), false))
            QVERIFY2(entry == u".config"_s || entry == u".local"_s || entry == u".local/share"_s ||
                         entry.startsWith(u".config/kestrova"_s) ||
                         entry.startsWith(u".local/share/kestrova"_s),
                     qPrintable(entry));
        QCOMPARE(tree(m_root, true), installed);
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
