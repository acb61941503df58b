#include "store/Connection.h"
#include "store/FeedHealth.h"
#include "store/ProjectDetails.h"
#include "store/ProjectLists.h"
#include "store/ProjectSearch.h"
#include "store/ProjectStore.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Script.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "store/Subscriptions.h"
#include "store/TitleSortKey.h"
#include "store/UnreadProjects.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>

#include <memory>
#include <sqlite3.h>

using namespace kestrova;
using namespace Qt::StringLiterals;
using kestrova::test::queryPlan;

namespace {

const QString kDateFormat = store::sql::kDateTimeFormat;

int count(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query = store::exec(db, sql);
    return query.next() ? query.value(0).toInt() : -1;
}

qint64 insertProject(const QSqlDatabase& db, const QString& guid, const QDateTime& created, int budget = 0,
                     const QString& cy = {}, const QString& title = {}, const QString& description = {})
{
    QSqlQuery insert = store::prepare(db, store::sql::kInsertProject);
    insert.bindValue(u":title"_s, title.isNull() ? QString(u"Проект "_s + guid) : title);
    insert.bindValue(u":link"_s, QString(u"https://freelance.example/projects/"_s + guid));
    insert.bindValue(u":description"_s, description.isNull() ? u"Описание"_s : description);
    insert.bindValue(u":guid"_s, guid);
    insert.bindValue(u":DateCreate"_s, created.toString(kDateFormat));
    insert.bindValue(u":Budget"_s, budget);
    insert.bindValue(u":Cy"_s, cy);
    store::exec(insert);
    return insert.lastInsertId().toLongLong();
}

/// The guids of the recent list in `order`.
QStringList recentGuids(const QSqlDatabase& db, store::ProjectOrder order, bool ascending = true)
{
    const QString boundary = store::spanBoundary(QDateTime::currentDateTime());
    QStringList guids;
    for (const store::ProjectRow& row : store::readProjectRows(
             db, store::readProjectIds(db, store::ProjectSpan::Recent, boundary, order, ascending)))
        guids << row.guid;
    return guids;
}

/// The guids of the projects that a search for `typed` finds, by key.
QStringList foundGuids(const QSqlDatabase& db, const QString& typed)
{
    const QString expression = store::searchExpression(typed);
    QStringList guids;
    if (expression.isEmpty())
        return guids;
    for (const qint64 id : store::findProjects(db, expression)) {
        QSqlQuery guid = store::prepare(db, u"SELECT guid FROM projects WHERE id = :id"_s);
        guid.bindValue(u":id"_s, id);
        store::exec(guid);
        guids << (guid.next() ? guid.value(0).toString() : QString());
    }
    return guids;
}

/// The search index agrees with the projects it indexes (FTS5's own check against its content).
void verifySearchIndex(const QSqlDatabase& db)
{
    store::exec(db, u"INSERT INTO projects_search (projects_search, rank) VALUES ('integrity-check', 1)"_s);
}

/// What the schema of `db` is made of, by name: columns of tables, the columns of indexes, the
/// text of views and triggers (blanks squeezed).
QStringList schemaOf(const QSqlDatabase& db)
{
    QStringList parts;
    QSqlQuery objects = store::exec(
        db, u"SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' "
            "ESCAPE '\\' ORDER BY name"_s);
    while (objects.next()) {
        const QString type = objects.value(0).toString();
        const QString name = objects.value(1).toString();
        QString part = type + u' ' + name + u':';
        if (type == u"table"_s && !objects.value(3).toString().contains(u"VIRTUAL"_s)) {
            QSqlQuery columns = store::exec(db, u"SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                                "pragma_table_info('%1')"_s.arg(name));
            while (columns.next())
                part += u" %1 %2 %3 %4 %5;"_s.arg(columns.value(0).toString(), columns.value(1).toString(),
                                                  columns.value(2).toString(), columns.value(3).toString(),
                                                  columns.value(4).toString());
        } else if (type == u"index"_s) {
            QSqlQuery columns =
                store::exec(db, u"SELECT name, desc FROM pragma_index_xinfo('%1') WHERE key"_s.arg(name));
            while (columns.next())
                part += u" %1 %2;"_s.arg(columns.value(0).toString(), columns.value(1).toString());
            part += u' ' + objects.value(3).toString().simplified(); // the expressions indexed
        } else {
            part += u' ' + objects.value(3).toString().simplified();
        }
        parts << part;
    }
    return parts;
}

/// Makes `db` a file of the previous version, holding two projects: without the titles' sort
/// keys, the unread marks, the user's marks, the description flag, the search index, the
/// descending budget order's index and the feeds' health.
void makePreviousVersion(const QSqlDatabase& db)
{
    for (const QString& statement :
         {store::sql::kDropSearchInsertTrigger, store::sql::kDropSearchDeleteTrigger,
          store::sql::kDropSearchUpdateTrigger, store::sql::kDropSearchIndex, store::sql::kDropSearchText,
          u"DROP INDEX projects_title_key"_s, u"DROP INDEX projects_unread"_s,
          u"DROP INDEX projects_budget_value_desc"_s, u"DROP INDEX projects_hidden"_s,
          u"DROP INDEX projects_favourite"_s, u"ALTER TABLE projects DROP COLUMN Favourite"_s,
          u"ALTER TABLE projects DROP COLUMN AnsweredAt"_s, u"ALTER TABLE projects DROP COLUMN Hidden"_s,
          u"ALTER TABLE projects DROP COLUMN TitleSortKey"_s, u"ALTER TABLE projects DROP COLUMN Unread"_s,
          u"ALTER TABLE projects DROP COLUMN DescriptionEdited"_s, u"DROP TABLE feed_health"_s})
        store::exec(db, statement);
    for (const auto& [guid, title] : {std::pair{u"b"_s, u"банан"_s}, {u"a"_s, u"Арбуз"_s}}) {
        QSqlQuery insert = store::prepare(
            db, u"INSERT INTO projects (title, link, description, guid, DateCreate, Budget, Cy) "
                "VALUES (:title, '', 'Старое описание', :guid, :date, 0, '')"_s);
        insert.bindValue(u":title"_s, title);
        insert.bindValue(u":guid"_s, guid);
        insert.bindValue(u":date"_s, QDateTime::currentDateTime().toString(kDateFormat));
        store::exec(insert);
    }
}

int categoryId(const QSqlDatabase& db, const QString& name)
{
    QSqlQuery query = store::prepare(db, u"SELECT id FROM category WHERE name = :name"_s);
    query.bindValue(u":name"_s, name);
    store::exec(query);
    return query.next() ? query.value(0).toInt() : -1;
}

QStringList column(QSqlQuery& query, const QString& name)
{
    QStringList values;
    while (query.next())
        values << query.value(name).toString();
    return values;
}

} // namespace

class TestStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    store::Connection m_connection;
    QSqlDatabase db() const { return m_connection.database(); }

    /// A list row, as the grids show it.
    store::ProjectRow row(qint64 id) const { return store::readProjectRows(db(), {id}).front(); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(m_dir.filePath(u"db.mdb"_s));
        m_connection.openFile(test::makeDatabase(m_dir.path()));
    }
    void cleanup() { m_connection.close(); }

