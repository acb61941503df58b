// The user's marks on projects (favourite, answered, hidden): how they are written, what the
// lists, counts and headlines make of them, and that restarts, compaction and the start-up
// upgrade keep them. Real database files made from data/db.sql.

#include "store/Compaction.h"
#include "store/Connection.h"
#include "store/ProjectLists.h"
#include "store/ProjectMarks.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Script.h"
#include "store/Sql.h"
#include "store/UnreadProjects.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;
using namespace Qt::StringLiterals;
using kestrova::test::queryPlan;

namespace {

// The store's own date format, so the dates written here take the form the store writes.
const QString kDateFormat = store::sql::kDateTimeFormat;

// Inserts a project whose title, link and guid derive from `guid`, with the given creation time,
// and returns the new key.
qint64 insertProject(const QSqlDatabase& db, const QString& guid, const QDateTime& created)
{
    QSqlQuery insert = store::prepare(db, store::sql::kInsertProject);
    insert.bindValue(u":title"_s, QString(u"Проект "_s + guid));
    insert.bindValue(u":link"_s, QString(u"https://freelance.example/projects/"_s + guid));
    insert.bindValue(u":description"_s, u"Описание"_s);
    insert.bindValue(u":guid"_s, guid);
    insert.bindValue(u":DateCreate"_s, created.toString(kDateFormat));
    insert.bindValue(u":Budget"_s, 100);
    insert.bindValue(u":Cy"_s, u"руб."_s);
    store::exec(insert);
    return insert.lastInsertId().toLongLong();
}

/// "guid:Favourite:AnsweredAt:Hidden" of every project, by key.
QStringList marksOf(const QSqlDatabase& db)
{
    // A null AnsweredAt shows as '-', so an unmarked project reads "r2:0:-:0" and an answered one
    // carries its time in the third field.
    QSqlQuery query = store::exec(
        db, u"SELECT guid, Favourite, ifnull(AnsweredAt, '-'), Hidden FROM projects ORDER BY id"_s);
    QStringList marks;
    while (query.next())
        marks << QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                             query.value(3).toString()}
                     .join(u':');
    return marks;
}

/// The guids of `ids`, in that order.
QStringList guidsOf(const QSqlDatabase& db, const std::vector<qint64>& ids)
{
    // Relies on readProjectRows returning rows in the order of `ids`, so lists compare by
    // position.
    QStringList guids;
    for (const store::ProjectRow& row : store::readProjectRows(db, ids))
        guids << row.guid;
    return guids;
}

// The time handed to setProjectMark for Answered; the tests expect it stored as "2026-12-10
// 14:30:00".
const QDateTime kAnswered = QDateTime(QDate(2026, 12, 10), QTime(14, 30));

} // namespace

class TestProjectMarks : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    store::Connection m_connection;
    // Taken once per test object, so each test's projects and spanBoundary(m_now) are measured
    // from the same moment.
    QDateTime m_now = QDateTime::currentDateTime();
    QSqlDatabase db() const { return m_connection.database(); }

    /// Three recent projects (r1 newest) and two of the archive (a1 newer), keys in that order.
    std::vector<qint64> fill()
    {
        // r1 to r3 are one, two and three minutes old, a1 and a2 four and five days old; the tests
        // expect the r projects in Recent and the a projects in Archive.
        std::vector<qint64> ids;
        for (int i = 1; i <= 3; ++i)
            ids.push_back(insertProject(db(), u"r%1"_s.arg(i), m_now.addSecs(-60 * i)));
        for (int i = 1; i <= 2; ++i)
            ids.push_back(insertProject(db(), u"a%1"_s.arg(i), m_now.addDays(-3 - i)));
        return ids;
    }
    QStringList list(store::ProjectSpan span, bool withHidden = false) const
    {
        // Keys by date, newest first as the expected lists show; hidden projects are included only
        // when withHidden is set.
        return guidsOf(db(), store::readProjectIds(db(), span, store::spanBoundary(m_now),
                                                   store::ProjectOrder::Date, false, withHidden));
    }

