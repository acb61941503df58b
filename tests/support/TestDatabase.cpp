/*
 * Builds SQLite test databases from the shipped schema script, locates files under the test data
 * directory, reads text files and reports query plans. makeOlderDatabase rewrites the schema text
 * before creating the database, so migrations can be tested against an older projects table.
 */
#include "tests/support/TestDatabase.h"

#include "store/Query.h"
#include "store/Script.h"
#include "store/Sql.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

namespace kestrova::test {

QString shippedScript()
{
    // The script path is fixed at build time, and an unreadable script ends the run.
    QFile file(QStringLiteral(KESTROVA_DB_SQL));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", KESTROVA_DB_SQL);
    return QString::fromUtf8(file.readAll());
}

QString makeDatabase(const QString& dir, const QString& name)
{
    const QString path = QDir(dir).filePath(name);
    store::createDatabase(path, shippedScript());
    return path;
}

QString testData(const QString& name)
{
    return QDir(QStringLiteral(KESTROVA_TEST_DATA)).filePath(name);
}

QString makeOlderDatabase(const QString& dir, const QString& projectsTable)
{
    const QString path = QDir(dir).filePath(QStringLiteral("old.mdb"));
    QString script = shippedScript();
    // Everything from the projects CREATE TABLE up to the project_cat one is replaced with the
    // given definition plus the two indexes written here.
    const qsizetype from = script.indexOf(QStringLiteral("CREATE TABLE projects"));
    const qsizetype to = script.indexOf(QStringLiteral("CREATE TABLE project_cat"));
    script.replace(from, to - from,
                   projectsTable + QStringLiteral("; CREATE INDEX projects_guid ON projects (guid); "
                                                  "CREATE INDEX projects_date ON projects (DateCreate);\n"));
    store::createDatabase(path, script);
    return path;
}

QString fileText(const QString& path)
{
    QFile file(path);
    // Yields an empty string when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString queryPlan(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery plan = store::prepare(db, QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
    // Binds :since to the current time, because the statement cannot run for its plan while a
    // placeholder is unbound.
    if (statement.contains(QStringLiteral(":since")))
        plan.bindValue(QStringLiteral(":since"),
                       QDateTime::currentDateTime().toString(store::sql::kDateTimeFormat));
    store::exec(plan);
    QStringList steps;
    while (plan.next())
        steps << plan.value(3).toString();
    return steps.join(u'\n');
}

} // namespace kestrova::test