    void openingAMissingFileFailsWithoutCreatingIt()
    {
        QTemporaryDir empty;
        store::Connection connection;
        QVERIFY_THROWS_EXCEPTION(store::StoreError,
                                 connection.open(store::sql::kConnectionDescription, empty.path()));
        QVERIFY(!connection.isOpen());
        QVERIFY(!QFile::exists(empty.filePath(u"db.mdb"_s)));
        QCOMPARE(QDir(empty.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    void openingAFileThatIsNoDatabaseFails()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"db.mdb"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        store::Connection connection;
        QVERIFY_THROWS_EXCEPTION(store::StoreError,
                                 connection.open(store::sql::kConnectionDescription, dir.path()));
    }

    void whatIsNoDatabaseFileIsRefusedUntouched_data()
    {
        QTest::addColumn<QString>("setup");   // what the path names
        QTest::addColumn<QString>("message"); // a part of the error; empty: it opens
        QTest::newRow("an empty file") << u"empty"_s << u"пуст"_s;
        QTest::newRow("a link to a device") << u"device"_s << u"не является обычным файлом"_s;
        QTest::newRow("a folder") << u"folder"_s << u"не является обычным файлом"_s;
        QTest::newRow("another kind of file") << u"garbage"_s << u"не является базой данных SQLite"_s;
        QTest::newRow("a path longer than SQLite takes")
            << u"long path"_s << u"Путь к файлу базы данных слишком длинный (больше 504 байт)"_s;
        QTest::newRow("the longest path SQLite takes") << u"longest path"_s << QString();
    }

    void whatIsNoDatabaseFileIsRefusedUntouched()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString folder = dir.path();
        if (setup.endsWith(u"path"_s)) {
            // Folders of 100 characters, then a name that makes the path as long as wanted.
            const qsizetype length = setup == u"long path"_s ? 505 : 504;
            while (folder.size() < length - 110) {
                folder += u'/' + QString(100, u'd');
                QVERIFY(QDir().mkpath(folder));
            }
            folder += u'/' + QString(length - folder.size() - 8, u'f');
            QVERIFY(QDir().mkpath(folder));
        }
        const QString path = folder + u"/db.mdb"_s;
        if (setup == u"empty"_s || setup == u"garbage"_s) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (setup == u"garbage"_s)
                file.write(QByteArray(4096, 'x'));
        } else if (setup == u"device"_s) {
            QVERIFY(QFile::link(u"/dev/null"_s, path));
        } else if (setup == u"folder"_s) {
            QVERIFY(QDir().mkpath(path));
        } else {
            // Made elsewhere: SQLite can't make it there.
            QVERIFY(QFile::copy(test::makeDatabase(dir.path()), path));
            QCOMPARE(QFile::encodeName(path).size(), setup == u"long path"_s ? 505 : 504);
        }
        const QStringList before =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        const QByteArray bytes = QFileInfo(path).isFile() ? [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }() : QByteArray();

        store::Connection connection;
        try {
            connection.openFile(path);
            QVERIFY2(message.isEmpty(), "opened");
            QVERIFY(connection.isOpen());
            return;
        } catch (const store::StoreError& error) {
            QVERIFY2(!message.isEmpty(), qPrintable(error.message()));
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
            QCOMPARE(error.kind(), FailureKind::NotADatabase);
        }
        QVERIFY(!connection.isOpen());
        // Nothing written: no lock file, no log, the file as it was.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
        QVERIFY(!QFile::exists(u"/dev/null.lock"_s));
        if (QFileInfo(path).isFile()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytes);
        }
    }

    void connectionReadsDataSourceAndWorksInWalMode()
    {
        QCOMPARE(store::connectionSetting(store::sql::kConnectionDescription, u"data source"_s), u"db.mdb"_s);
        QCOMPARE(store::connectionSetting(store::sql::kConnectionDescription, u"Mode"_s),
                 u"Share Deny None"_s);
        store::Connection second;
        second.open(store::sql::kConnectionDescription, m_dir.path());
        QCOMPARE(second.filePath(), QDir(m_dir.path()).absoluteFilePath(u"db.mdb"_s));
        QSqlQuery mode = store::exec(second.database(), u"PRAGMA journal_mode"_s);
        QVERIFY(mode.next());
        QCOMPARE(mode.value(0).toString(), u"wal"_s);
    }

    void tableNamesLeaveOutTheEnginesTables()
    {
        insertProject(db(), u"g1"_s, QDateTime::currentDateTime()); // fills sqlite_sequence
        // The search index counts, its shadow tables are the engine's.
        QCOMPARE(store::tableNames(db()), (QStringList{u"category"_s, u"feed_health"_s, u"project_cat"_s,
                                                       u"projects"_s, u"projects_search"_s, u"setCat"_s}));
    }

    void upgradeFromVersionOneOneCreatesInfoOnce()
    {
        QCOMPARE(store::upgradeSchema(db()), u"1.3"_s);
        QCOMPARE(count(db(), u"SELECT count(*) FROM info"_s), 1);
        QSqlQuery row = store::exec(db(), u"SELECT info_name, info_value FROM info"_s);
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), u"DB_Version"_s);
        QCOMPARE(row.value(1).toString(), u"1.3"_s);
        row.finish();

        QCOMPARE(store::upgradeSchema(db()), u"1.3"_s);
        QCOMPARE(count(db(), u"SELECT count(*) FROM info"_s), 1);
    }

    void upgradeLeavesOtherVersionsAlone_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("version");
        QTest::newRow("later version") << u"INSERT INTO info VALUES ('DB_Version', '2.0')"_s << u"2.0"_s;
        QTest::newRow("no DB_Version row") << u"INSERT INTO info VALUES ('Other', '1.1')"_s << QString();
        QTest::newRow("empty info") << QString() << QString();
    }

    void upgradeLeavesOtherVersionsAlone()
    {
        QFETCH(QString, rows);
        QFETCH(QString, version);
        store::exec(db(), store::sql::kCreateInfo);
        if (!rows.isEmpty())
            store::exec(db(), rows);
        const int before = count(db(), u"SELECT count(*) FROM info"_s);
        QCOMPARE(store::upgradeSchema(db()), version);
        QCOMPARE(count(db(), u"SELECT count(*) FROM info"_s), before);
    }

    void guidWidthIsRestoredOnEveryStartKeepingRows_data()
    {
        QTest::addColumn<QString>("guid");       // of the project the older file holds
        QTest::addColumn<QString>("storedGuid"); // after the upgrade
        QTest::addColumn<bool>("removedAfter");  // a later project was removed, its links left
        QTest::newRow("rows kept") << u"kept"_s << u"kept"_s << false;
        // An older version stored it; runs never store a longer key (they skip such items).
        QTest::newRow("a guid longer than the width is cut")
            << QString(300, u'г') << QString(255, u'г') << false;
        QTest::newRow("the key of a removed project is never given again") << u"kept"_s << u"kept"_s << true;
    }

    void guidWidthIsRestoredOnEveryStartKeepingRows()
    {
        QFETCH(QString, guid);
        QFETCH(QString, storedGuid);
        QFETCH(bool, removedAfter);
        // A projects table from before the width was kept: the start rebuilds it.
        store::exec(db(), u"DROP TABLE projects"_s);
        store::exec(db(),
                    u"CREATE TABLE projects (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, link TEXT, "
                    "description TEXT, guid TEXT, DateCreate TEXT, Budget INTEGER, Cy TEXT)"_s);
        const qint64 id =
            insertProject(db(), guid, QDateTime(QDate(2013, 12, 11), QTime(19, 40)), 1000, u"руб."_s);
        qint64 removed = id;
        if (removedAfter) {
            // Another tool removed the newest project and left its category link behind.
            removed = insertProject(db(), u"gone"_s, QDateTime::currentDateTime());
            QSqlQuery link = store::prepare(db(), store::sql::kInsertLink);
            link.bindValue(u":project"_s, removed);
            link.bindValue(u":category"_s, categoryId(db(), u"Разработка сайтов"_s));
            store::exec(link);
            store::exec(db(), u"DELETE FROM projects WHERE guid = 'gone'"_s);
        }

        for (int start = 0; start < 2; ++start) {
            store::upgradeSchema(db());
            QSqlQuery row = store::exec(db(), u"SELECT id, guid, Budget, Cy, DateCreate FROM projects"_s);
            QVERIFY(row.next());
            QCOMPARE(row.value(0).toLongLong(), id);
            QCOMPARE(row.value(1).toString(), storedGuid);
            QCOMPARE(row.value(2).toInt(), 1000);
            QCOMPARE(row.value(3).toString(), u"руб."_s);
            QCOMPARE(row.value(4).toString(), u"2013-12-11 19:40:00"_s);
            QVERIFY(!row.next());
        }
        QVERIFY_THROWS_EXCEPTION(store::StoreError,
                                 insertProject(db(), QString(256, u'g'), QDateTime::currentDateTime()));
        const qint64 fresh = insertProject(db(), QString(255, u'g'), QDateTime::currentDateTime());
        QCOMPARE(count(db(), u"SELECT count(*) FROM projects"_s), 2);
        // A new project takes a key of its own, with no links but its own.
        QVERIFY2(fresh > removed, qPrintable(u"%1 after %2"_s.arg(fresh).arg(removed)));
        QSqlQuery categories = store::prepare(db(), store::sql::kSelectProjectCategories);
        categories.bindValue(u":id"_s, fresh);
        store::exec(categories);
        QVERIFY(!categories.next());
    }

    void upgradeAddsTheDescriptionFlagKeepingRows_data()
    {
        QTest::addColumn<QString>("definition"); // of projects in an older file
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("edited");

        const QString columns =
            u"id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, link TEXT, description TEXT, "
            "DateCreate TEXT, Budget INTEGER, Cy TEXT"_s;
        const QString row = u"INSERT INTO projects (title, link, description, guid, DateCreate, Budget, Cy) "
                            "VALUES ('T', NULL, 'D', 'g', '2013-12-11 19:40:00', 0, NULL)"_s;
        QTest::newRow("without the flag")
            << columns + u", guid TEXT CHECK (length(guid) <= 255)"_s << row << 0;
        QTest::newRow("without the flag or the width") << columns + u", guid TEXT"_s << row << 0;
        QTest::newRow("with the flag, without the width")
            << columns + u", guid TEXT, DescriptionEdited INTEGER NOT NULL DEFAULT 0"_s
            << u"INSERT INTO projects (title, link, description, guid, DateCreate, Budget, Cy, "
               "DescriptionEdited) VALUES ('T', '', 'D', 'g', '2013-12-11 19:40:00', 0, '', 1)"_s
            << 1;
    }

    void upgradeAddsTheDescriptionFlagKeepingRows()
    {
        QFETCH(QString, definition);
        QFETCH(QString, row);
        QFETCH(int, edited);
        store::exec(db(), u"DROP TABLE projects"_s);
        store::exec(db(), u"CREATE TABLE projects ("_s + definition + u')');
        store::exec(db(), row);

        for (int start = 0; start < 2; ++start) {
            store::upgradeSchema(db());
            QSqlQuery stored = store::exec(
                db(),
                u"SELECT DescriptionEdited, link IS NULL, Cy IS NULL, link, Cy, description FROM projects"_s);
            QVERIFY(stored.next());
            QCOMPARE(stored.value(0).toInt(), edited);
            QCOMPARE(stored.value(1).toBool(), false); // NULL texts of older files become empty texts
            QCOMPARE(stored.value(2).toBool(), false);
            QCOMPARE(stored.value(5).toString(), u"D"_s);
        }
        // The statements of a run keep their meaning on the upgraded table.
        QSqlQuery update = store::prepare(db(), store::sql::kUpdateProject);
        for (const auto& [name, value] : {std::pair{u":DateCreate"_s, QVariant(u"2013-12-12 10:00:00"_s)},
                                          {u":title"_s, u"T2"_s},
                                          {u":link"_s, u"L2"_s},
                                          {u":description"_s, u"D2"_s},
                                          {u":Budget"_s, 5},
                                          {u":Cy"_s, u"$"_s},
                                          {u":guid"_s, u"g"_s}})
            update.bindValue(name, value);
        store::exec(update);
        QSqlQuery after = store::exec(db(), u"SELECT title, description FROM projects"_s);
        QVERIFY(after.next());
        QCOMPARE(after.value(0).toString(), u"T2"_s);
        QCOMPARE(after.value(1).toString(), edited ? u"D"_s : u"D2"_s);
        after.finish();
        insertProject(db(), u"new"_s, QDateTime::currentDateTime());
        QVERIFY_THROWS_EXCEPTION(store::StoreError, insertProject(db(), QString(256, u'g'), QDateTime()));
    }

    void upgradeCountsStoredProjectsReadAndKeepsTheMark_data()
    {
        QTest::addColumn<QString>("definition"); // of projects in an older file
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("unread"); // the stored row's mark after the upgrade

        const QString columns =
            u"id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, link TEXT, description TEXT, "
            "DateCreate TEXT, Budget INTEGER, Cy TEXT, DescriptionEdited INTEGER NOT NULL DEFAULT 0"_s;
        const QString row = u"INSERT INTO projects (title, link, description, guid, DateCreate, Budget, Cy) "
                            "VALUES ('T', '', 'D', 'g', '2013-12-11 19:40:00', 0, '')"_s;
        QTest::newRow("without the mark")
            << columns + u", guid TEXT CHECK (length(guid) <= 255)"_s << row << 0;
        QTest::newRow("without the mark or the width") << columns + u", guid TEXT"_s << row << 0;
        // A file that has the mark keeps it through the rebuild for the width.
        QTest::newRow("with the mark, without the width")
            << columns + u", guid TEXT, Unread INTEGER NOT NULL DEFAULT 1"_s << row << 1;
    }

    void upgradeCountsStoredProjectsReadAndKeepsTheMark()
    {
        QFETCH(QString, definition);
        QFETCH(QString, row);
        QFETCH(int, unread);
        store::exec(db(), u"DROP TABLE projects"_s);
        store::exec(db(), u"CREATE TABLE projects ("_s + definition + u')');
        store::exec(db(), row);

        for (int start = 0; start < 2; ++start) {
            store::upgradeSchema(db());
            QCOMPARE(count(db(), u"SELECT Unread FROM projects WHERE guid = 'g'"_s), unread);
            QCOMPARE(count(db(), u"SELECT count(*) FROM sqlite_master WHERE name = 'projects_unread'"_s), 1);
        }

        // From now on a project stored new is unread; refreshing a known one leaves its mark.
        const qint64 fresh = insertProject(db(), u"new"_s, QDateTime::currentDateTime());
        QCOMPARE(count(db(), u"SELECT Unread FROM projects WHERE id = "_s + QString::number(fresh)), 1);
        store::exec(db(), u"UPDATE projects SET Unread = 0 WHERE guid = 'new'"_s);
        for (const QString& guid : {u"g"_s, u"new"_s}) {
            QSqlQuery update = store::prepare(db(), store::sql::kUpdateProject);
            for (const auto& [name, value] : {std::pair{u":DateCreate"_s, QVariant(u"2013-12-12 10:00:00"_s)},
                                              {u":title"_s, u"T2"_s},
                                              {u":link"_s, u"L2"_s},
                                              {u":description"_s, u"D2"_s},
                                              {u":Budget"_s, 5},
                                              {u":Cy"_s, u"$"_s},
                                              {u":guid"_s, guid}})
                update.bindValue(name, value);
            store::exec(update);
        }
        QCOMPARE(count(db(), u"SELECT Unread FROM projects WHERE guid = 'g'"_s), unread);
        QCOMPARE(count(db(), u"SELECT Unread FROM projects WHERE guid = 'new'"_s), 0);
    }

    void unreadMarks()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 a = insertProject(db(), u"a"_s, now, 1500, u"руб."_s);
        const qint64 b = insertProject(db(), u"b"_s, now.addDays(-5));
        const qint64 c = insertProject(db(), u"c"_s, now);
        const QString since = store::spanBoundary(now);
        const auto unread = [this, &since](store::ProjectSpan span) {
            return store::countUnreadProjects(db(), span, since);
        };
        QCOMPARE(unread(store::ProjectSpan::Recent), 2);
        QCOMPARE(unread(store::ProjectSpan::Archive), 1);

        store::setProjectUnread(db(), a, false);
        QCOMPARE(unread(store::ProjectSpan::Recent), 1);
        store::setProjectUnread(db(), a, true);
        QCOMPARE(unread(store::ProjectSpan::Recent), 2);

        // "Mark all read" reaches the projects the lists show, not one a run stored since.
        store::markProjectsRead(db(), b);
        QSqlQuery left = store::exec(db(), u"SELECT group_concat(guid) FROM projects WHERE Unread <> 0"_s);
        QVERIFY(left.next());
        QCOMPARE(left.value(0).toString(), u"c"_s);
        left.finish();

        // The counts read the index of the unread projects, not the whole table.
        for (const QString& sql : {store::sql::kCountUnreadRecent, store::sql::kCountUnreadArchived}) {
            QSqlQuery plan = store::prepare(db(), u"EXPLAIN QUERY PLAN "_s + sql);
            plan.bindValue(u":since"_s, since);
            store::exec(plan);
            QStringList steps = column(plan, u"detail"_s);
            QVERIFY2(steps.join(u' ').contains(u"projects_unread"_s), qPrintable(steps.join(u'\n')));
        }

        // Headlines in the order asked, a missing key left out.
        const QList<store::ProjectHeadline> headlines = store::readProjectHeadlines(db(), {c, 999, a});
        QCOMPARE(headlines.size(), 2);
        QCOMPARE(headlines[0].id, c);
        QCOMPARE(headlines[0].title, u"Проект c"_s);
        QCOMPARE(headlines[0].budget, u"0 "_s);
        QCOMPARE(headlines[1].budget, u"1500 руб."_s);
    }

    void subscriptionsExist()
    {
        QVERIFY(!store::hasSubscriptions(db()));
        store::addSubscription(db(), 1, 0, u"Разработка сайтов • Весь раздел"_s);
        QVERIFY(store::hasSubscriptions(db()));
    }

    void userDescriptionIsWrittenWithItsFlag()
    {
        const qint64 id = insertProject(db(), u"p"_s, QDateTime::currentDateTime());
        store::saveUserDescription(db(), id, QString()); // emptied by the user: empty, not NULL
        QSqlQuery stored =
            store::exec(db(), u"SELECT DescriptionEdited, description IS NULL, description FROM projects"_s);
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toInt(), 1);
        QCOMPARE(stored.value(1).toBool(), false);
        stored.finish();
        const store::ProjectDetails details = store::readProjectDetails(db(), id);
        QCOMPARE(details.description, QString());
        QCOMPARE(details.link, u"https://freelance.example/projects/p"_s);
    }

    void recentAndArchiveSplitAtFortyEightHours()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime since = now.addDays(-2);
        const qint64 boundary = insertProject(db(), u"boundary"_s, since);
        const qint64 older = insertProject(db(), u"older"_s, since.addSecs(-1));
        const qint64 newest = insertProject(db(), u"newest"_s, now);

        const QString boundaryText = store::spanBoundary(now);
        QCOMPARE(boundaryText, since.toString(kDateFormat));
        const auto list = [this, &boundaryText](store::ProjectSpan span) {
            return store::readProjectIds(db(), span, boundaryText, store::ProjectOrder::Date, false);
        };
        QCOMPARE(list(store::ProjectSpan::Recent), (std::vector<qint64>{newest, boundary}));
        QCOMPARE(list(store::ProjectSpan::Archive), std::vector<qint64>{older});
    }

    void listOrders_data()
    {
        QTest::addColumn<store::ProjectOrder>("order");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("guids");
        QTest::newRow("date, newest first")
            << store::ProjectOrder::Date << false << QStringList{u"b"_s, u"c"_s, u"a"_s};
        QTest::newRow("date, oldest first")
            << store::ProjectOrder::Date << true << QStringList{u"a"_s, u"c"_s, u"b"_s};
        QTest::newRow("title") << store::ProjectOrder::Title << true << QStringList{u"a"_s, u"b"_s, u"c"_s};
        QTest::newRow("title, descending")
            << store::ProjectOrder::Title << false << QStringList{u"c"_s, u"b"_s, u"a"_s};
        QTest::newRow("budget") << store::ProjectOrder::Budget << true << QStringList{u"c"_s, u"a"_s, u"b"_s};
        QTest::newRow("budget, descending")
            << store::ProjectOrder::Budget << false << QStringList{u"b"_s, u"a"_s, u"c"_s};
    }

    void listOrders()
    {
        QFETCH(store::ProjectOrder, order);
        QFETCH(bool, ascending);
        QFETCH(QStringList, guids);
        const QDateTime now = QDateTime::currentDateTime();
        insertProject(db(), u"a"_s, now.addSecs(-30), 200, u"USD"_s);
        insertProject(db(), u"b"_s, now.addSecs(-10), 1000, u"USD"_s);
        insertProject(db(), u"c"_s, now.addSecs(-20));
        store::upgradeSchema(db()); // the titles' sort keys, as a start gives rows without them
        QCOMPARE(recentGuids(db(), order, ascending), guids);
    }

    void titlesSortAsARussianReaderExpects()
    {
        // Letter case ignored in both alphabets, "ё" beside "е", Latin before Cyrillic; equal keys
        // newest first (ascending).
        const QDateTime now = QDateTime::currentDateTime();
        const QList<std::pair<QString, QString>> projects = {
            {u"z"_s, u"яблоко"_s},      {u"big-a"_s, u"Арбуз"_s}, {u"yo"_s, u"ёлка"_s},
            {u"e"_s, u"Ель"_s},         {u"b"_s, u"банан"_s},     {u"Z-latin"_s, u"Zebra"_s},
            {u"a-latin"_s, u"apple"_s}, {u"YO"_s, u"Ёж"_s},       {u"E-old"_s, u"Елка"_s},
            {u"small-a"_s, u"арбуз"_s}, {u"greek"_s, u"Ωμέγα"_s}, {u"ie"_s, u"ежевика"_s}};
        for (qsizetype i = 0; i < projects.size(); ++i)
            insertProject(db(), projects[i].first, now.addSecs(-60 * i), 0, {}, projects[i].second);
        store::upgradeSchema(db()); // the titles' sort keys, as a start gives rows without them
        const QStringList ascending{u"a-latin"_s, u"Z-latin"_s, u"greek"_s, u"big-a"_s, u"small-a"_s, u"b"_s,
                                    u"YO"_s,      u"ie"_s,      u"yo"_s,    u"E-old"_s, u"e"_s,       u"z"_s};
        QCOMPARE(recentGuids(db(), store::ProjectOrder::Title), ascending);
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(recentGuids(db(), store::ProjectOrder::Title, false), descending);

        // Read from the key's index alone, not sorted anew each time.
        for (const QString& order : {store::sql::kOrderByTitleAsc, store::sql::kOrderByTitleDesc}) {
            const QString plan = queryPlan(db(), store::sql::kSelectArchivedProjectIds + order);
            QVERIFY2(!plan.contains(u"TEMP B-TREE"_s) &&
                         plan.contains(u"COVERING INDEX projects_title_key"_s),
                     qPrintable(plan));
        }
    }

    void titleSortKeyFoldsCaseInEveryAlphabet_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("Cyrillic capitals") << u"САЙТ под Ключ"_s << u"сайт под ключ"_s;
        QTest::newRow("ё and Ё as е") << u"Ёлка и ёж"_s << u"елка и еж"_s;
        QTest::newRow("й stays") << u"Йогурт"_s << u"йогурт"_s;
        QTest::newRow("Latin") << u"PHP Developer"_s << u"php developer"_s;
        QTest::newRow("Greek and Ukrainian") << u"ΩΜΈΓΑ Їжак"_s << u"ωμέγα їжак"_s;
        QTest::newRow("empty") << QString() << QString();
        // Each run of digits with its length in front, leading zeros dropped.
        QTest::newRow("numbers by value") << u"Сайт №11 за 007 дней"_s << u"сайт №0211 за 017 дней"_s;
    }

    void titleSortKeyFoldsCaseInEveryAlphabet()
    {
        QFETCH(QString, title);
        QFETCH(QString, key);
        QCOMPARE(store::titleSortKey(title), key);
    }

    void titleSortKeysPutNumbersInOrder()
    {
        const QStringList titles{u"Лендинг для кафе"_s, u"Лендинг №2"_s,     u"Лендинг №11"_s,
                                 u"Лендинг №101"_s,     u"Лендинг №0101a"_s, u"Лендинг №102"_s,
                                 u"Лендинг №1000"_s};
        for (qsizetype i = 1; i < titles.size(); ++i)
            QVERIFY2(store::titleSortKey(titles[i - 1]) < store::titleSortKey(titles[i]),
                     qPrintable(titles[i]));
    }

    void budgetsSortByTheirValue()
    {
        const QDateTime now = QDateTime::currentDateTime();
        insertProject(db(), u"15000 руб."_s, now.addSecs(-10), 15000, u"руб."_s);
        insertProject(db(), u"3500 $"_s, now.addSecs(-20), 3500, u"$"_s);
        insertProject(db(), u"none"_s, now.addSecs(-30));
        insertProject(db(), u"100 Euro"_s, now.addSecs(-40), 100, u"Euro"_s);
        insertProject(db(), u"200 FM"_s, now.addSecs(-50), 200, u"FM"_s);
        insertProject(db(), u"5000 грн"_s, now.addSecs(-60), 5000, u"грн"_s); // an unknown name counts 1
        insertProject(db(), u"none, older"_s, now.addSecs(-70));
        insertProject(db(), u"6000 руб."_s, now.addSecs(-80), 6000, u"руб."_s);
        // 4000, 5000, 6000 and 6000 (the newer first), 15000, 105000 roubles.
        QCOMPARE(recentGuids(db(), store::ProjectOrder::Budget),
                 (QStringList{u"none"_s, u"none, older"_s, u"100 Euro"_s, u"5000 грн"_s, u"200 FM"_s,
                              u"6000 руб."_s, u"15000 руб."_s, u"3500 $"_s}));
        // Descending, equal budgets stay newest first, and those without a budget come last.
        QCOMPARE(recentGuids(db(), store::ProjectOrder::Budget, false),
                 (QStringList{u"3500 $"_s, u"15000 руб."_s, u"200 FM"_s, u"6000 руб."_s, u"5000 грн"_s,
                              u"100 Euro"_s, u"none"_s, u"none, older"_s}));

        // Each order reads an index of its own; no list is sorted anew.
        const std::pair<QString, QString> orders[] = {
            {store::sql::kOrderByBudgetAsc, u"projects_budget_value"_s},
            {store::sql::kOrderByBudgetDesc, u"projects_budget_value_desc"_s}};
        for (const auto& [order, index] : orders) {
            const QString plan = queryPlan(db(), store::sql::kSelectArchivedProjectIds + order);
            QVERIFY2(!plan.contains(u"TEMP B-TREE"_s) &&
                         plan.contains(QRegularExpression(u"\\b%1\\b"_s.arg(index))),
                     qPrintable(plan));
        }
    }

    void searchExpressionTakesEveryWordAsPlainText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expression");
        QTest::newRow("nothing") << QString() << QString();
        QTest::newRow("blanks") << u"  \t "_s << QString();
        QTest::newRow("the last word is being typed") << u"сайт php"_s << u"\"сайт\" \"php\"*"_s;
        QTest::newRow("a blank ends the last word") << u" сайт  php "_s << u"\"сайт\" \"php\""_s;
        QTest::newRow("ё as е") << u"Ёлка ещё"_s << u"\"Елка\" \"еще\"*"_s;
        QTest::newRow("quotes doubled") << u"\"под ключ\""_s << u"\"\"\"под\" \"ключ\"\"\"*"_s;
        QTest::newRow("operators are words")
            << u"php AND NOT NEAR OR"_s << u"\"php\" \"AND\" \"NOT\" \"NEAR\" \"OR\"*"_s;
        QTest::newRow("syntax characters")
            << u"title:сайт -php c++ 1С* ^qt"_s << u"\"title:сайт\" \"-php\" \"c++\" \"1С*\" \"^qt\"*"_s;
        QTest::newRow("words without letters or digits are left out") << u"* - сайт :"_s << u"\"сайт\""_s;
        QTest::newRow("only such words") << u"*** ( )"_s << QString();
    }

    void searchExpressionTakesEveryWordAsPlainText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expression);
        QCOMPARE(store::searchExpression(typed), expression);
        if (!expression.isEmpty())
            store::findProjects(db(), expression); // the index takes it without a syntax error
    }

    void searchFindsEveryWordInTitleOrDescription_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("guids");
        QTest::newRow("a Cyrillic word in any letter case")
            << u"САЙТ"_s << QStringList{u"shop"_s, u"landing"_s};
        QTest::newRow("a Latin word in any letter case") << u"php"_s << QStringList{u"shop"_s, u"parser"_s};
        QTest::newRow("several words, each somewhere") << u"сайт php"_s << QStringList{u"shop"_s};
        QTest::newRow("a word in the description only") << u"оплату"_s << QStringList{u"shop"_s};
        QTest::newRow("the last word while typed") << u"лен"_s << QStringList{u"landing"_s};
        QTest::newRow("an earlier word is whole") << u"лен сайт"_s << QStringList();
        QTest::newRow("a finished word is whole") << u"лен "_s << QStringList();
        QTest::newRow("ё finds е") << u"ёлочный"_s << QStringList{u"tree"_s};
        QTest::newRow("е finds ё") << u"Ещё"_s << QStringList{u"tree"_s};
        QTest::newRow("a word of parts, its parts in a row")
            << u"интернет-магазин"_s << QStringList{u"shop"_s};
        QTest::newRow("parts not in a row") << u"магазин-интернет"_s << QStringList();
        QTest::newRow("syntax as a word") << u"NEAR"_s << QStringList{u"parser"_s};
        QTest::newRow("a word nowhere") << u"сайт логотип"_s << QStringList();
        QTest::newRow("diacritics of Latin letters") << u"cafe"_s << QStringList{u"landing"_s};
    }

    void searchFindsEveryWordInTitleOrDescription()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, guids);
        const QDateTime now = QDateTime::currentDateTime();
        insertProject(db(), u"shop"_s, now, 0, {}, u"Интернет-магазин на PHP"_s,
                      u"Нужен сайт: каталог, корзина и приём оплату картой."_s);
        insertProject(db(), u"landing"_s, now, 0, {}, u"Лендинг для Café"_s, u"Одностраничный САЙТ"_s);
        insertProject(db(), u"parser"_s, now, 0, {}, u"Парсер на Php"_s, u"Искать NEAR и AND в тексте"_s);
        insertProject(db(), u"tree"_s, now, 0, {}, u"Ёлочный шар"_s, u"ЕЩЕ один рисунок"_s);
        QCOMPARE(foundGuids(db(), typed), guids);
    }

    void searchFindsEveryFormOfAWord_data()
    {
        QTest::addColumn<QString>("text"); // a project's title
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("cases, every word")
            << u"Доработать корзину в магазине на OpenCart"_s << u"магазин корзин"_s << true;
        QTest::newRow("verbal noun and verb") << u"Разработать сайт"_s << u"разработка сайтов"_s << true;
        QTest::newRow("verb and verbal noun") << u"Доработка модуля"_s << u"доработать модуль "_s << true;
        QTest::newRow("plural and singular") << u"Нужны логотипы"_s << u"логотип "_s << true;
        QTest::newRow("genitive plural") << u"Наполнение сайта"_s << u"сайтов "_s << true;
        QTest::newRow("instrumental") << u"Работа с клиентами"_s << u"клиент "_s << true;
        QTest::newRow("prepositional") << u"Ошибки на сервере"_s << u"Сервер ошибка "_s << true;
        QTest::newRow("adjective's forms") << u"Мобильное приложение"_s << u"мобильного приложения"_s << true;
        QTest::newRow("past tense") << u"Кто делал парсер"_s << u"делать парсеры"_s << true;
        QTest::newRow("ё in a form") << u"Расчёты и отчёты"_s << u"расчет отчетов"_s << true;
        QTest::newRow("English plural") << u"Landing pages"_s << u"landing page "_s << true;
        QTest::newRow("English verb forms") << u"Developing a shop"_s << u"develop shops"_s << true;
        QTest::newRow("English -ies") << u"Two cities"_s << u"city "_s << true;
        QTest::newRow("the last word's beginning") << u"Магазин одежды"_s << u"маг"_s << true;
        QTest::newRow("the last word whole, another form") << u"Магазин одежды"_s << u"магазинов"_s << true;
        QTest::newRow("the last word's beginning in another form") << u"Корзину"_s << u"корзина"_s << true;
        QTest::newRow("another word") << u"Разработать сайт"_s << u"магазин"_s << false;
        QTest::newRow("a word's beginning is not a form") << u"Лендинг"_s << u"лен "_s << false;
        QTest::newRow("one word of two missing") << u"Разработать сайт"_s << u"сайт логотип"_s << false;
        QTest::newRow("a word of parts in another form")
            << u"Интернет-магазины одежды"_s << u"интернет-магазин "_s << true;
        QTest::newRow("words of digits and letters whole") << u"1С-программирование"_s << u"1с "_s << true;
    }

    void searchFindsEveryFormOfAWord()
    {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        insertProject(db(), u"p"_s, QDateTime::currentDateTime(), 0, {}, text, u"Описание"_s);
        QCOMPARE(foundGuids(db(), typed), found ? QStringList{u"p"_s} : QStringList());
    }

    void triggersKeepTheSearchInStep()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 id = insertProject(db(), u"p"_s, now, 0, {}, u"Логотип для кафе"_s, u"Векторный"_s);
        QCOMPARE(foundGuids(db(), u"логотип"_s), QStringList{u"p"_s});

        // A run refreshes the project: its old words go, its new ones are found.
        QSqlQuery update = store::prepare(db(), store::sql::kUpdateProject);
        for (const auto& [name, value] : {std::pair{u":DateCreate"_s, QVariant(now.toString(kDateFormat))},
                                          {u":title"_s, u"Баннер для кафе"_s},
                                          {u":link"_s, u"L"_s},
                                          {u":description"_s, u"Растровый"_s},
                                          {u":Budget"_s, 5},
                                          {u":Cy"_s, u"$"_s},
                                          {u":guid"_s, u"p"_s}})
            update.bindValue(name, value);
        store::exec(update);
        QCOMPARE(foundGuids(db(), u"логотип"_s), QStringList());
        QCOMPARE(foundGuids(db(), u"векторный"_s), QStringList());
        QCOMPARE(foundGuids(db(), u"баннер растровый"_s), QStringList{u"p"_s});

        // The user's description edit is searched; a run after it keeps the user's text.
        store::saveUserDescription(db(), id, u"Заметка: позвонить заказчику"_s);
        QCOMPARE(foundGuids(db(), u"позвонить"_s), QStringList{u"p"_s});
        QCOMPARE(foundGuids(db(), u"растровый"_s), QStringList());
        update.bindValue(u":description"_s, u"Новое описание"_s);
        store::exec(update);
        QCOMPARE(foundGuids(db(), u"позвонить"_s), QStringList{u"p"_s});
        QCOMPARE(foundGuids(db(), u"новое"_s), QStringList());
        verifySearchIndex(db());

        // Another tool removes the project: the index lets it go.
        store::exec(db(), u"DELETE FROM projects"_s);
        QCOMPARE(foundGuids(db(), u"баннер"_s), QStringList());
        verifySearchIndex(db());
    }

    void aRunIndexesWhatItStoresWhenItCommits()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 known =
            insertProject(db(), u"known"_s, now, 0, {}, u"Логотип для кафе"_s, u"Векторный"_s);
        const auto values = [&](const QString& guid, const QString& title, const QString& description) {
            return store::ProjectValues{title, u"L"_s, description, guid, now.toString(kDateFormat), 0, {}};
        };
        store::ProjectStore run(db());
        run.begin();
        const qint64 first = run.insert(values(u"first"_s, u"Разработка сайтов"_s, u"Каталог"_s));
        // Another feed of the same run brings the new project again, changed; a known one too.
        run.update(first, values(u"first"_s, u"Разработка магазина"_s, u"Корзина"_s));
        run.update(known, values(u"known"_s, u"Баннер для кафе"_s, u"Растровый"_s));
        run.insert(values(u"second"_s, u"Верстка лендинга"_s, u"Адаптивная"_s));
        store::exec(db(), u"DELETE FROM projects WHERE guid = 'second'"_s); // compaction may remove one
        run.insert(values(u"third"_s, u"Парсер цен"_s, u"Python"_s));
        run.commit();

        QCOMPARE(foundGuids(db(), u"разработать магазин"_s), QStringList{u"first"_s});
        QCOMPARE(foundGuids(db(), u"сайт"_s), QStringList());
        QCOMPARE(foundGuids(db(), u"баннеры растровые"_s), QStringList{u"known"_s});
        QCOMPARE(foundGuids(db(), u"логотип"_s), QStringList());
        QCOMPARE(foundGuids(db(), u"лендинг"_s), QStringList());
        QCOMPARE(foundGuids(db(), u"парсеры"_s), QStringList{u"third"_s});
        verifySearchIndex(db());
        // Outside the run's transaction, every write is indexed as it comes.
        insertProject(db(), u"later"_s, now, 0, {}, u"Иконки"_s, u"Набор"_s);
        QCOMPARE(foundGuids(db(), u"иконка"_s), QStringList{u"later"_s});
        verifySearchIndex(db());
    }

    void upgradeRemakesTheIndexOfThePreviousShape()
    {
        const QDateTime now = QDateTime::currentDateTime();
        insertProject(db(), u"shop"_s, now, 0, {}, u"Интернет-магазин на PHP"_s, u"Ёлочные игрушки"_s);
        // The previous version's index: SQLite's own tokenizer over a view that folds "ё".
        for (
            const QString& statement :
            {store::sql::kDropSearchInsertTrigger, store::sql::kDropSearchDeleteTrigger,
             store::sql::kDropSearchUpdateTrigger, store::sql::kDropSearchIndex,
             u"CREATE VIEW projects_search_text AS SELECT id, replace(replace(title, 'ё', 'е'), 'Ё', 'Е') AS "
             "title, replace(replace(description, 'ё', 'е'), 'Ё', 'Е') AS description FROM projects"_s,
             u"CREATE VIRTUAL TABLE projects_search USING fts5(title, description, "
             "content='projects_search_text', content_rowid='id', tokenize='unicode61 remove_diacritics 2', "
             "prefix='1 2')"_s,
             u"CREATE TRIGGER projects_search_insert AFTER INSERT ON projects BEGIN INSERT INTO "
             "projects_search (rowid, title, description) VALUES (new.id, new.title, new.description); END"_s,
             store::sql::kRebuildSearchIndex})
            store::exec(db(), statement);
        QVERIFY(store::upgradeSchema(db()) == u"1.3"_s);
        QVERIFY(!store::tableNames(db()).contains(u"projects_search_text"_s));
        QCOMPARE(foundGuids(db(), u"елочная игрушка"_s), QStringList{u"shop"_s});
        QCOMPARE(foundGuids(db(), u"интернет-магазины"_s), QStringList{u"shop"_s});
        verifySearchIndex(db());
        QList<int> steps;
        store::upgradeSchema(db(), [&steps](store::UpgradeStep step) { steps << int(step); });
        QCOMPARE(steps, QList<int>()); // now of the current shape
    }

    void upgradeBuildsSearchAndSortKeysForAnOlderFile()
    {
        // A file of the previous version: no sort keys, no search index.
        for (const QString& statement :
             {store::sql::kDropSearchInsertTrigger, store::sql::kDropSearchDeleteTrigger,
              store::sql::kDropSearchUpdateTrigger, store::sql::kDropSearchIndex, store::sql::kDropSearchText,
              u"DROP INDEX projects_title_key"_s, u"ALTER TABLE projects DROP COLUMN TitleSortKey"_s})
            store::exec(db(), statement);
        const QDateTime now = QDateTime::currentDateTime();
        for (const auto& [guid, title] : {std::pair{u"b"_s, u"банан"_s}, {u"a"_s, u"Арбуз"_s}}) {
            QSqlQuery insert = store::prepare(
                db(), u"INSERT INTO projects (title, link, description, guid, DateCreate, Budget, Cy) "
                      "VALUES (:title, '', 'Старое описание', :guid, :date, 0, '')"_s);
            insert.bindValue(u":title"_s, title);
            insert.bindValue(u":guid"_s, guid);
            insert.bindValue(u":date"_s, now.toString(kDateFormat));
            store::exec(insert);
        }

        for (int start = 0; start < 2; ++start) {
            QCOMPARE(store::upgradeSchema(db()), u"1.3"_s);
            QCOMPARE(recentGuids(db(), store::ProjectOrder::Title), (QStringList{u"a"_s, u"b"_s}));
            QCOMPARE(foundGuids(db(), u"старое"_s), (QStringList{u"b"_s, u"a"_s}));
            QCOMPARE(count(db(), u"SELECT count(*) FROM projects_search"_s), 2);
        }
        verifySearchIndex(db());

        // A title that another tool wrote without its key gets one at the next start.
        store::exec(db(),
                    u"INSERT INTO projects (title, guid, DateCreate) VALUES ('абрикос', 'c', '%1')"_s.arg(
                        now.toString(kDateFormat)));
        store::upgradeSchema(db());
        QCOMPARE(recentGuids(db(), store::ProjectOrder::Title), (QStringList{u"c"_s, u"a"_s, u"b"_s}));
        QCOMPARE(count(db(), u"SELECT count(*) FROM projects WHERE TitleSortKey IS NULL"_s), 0);
    }

    void upgradeWaitsForAnotherProcesssUpgradeAndReportsItsSteps()
    {
        // A file of the previous version, which another process starts to upgrade first.
        makePreviousVersion(db());
        const QString path = m_connection.filePath();
        QSemaphore holding;
        QList<int> otherSteps;
        QString otherError;
        std::unique_ptr<QThread> other(QThread::create([&] {
            try {
                store::Connection connection;
                connection.openFile(path);
                store::upgradeSchema(connection.database(), [&](store::UpgradeStep step) {
                    otherSteps << int(step);
                    if (otherSteps.size() == 1) { // its write lock taken: held a while
                        holding.release();
                        QThread::msleep(1500);
                    }
                });
            } catch (const store::StoreError& error) {
                otherError = error.message();
            }
            if (otherSteps.isEmpty())
                holding.release();
        }));
        other->start();
        QVERIFY(holding.tryAcquire(1, 10000));

        QList<int> steps;
        const auto record = [&steps](store::UpgradeStep step) {
            steps << int(step);
        };
        // A wait too short for it gives up, with nothing done.
        try {
            store::upgradeSchema(db(), record, std::chrono::milliseconds(100));
            QFAIL("the upgrade did not wait");
        } catch (const store::StoreError& error) {
            QCOMPARE(error.kind(), FailureKind::DatabaseBusy);
        }
        QCOMPARE(steps, QList<int>{int(store::UpgradeStep::Waiting)});
        // A long enough one finds the other's work done once it holds the lock.
        steps.clear();
        QCOMPARE(store::upgradeSchema(db(), record), u"1.3"_s);
        QCOMPARE(steps, QList<int>{int(store::UpgradeStep::Waiting)});
        other->wait();
        QCOMPARE(otherError, QString());
        QCOMPARE(otherSteps,
                 (QList<int>{int(store::UpgradeStep::AddingColumns), int(store::UpgradeStep::SortingTitles),
                             int(store::UpgradeStep::IndexingSearch)}));
        QCOMPARE(recentGuids(db(), store::ProjectOrder::Title), (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(foundGuids(db(), u"старое"_s), (QStringList{u"b"_s, u"a"_s}));
        verifySearchIndex(db());
        QCOMPARE(count(db(), u"SELECT count(*) FROM info"_s), 1);

        // An up-to-date file has nothing to report.
        steps.clear();
        store::upgradeSchema(db(), record);
        QCOMPARE(steps, QList<int>());
    }

    void upgradedAndShippedFilesHaveOneSchema_data()
    {
        QTest::addColumn<QString>("projects"); // the table's definition in an older file
        QTest::newRow("version 1.1, no width check")
            << u"CREATE TABLE projects (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, link TEXT, "
               "description TEXT, guid TEXT, DateCreate TEXT, Budget INTEGER, Cy TEXT)"_s;
        QTest::newRow("previous version")
            << u"CREATE TABLE projects (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, link TEXT, "
               "description TEXT, guid TEXT CHECK (length(guid) <= 255), DateCreate TEXT, Budget INTEGER, "
               "Cy TEXT, DescriptionEdited INTEGER NOT NULL DEFAULT 0)"_s;
    }

    void upgradedAndShippedFilesHaveOneSchema()
    {
        QFETCH(QString, projects);
        store::upgradeSchema(db());
        const QStringList shipped = schemaOf(db());

        QTemporaryDir dir;
        const QString path = test::makeOlderDatabase(dir.path(), projects);
        store::Connection older;
        older.openFile(path);
        QVERIFY(!store::tableNames(older.database()).contains(u"projects_search"_s));
        store::upgradeSchema(older.database());
        QCOMPARE(schemaOf(older.database()), shipped);
    }

    void theFileStaysOpenToOtherSQLiteTools()
    {
        // Another program links plain SQLite: none of Kestrova's own functions or collations.
        const qint64 id =
            insertProject(db(), u"p"_s, QDateTime::currentDateTime(), 0, {}, u"Сайт"_s, u"Ёж"_s);
        store::upgradeSchema(db());
        m_connection.close();

        sqlite3* plain = nullptr;
        const QByteArray file = QFile::encodeName(m_dir.filePath(u"db.mdb"_s));
        QCOMPARE(sqlite3_open_v2(file.constData(), &plain, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const auto run = [plain](const char* statement) {
            char* error = nullptr;
            const int rc = sqlite3_exec(plain, statement, nullptr, nullptr, &error);
            const QString message = QString::fromUtf8(error ? error : "");
            sqlite3_free(error);
            return rc == SQLITE_OK ? QString() : message;
        };
        QCOMPARE(run("PRAGMA integrity_check"), QString());
        QCOMPARE(run("SELECT id, title, description FROM projects ORDER BY TitleSortKey"), QString());
        QCOMPARE(run("UPDATE projects SET Unread = 0"), QString()); // no text: the index is not asked
        QCOMPARE(run("INSERT INTO setCat (cat, subcat, name) VALUES (1, 1, 'Раздел')"), QString());
        // The index's tokenizer and the triggers' function are Kestrova's own: without them, the
        // index can't be asked, nor the projects' texts written.
        QVERIFY(run("SELECT rowid FROM projects_search WHERE projects_search MATCH 'еж'")
                    .contains(u"tokenizer"_s));
        QVERIFY(!run("UPDATE projects SET description = 'Другое' WHERE guid = 'p'").isEmpty());
        sqlite3_close(plain);

        m_connection.openFile(m_dir.filePath(u"db.mdb"_s));
        QCOMPARE(foundGuids(db(), u"ёж"_s), QStringList{u"p"_s});
        QCOMPARE(count(db(), u"SELECT count(*) FROM projects WHERE Unread = 0"_s), 1);
        verifySearchIndex(db());
        Q_UNUSED(id);
    }

    void budgetColumnJoinsAmountAndCurrency_data()
    {
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("cy");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no budget") << 0 << QString() << u"0 "_s;
        QTest::newRow("amount and currency") << 1000 << u"руб."_s << u"1000 руб."_s;
        QTest::newRow("zero with a currency") << 0 << u"$"_s << u"0 $"_s;
    }

    void budgetColumnJoinsAmountAndCurrency()
    {
        QFETCH(int, budget);
        QFETCH(QString, cy);
        QFETCH(QString, shown);
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 id = insertProject(db(), u"p"_s, now, budget, cy);
        const store::ProjectRow fields = row(id);
        QCOMPARE(fields.budget, shown);
        QCOMPARE(fields.dateCreate, now.toString(kDateFormat));
        QCOMPARE(fields.title, u"Проект p"_s);
    }

    void categoryNamesOfAProject()
    {
        const qint64 project = insertProject(db(), u"p"_s, QDateTime::currentDateTime());
        for (const QString& name : {u"Разработка сайтов"_s, u"Веб-программирование"_s}) {
            QSqlQuery link = store::prepare(db(), store::sql::kInsertLink);
            link.bindValue(u":project"_s, project);
            link.bindValue(u":category"_s, categoryId(db(), name));
            store::exec(link);
        }
        QSqlQuery names = store::prepare(db(), store::sql::kSelectProjectCategories);
        names.bindValue(u":id"_s, project);
        store::exec(names);
        QCOMPARE(column(names, u"CatName"_s),
                 (QStringList{u"Разработка сайтов"_s, u"Разработка сайтов / Веб-программирование"_s}));
        // The project's own links are read through their index, never every link stored.
        const QString plan = queryPlan(db(), store::sql::kSelectProjectCategories);
        QVERIFY2(plan.contains(u"project_cat_pair (project=?)"_s), qPrintable(plan));
        QVERIFY2(!plan.contains(u"SCAN project_cat"_s), qPrintable(plan));
    }

    void categoryLookupsFindSectionsAndSubsections()
    {
        QSqlQuery section = store::prepare(db(), store::sql::kSelectSectionId);
        section.bindValue(u":name"_s, u"Программирование"_s);
        store::exec(section);
        QVERIFY(section.next());
        QCOMPARE(section.value(0).toInt(), categoryId(db(), u"Программирование"_s));

        QSqlQuery subsection = store::prepare(db(), store::sql::kSelectSubsectionId);
        subsection.bindValue(u":name"_s, u"Дизайн"_s);
        subsection.bindValue(u":name2"_s, u"Логотипы"_s);
        store::exec(subsection);
        QVERIFY(subsection.next());
        QCOMPARE(subsection.value(0).toInt(), categoryId(db(), u"Логотипы"_s));

        // A subsection's name under another section finds nothing.
        subsection.bindValue(u":name"_s, u"Программирование"_s);
        store::exec(subsection);
        QVERIFY(!subsection.next());
    }

    void projectStoreWritesWhatItFindsAgain()
    {
        store::ProjectStore projects(db());
        QVERIFY(!projects.find(u"g1"_s));

        projects.begin();
        const store::ProjectValues values{u"Сайт"_s,
                                          u"https://freelance.example/p/g1"_s,
                                          u"Описание"_s,
                                          u"g1"_s,
                                          u"2013-12-11 19:40:00"_s,
                                          1500,
                                          u"руб."_s};
        const qint64 id = projects.insert(values);
        projects.commit();
        std::optional<store::StoredProject> stored = projects.find(u"g1"_s);
        QVERIFY(stored);
        QCOMPARE(stored->id, id);
        QCOMPARE(stored->title, values.title);
        QCOMPARE(stored->link, values.link);
        QCOMPARE(stored->description, values.description);
        QCOMPARE(stored->dateCreate, values.dateCreate);
        QCOMPARE(stored->budget, 1500);
        QCOMPARE(stored->currency, values.currency);
        QVERIFY(!stored->descriptionEdited);
        QCOMPARE(row(id).title, values.title);
        QVERIFY(row(id).unread);

        // The user's description outlives an update; the other columns follow it.
        store::saveUserDescription(db(), id, u"Моя заметка"_s);
        store::ProjectValues changed = values;
        changed.title = u"Сайт-визитка"_s;
        changed.description = u"Новое описание"_s;
        changed.budget = 0;
        changed.currency.clear();
        projects.update(id, changed);
        stored = projects.find(u"g1"_s);
        QVERIFY(stored);
        QCOMPARE(stored->title, changed.title);
        QCOMPARE(stored->description, u"Моя заметка"_s);
        QVERIFY(stored->descriptionEdited);
        QCOMPARE(stored->budget, 0);
        QCOMPARE(stored->currency, u""_s);
        QCOMPARE(count(db(), u"SELECT count(*) FROM projects WHERE TitleSortKey = '%1'"_s.arg(
                                 store::titleSortKey(changed.title))),
                 1);

        // Categories by their names, and links made once.
        const std::optional<qint64> section = projects.sectionId(u"Дизайн"_s);
        QCOMPARE(section, std::optional<qint64>(categoryId(db(), u"Дизайн"_s)));
        const std::optional<qint64> logos = projects.subsectionId(u"Дизайн"_s, u"Логотипы"_s);
        QCOMPARE(logos, std::optional<qint64>(categoryId(db(), u"Логотипы"_s)));
        QVERIFY(!projects.subsectionId(u"Программирование"_s, u"Логотипы"_s));
        QVERIFY(!projects.sectionId(u"Нет такого раздела"_s));
        QVERIFY(!projects.isLinked(id, *logos));
        projects.link(id, *logos);
        QVERIFY(projects.isLinked(id, *logos));
        QVERIFY(!projects.isLinked(id, *section));
        QCOMPARE(store::readProjectDetails(db(), id).categories, QStringList{u"Дизайн / Логотипы"_s});
    }

    void subscriptionDuplicateTestComparesBothNumbers()
    {
        QSqlQuery insert = store::prepare(db(), store::sql::kInsertSubscription);
        insert.bindValue(u":subcat"_s, 0);
        insert.bindValue(u":cat"_s, 3);
        insert.bindValue(u":name"_s, u"Дизайн • Весь раздел"_s);
        store::exec(insert);

        auto exists = [this](int subcat, int cat) {
            QSqlQuery query = store::prepare(db(), store::sql::kSelectSubscription);
            query.bindValue(u":subcat"_s, subcat);
            query.bindValue(u":cat"_s, cat);
            store::exec(query);
            return query.next();
        };
        QVERIFY(exists(0, 3));
        QVERIFY(!exists(0, 2));
        QVERIFY(!exists(28, 3));
    }

    void upgradeAddsTheFeedHealthToAnOlderFile()
    {
        store::exec(db(), u"DROP TABLE feed_health"_s);
        for (int start = 0; start < 2; ++start) {
            store::upgradeSchema(db());
            QVERIFY(store::tableNames(db()).contains(u"feed_health"_s));
        }
        store::recordFeedFailure(db(), 1, 2, u"Ответ сервера: HTTP 500"_s, {});
        QCOMPARE(store::readFeedHealth(db()).size(), 1);
        // What the shipped file holds is what the upgrade makes.
        const auto columns = [](const QSqlDatabase& database) {
            QSqlQuery query = store::exec(
                database,
                u"SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('feed_health')"_s);
            QStringList rows;
            while (query.next())
                rows << QStringList{query.value(0).toString(), query.value(1).toString(),
                                    query.value(2).toString(), query.value(3).toString(),
                                    query.value(4).toString()}
                            .join(u' ');
            return rows;
        };
        QTemporaryDir other;
        store::Connection shipped;
        shipped.openFile(test::makeDatabase(other.path()));
        QCOMPARE(columns(db()).size(), 9);
        QCOMPARE(columns(db()), columns(shipped.database()));
    }

    void feedHealthFollowsReadsAndFailures()
    {
        const QDateTime first(QDate(2025, 7, 14), QTime(9, 15), QTimeZone::utc());
        const QDateTime pause(QDate(2025, 7, 14), QTime(10, 0), QTimeZone::utc());
        const auto health = [this] {
            // One row, under its feed's key.
            const QHash<store::FeedKey, store::FeedHealth> rows = store::readFeedHealth(db());
            return rows.size() == 1 ? rows.value({3, 27}) : store::FeedHealth{};
        };

        store::recordFeedFailure(db(), 3, 27, u"Сервер не отвечает 30 с"_s, {});
        QCOMPARE(health().cat, 3);
        QCOMPARE(health().subcat, 27);
        QVERIFY(!health().lastSuccess.isValid());
        QCOMPARE(health().failedRuns, 1);

        store::recordFeedRead(db(), 3, 27, first, "\"v1\"", "Mon, 14 Jul 2025 09:00:00 GMT", u"with"_s);
        store::FeedHealth read = health();
        QCOMPARE(read.lastSuccess, first);
        QCOMPARE(read.failedRuns, 0);
        QCOMPARE(read.lastError, QString());
        QCOMPARE(read.etag, QByteArray("\"v1\""));
        QCOMPARE(read.lastModified, QByteArray("Mon, 14 Jul 2025 09:00:00 GMT"));
        QCOMPARE(read.filterFingerprint, u"with"_s);

        // Failures count up and keep the last read; its validators are dropped, so that the next
        // request asks for the whole feed.
        store::recordFeedFailure(db(), 3, 27, u"Ответ сервера: HTTP 500"_s, {});
        store::recordFeedFailure(db(), 3, 27, u"Ответ сервера: HTTP 503"_s, pause);
        store::FeedHealth failing = health();
        QCOMPARE(failing.failedRuns, 2);
        QCOMPARE(failing.lastError, u"Ответ сервера: HTTP 503"_s);
        QCOMPARE(failing.lastSuccess, first);
        QCOMPARE(failing.etag, QByteArray());
        QCOMPARE(failing.lastModified, QByteArray());
        QCOMPARE(failing.retryAfter, pause);

        // A read ends both the failures and the pause; empty validators replace the old ones.
        store::recordFeedRead(db(), 3, 27, pause, {}, {}, u"other"_s);
        store::FeedHealth again = health();
        QCOMPARE(again.failedRuns, 0);
        QVERIFY(!again.retryAfter.isValid());
        QCOMPARE(again.etag, QByteArray());
        QCOMPARE(again.lastModified, QByteArray());
        QCOMPARE(again.lastSuccess, pause);
    }

    void shippedCategoriesHoldTheFeedsNames()
    {
        QVERIFY(count(db(), u"SELECT count(*) FROM category WHERE subcat = 0"_s) >= 15);
        QVERIFY(count(db(), u"SELECT count(*) FROM category WHERE subcat <> 0"_s) >= 120);
        QCOMPARE(
            count(
                db(),
                u"SELECT count(*) FROM (SELECT cat, subcat FROM category GROUP BY cat, subcat HAVING count(*) > 1)"_s),
            0);
        QSqlQuery sections = store::exec(db(), store::sql::kSelectSections);
        QVERIFY(sections.next());
        QCOMPARE(sections.value(1).toString(), u"Разработка сайтов"_s);
        sections.finish();
        QSqlQuery subsections = store::prepare(db(), store::sql::kSelectSubsections);
        subsections.bindValue(u":cat"_s, 1);
        store::exec(subsections);
        QVERIFY(subsections.next());
        QCOMPARE(subsections.value(1).toString(), u"Веб-программирование"_s);
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