private slots:
    // Each test gets a new database file with upgradeSchema applied, as at a start of the program.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(m_dir.filePath(u"db.mdb"_s));
        m_connection.openFile(test::makeDatabase(m_dir.path()));
        store::upgradeSchema(db());
    }
    void cleanup() { m_connection.close(); }

    // Only r1 and a2 get the mark, so r2 shows what an untouched project keeps. Answered stores
    // the given time, and clearing a mark puts back 0, or null for AnsweredAt.
    void marksAreSetAndClearedOnEverySelectedProject_data()
    {
        QTest::addColumn<int>("mark");
        QTest::addColumn<QStringList>("set");     // after r1 and a2 get the mark
        QTest::addColumn<QStringList>("cleared"); // after it is taken from a2 again
        QTest::newRow("favourite") << int(store::ProjectMark::Favourite)
                                   << QStringList{u"r1:1:-:0"_s, u"r2:0:-:0"_s, u"a2:1:-:0"_s}
                                   << QStringList{u"r1:1:-:0"_s, u"r2:0:-:0"_s, u"a2:0:-:0"_s};
        QTest::newRow("answered") << int(store::ProjectMark::Answered)
                                  << QStringList{u"r1:0:2026-12-10 14:30:00:0"_s, u"r2:0:-:0"_s,
                                                 u"a2:0:2026-12-10 14:30:00:0"_s}
                                  << QStringList{u"r1:0:2026-12-10 14:30:00:0"_s, u"r2:0:-:0"_s,
                                                 u"a2:0:-:0"_s};
        QTest::newRow("hidden") << int(store::ProjectMark::Hidden)
                                << QStringList{u"r1:0:-:1"_s, u"r2:0:-:0"_s, u"a2:0:-:1"_s}
                                << QStringList{u"r1:0:-:1"_s, u"r2:0:-:0"_s, u"a2:0:-:0"_s};
    }

    // a2 is five days old, so the mark must reach archive projects as well as recent ones.
    void marksAreSetAndClearedOnEverySelectedProject()
    {
        QFETCH(int, mark);
        QFETCH(QStringList, set);
        QFETCH(QStringList, cleared);
        const qint64 r1 = insertProject(db(), u"r1"_s, m_now);
        insertProject(db(), u"r2"_s, m_now);
        const qint64 a2 = insertProject(db(), u"a2"_s, m_now.addDays(-5));
        store::setProjectMark(db(), {r1, a2}, store::ProjectMark(mark), true, kAnswered);
        QCOMPARE(marksOf(db()), set);
        store::setProjectMark(db(), {a2}, store::ProjectMark(mark), false);
        QCOMPARE(marksOf(db()), cleared);
        store::setProjectMark(db(), {}, store::ProjectMark(mark), true, kAnswered); // nothing selected
        QCOMPARE(marksOf(db()), cleared);
    }

    // r2 and a1 are hidden, r2 and a2 are favourites. Unread counts leave out hidden projects:
    // Recent counts r1 and r3, Archive only a2, and Favourites only a2 because r2 is hidden.
    void hiddenProjectsLeaveTheListsAndTheCounts()
    {
        const std::vector<qint64> ids = fill(); // r1 r2 r3 a1 a2, all unread
        store::setProjectMark(db(), {ids[1], ids[3]}, store::ProjectMark::Hidden, true);
        store::setProjectMark(db(), {ids[1], ids[4]}, store::ProjectMark::Favourite, true);

        QCOMPARE(list(store::ProjectSpan::Recent), (QStringList{u"r1"_s, u"r3"_s}));
        QCOMPARE(list(store::ProjectSpan::Archive), (QStringList{u"a2"_s}));
        // "Показать скрытые" brings them back in their places.
        QCOMPARE(list(store::ProjectSpan::Recent, true), (QStringList{u"r1"_s, u"r2"_s, u"r3"_s}));
        QCOMPARE(list(store::ProjectSpan::Archive, true), (QStringList{u"a1"_s, u"a2"_s}));
        // Every favourite, whatever its age, hidden or not.
        QCOMPARE(list(store::ProjectSpan::Favourites), (QStringList{u"r2"_s, u"a2"_s}));

        const QString since = store::spanBoundary(m_now);
        QCOMPARE(store::countUnreadProjects(db(), store::ProjectSpan::Recent, since), 2);
        QCOMPARE(store::countUnreadProjects(db(), store::ProjectSpan::Archive, since), 1);
        QCOMPARE(store::countUnreadProjects(db(), store::ProjectSpan::Favourites, since), 1);
        // A notification never names a hidden project.
        QList<qint64> told;
        for (const store::ProjectHeadline& headline :
             store::readProjectHeadlines(db(), {ids[0], ids[1], ids[2], ids[3]}))
            told << headline.id;
        // Of r1, r2, r3 and a1, only the unhidden r1 and r3 remain.
        QCOMPARE(told, (QList<qint64>{ids[0], ids[2]}));

        // "Вернуть".
        store::setProjectMark(db(), {ids[1]}, store::ProjectMark::Hidden, false);
        QCOMPARE(list(store::ProjectSpan::Recent), (QStringList{u"r1"_s, u"r2"_s, u"r3"_s}));
        // With r2 back, three recent projects are unread again.
        QCOMPARE(store::countUnreadProjects(db(), store::ProjectSpan::Recent, since), 3);
    }

    void listRowsCarryTheMarks()
    {
        const std::vector<qint64> ids = fill();
        store::setProjectMark(db(), {ids[0]}, store::ProjectMark::Favourite, true);
        store::setProjectMark(db(), {ids[0], ids[1]}, store::ProjectMark::Answered, true, kAnswered);
        store::setProjectMark(db(), {ids[1]}, store::ProjectMark::Hidden, true);
        // answeredAt is an empty string where nothing was answered; each row carries only its own
        // marks.
        const std::vector<store::ProjectRow> rows = store::readProjectRows(db(), {ids[0], ids[1], ids[2]});
        QCOMPARE((std::vector<bool>{rows[0].favourite, rows[1].favourite, rows[2].favourite}),
                 (std::vector<bool>{true, false, false}));
        QCOMPARE((QStringList{rows[0].answeredAt, rows[1].answeredAt, rows[2].answeredAt}),
                 (QStringList{u"2026-12-10 14:30:00"_s, u"2026-12-10 14:30:00"_s, QString()}));
        QCOMPARE((std::vector<bool>{rows[0].hidden, rows[1].hidden, rows[2].hidden}),
                 (std::vector<bool>{false, true, false}));
    }

    // Each list or count statement must use the index of the mark it filters on.
    void listsReadTheirIndexes_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("index");
        QTest::newRow("hidden keys") << store::sql::kSelectHiddenProjectIds
                                     << u"COVERING INDEX projects_hidden"_s;
        QTest::newRow("unread favourites") << store::sql::kCountUnreadFavourites << u"projects_favourite"_s;
        QTest::newRow("hidden unread") << store::sql::kCountHiddenUnreadArchived << u"projects_hidden"_s;
        QTest::newRow("favourites by date")
            << store::sql::kSelectFavouriteProjectIds + store::sql::kOrderByDateDesc
            << u"projects_favourite"_s;
    }

    // fill gives the table rows before the plan is read. A line of exactly "SCAN projects", at the
    // end or before a newline, is a full table scan; lines reading "SCAN projects USING ..." pass.
    void listsReadTheirIndexes()
    {
        QFETCH(QString, statement);
        QFETCH(QString, index);
        fill();
        const QString plan = queryPlan(db(), statement);
        QVERIFY2(plan.contains(index), qPrintable(plan));
        QVERIFY2(!plan.contains(u"SCAN projects\n"_s) && !plan.endsWith(u"SCAN projects"_s),
                 qPrintable(plan));
    }

    // Compacts twice with the connection closed, first into copy.mdb and then in place. Both
    // files, opened and upgraded as at a start, must still hold the marks of the four remaining
    // projects.
    void marksSurviveARestartAndCompaction()
    {
        const std::vector<qint64> ids = fill();
        store::setProjectMark(db(), {ids[0]}, store::ProjectMark::Favourite, true);
        store::setProjectMark(db(), {ids[1]}, store::ProjectMark::Answered, true, kAnswered);
        store::setProjectMark(db(), {ids[3]}, store::ProjectMark::Hidden, true);
        const QStringList marks = marksOf(db());
        // Rows removed by another tool leave free pages behind, so compaction has work.
        store::exec(db(), u"DELETE FROM projects WHERE guid = 'r3'"_s);
        const QStringList kept = marksOf(db());
        QCOMPARE(kept.size(), marks.size() - 1);

        // Closed first, because compaction leaves a database that is open untouched.
        m_connection.close();
        const QString path = m_dir.filePath(u"db.mdb"_s);
        store::compactDatabase(path, m_dir.filePath(u"copy.mdb"_s));
        store::compactDatabase(path);
        for (const QString& file : {path, m_dir.filePath(u"copy.mdb"_s)}) {
            store::Connection again;
            again.openFile(file);
            store::upgradeSchema(again.database());
            QCOMPARE(marksOf(again.database()), kept);
        }
        // Reopened so cleanup finds the connection as init left it.
        m_connection.openFile(path);
    }

    // One older projects table with Unread but none of the mark columns, and one from version 1.1
    // that also lacks the guid check.
    void anOlderFileGetsTheMarksWithDefaults_data()
    {
        QTest::addColumn<QString>("projects"); // the table's definition in an older file
        QTest::newRow("previous version")
            << u"CREATE TABLE projects (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, link TEXT, "
               "description TEXT, guid TEXT CHECK (length(guid) <= 255), DateCreate TEXT, Budget INTEGER, "
               "Cy TEXT, DescriptionEdited INTEGER NOT NULL DEFAULT 0, TitleSortKey TEXT, "
               "Unread INTEGER NOT NULL DEFAULT 1)"_s;
        QTest::newRow("version 1.1, rebuilt for the guid's width")
            << u"CREATE TABLE projects (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, link TEXT, "
               "description TEXT, guid TEXT, DateCreate TEXT, Budget INTEGER, Cy TEXT)"_s;
    }

    // After the upgrade both inserted rows must have 0, null and 0, and still list in Archive
    // because their 2020 dates are older than spanBoundary(m_now).
    void anOlderFileGetsTheMarksWithDefaults()
    {
        QFETCH(QString, projects);
        QTemporaryDir dir;
        const QString path = test::makeOlderDatabase(dir.path(), projects);
        store::Connection older;
        older.openFile(path);
        for (const QString& guid : {u"old1"_s, u"old2"_s})
            store::exec(older.database(),
                        u"INSERT INTO projects (title, link, description, guid, DateCreate, "
                        "Budget, Cy) VALUES ('Старый', '', '', '%1', '2020-01-01 10:00:00', 0, "
                        "'')"_s.arg(guid));
        QVERIFY(store::upgradeNeeded(older.database()));
        store::upgradeSchema(older.database());
        QCOMPARE(marksOf(older.database()), (QStringList{u"old1:0:-:0"_s, u"old2:0:-:0"_s}));
        QCOMPARE(guidsOf(older.database(),
                         store::readProjectIds(older.database(), store::ProjectSpan::Archive,
                                               store::spanBoundary(m_now), store::ProjectOrder::Date, true)),
                 (QStringList{u"old1"_s, u"old2"_s}));

        // Set once, the marks stay through the next start's upgrade, which finds nothing to do.
        store::setProjectMark(older.database(), {1}, store::ProjectMark::Favourite, true);
        // Keys 1 and 2 are old1 and old2, the first rows of the newly made table.
        store::setProjectMark(older.database(), {2}, store::ProjectMark::Hidden, true);
        // Nothing is left to upgrade, so the second upgradeSchema must keep the values just set.
        QVERIFY(!store::upgradeNeeded(older.database()));
        store::upgradeSchema(older.database());
        QCOMPARE(marksOf(older.database()), (QStringList{u"old1:1:-:0"_s, u"old2:0:-:1"_s}));
    }

    // Sets one mark of each kind, then rewrites the stored CREATE TABLE text without the guid
    // check. After the reopen the connection reads the changed schema, upgradeNeeded must ask for
    // the rebuild, and the rebuilt table must keep every mark.
    void theGuidRebuildKeepsTheMarks()
    {
        const std::vector<qint64> ids = fill();
        store::setProjectMark(db(), {ids[0]}, store::ProjectMark::Favourite, true);
        store::setProjectMark(db(), {ids[2]}, store::ProjectMark::Answered, true, kAnswered);
        store::setProjectMark(db(), {ids[4]}, store::ProjectMark::Hidden, true);
        const QStringList marks = marksOf(db());
        // Another tool rewrote the table without the guid's width check: the start rebuilds it.
        store::exec(db(), u"PRAGMA writable_schema = ON"_s);
        store::exec(db(), u"UPDATE sqlite_master SET sql = replace(sql, 'CHECK (length(guid) <= 255)', '') "
                          "WHERE name = 'projects'"_s);
        store::exec(db(), u"PRAGMA writable_schema = OFF"_s);
        m_connection.close();
        m_connection.openFile(m_dir.filePath(u"db.mdb"_s));
        QVERIFY(store::upgradeNeeded(db()));
        store::upgradeSchema(db());
        QCOMPARE(marksOf(db()), marks);
        // a2 stays hidden after the rebuild, so Archive lists a1 alone.
        QCOMPARE(list(store::ProjectSpan::Archive), (QStringList{u"a1"_s}));
    }
};

QTEST_GUILESS_MAIN(TestProjectMarks)
#include "tst_projectmarks.moc"
