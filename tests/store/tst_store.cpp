#include "store/Connection.h"
#include "store/ProjectDetails.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "store/Subscriptions.h"
#include "store/UnreadProjects.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

const QString kDateFormat = store::sql::kDateTimeFormat;

int count(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query = store::exec(db, sql);
    return query.next() ? query.value(0).toInt() : -1;
}

qint64 insertProject(const QSqlDatabase& db, const QString& guid, const QDateTime& created, int budget = 0,
                     const QString& cy = {})
{
    QSqlQuery insert = store::prepare(db, store::sql::kInsertProject);
    insert.bindValue(u":title"_s, QString(u"Проект "_s + guid));
    insert.bindValue(u":link"_s, QString(u"https://freelance.example/projects/"_s + guid));
    insert.bindValue(u":description"_s, u"Описание"_s);
    insert.bindValue(u":guid"_s, guid);
    insert.bindValue(u":DateCreate"_s, created.toString(kDateFormat));
    insert.bindValue(u":Budget"_s, budget);
    insert.bindValue(u":Cy"_s, cy);
    store::exec(insert);
    return insert.lastInsertId().toLongLong();
}

int categoryId(const QSqlDatabase& db, const QString& name)
{
    QSqlQuery query = store::prepare(db, u"SELECT id FROM category WHERE name = :name"_s);
    query.bindValue(u":name"_s, name);
    store::exec(query);
    return query.next() ? query.value(0).toInt() : -1;
}

QList<qint64> ids(QSqlQuery& query)
{
    QList<qint64> values;
    while (query.next())
        values << query.value(0).toLongLong();
    return values;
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

    /// A list row's fields by name, as the grids show them.
    QHash<QString, QString> row(qint64 id) const
    {
        QSqlQuery query = store::prepare(db(), store::sql::kSelectProjectRow);
        query.bindValue(u":id"_s, id);
        store::exec(query);
        QHash<QString, QString> fields;
        if (query.next())
            for (const QString& name : {u"id"_s, u"DateCreate"_s, u"Title"_s, u"GUID"_s, u"Budget"_s})
                fields.insert(name, query.value(name).toString());
        return fields;
    }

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
        QCOMPARE(store::tableNames(db()),
                 (QStringList{u"category"_s, u"project_cat"_s, u"projects"_s, u"setCat"_s}));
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

    void guidWidthIsRestoredOnEveryStartKeepingRows()
    {
        // A projects table from before the width was kept: the start rebuilds it.
        store::exec(db(), u"DROP TABLE projects"_s);
        store::exec(db(),
                    u"CREATE TABLE projects (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, link TEXT, "
                    "description TEXT, guid TEXT, DateCreate TEXT, Budget INTEGER, Cy TEXT)"_s);
        const qint64 id =
            insertProject(db(), u"kept"_s, QDateTime(QDate(2013, 12, 11), QTime(19, 40)), 1000, u"руб."_s);

        for (int start = 0; start < 2; ++start) {
            store::upgradeSchema(db());
            QSqlQuery row = store::exec(db(), u"SELECT id, guid, Budget, Cy, DateCreate FROM projects"_s);
            QVERIFY(row.next());
            QCOMPARE(row.value(0).toLongLong(), id);
            QCOMPARE(row.value(1).toString(), u"kept"_s);
            QCOMPARE(row.value(2).toInt(), 1000);
            QCOMPARE(row.value(3).toString(), u"руб."_s);
            QCOMPARE(row.value(4).toString(), u"2013-12-11 19:40:00"_s);
        }
        QVERIFY_THROWS_EXCEPTION(store::StoreError,
                                 insertProject(db(), QString(256, u'g'), QDateTime::currentDateTime()));
        insertProject(db(), QString(255, u'g'), QDateTime::currentDateTime());
        QCOMPARE(count(db(), u"SELECT count(*) FROM projects"_s), 2);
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
        const auto unread = [this](const QString& since, const QString& sql) {
            QSqlQuery query = store::prepare(db(), sql);
            query.bindValue(u":since"_s, since);
            store::exec(query);
            return query.next() ? query.value(0).toInt() : -1;
        };
        const QString since = now.addDays(-2).toString(kDateFormat);
        QCOMPARE(unread(since, store::sql::kCountUnreadRecent), 2);
        QCOMPARE(unread(since, store::sql::kCountUnreadArchived), 1);

        store::setProjectUnread(db(), a, false);
        QCOMPARE(unread(since, store::sql::kCountUnreadRecent), 1);
        store::setProjectUnread(db(), a, true);
        QCOMPARE(unread(since, store::sql::kCountUnreadRecent), 2);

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

        QSqlQuery recent =
            store::prepare(db(), store::sql::kSelectRecentProjectIds + store::sql::kOrderByDateDesc);
        recent.bindValue(u":since"_s, since.toString(kDateFormat));
        store::exec(recent);
        QCOMPARE(ids(recent), (QList<qint64>{newest, boundary}));

        QSqlQuery archive =
            store::prepare(db(), store::sql::kSelectArchivedProjectIds + store::sql::kOrderByDateDesc);
        archive.bindValue(u":since"_s, since.toString(kDateFormat));
        store::exec(archive);
        QCOMPARE(ids(archive), QList<qint64>{older});
    }

    void listOrders_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("guids");
        QTest::newRow("date, newest first")
            << store::sql::kOrderByDateDesc << QStringList{u"b"_s, u"c"_s, u"a"_s};
        QTest::newRow("date, oldest first")
            << store::sql::kOrderByDateAsc << QStringList{u"a"_s, u"c"_s, u"b"_s};
        QTest::newRow("title") << store::sql::kOrderByTitleAsc << QStringList{u"a"_s, u"b"_s, u"c"_s};
        QTest::newRow("title, descending")
            << store::sql::kOrderByTitleDesc << QStringList{u"c"_s, u"b"_s, u"a"_s};
        QTest::newRow("budget") << store::sql::kOrderByBudgetAsc << QStringList{u"c"_s, u"a"_s, u"b"_s};
        QTest::newRow("budget, descending")
            << store::sql::kOrderByBudgetDesc << QStringList{u"b"_s, u"a"_s, u"c"_s};
    }

    void listOrders()
    {
        QFETCH(QString, order);
        QFETCH(QStringList, guids);
        const QDateTime now = QDateTime::currentDateTime();
        insertProject(db(), u"a"_s, now.addSecs(-30), 200, u"USD"_s);
        insertProject(db(), u"b"_s, now.addSecs(-10), 1000, u"USD"_s);
        insertProject(db(), u"c"_s, now.addSecs(-20));
        QSqlQuery list = store::prepare(db(), store::sql::kSelectRecentProjectIds + order);
        list.bindValue(u":since"_s, now.addDays(-2).toString(kDateFormat));
        store::exec(list);
        QStringList found;
        for (const qint64 id : ids(list))
            found << row(id).value(u"GUID"_s);
        QCOMPARE(found, guids);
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
        const QHash<QString, QString> fields = row(id);
        QCOMPARE(fields.value(u"Budget"_s), shown);
        QCOMPARE(fields.value(u"DateCreate"_s), now.toString(kDateFormat));
        QCOMPARE(fields.value(u"Title"_s), u"Проект p"_s);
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
