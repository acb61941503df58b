#include "tests/support/TestDatabase.h"

#include "store/Script.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace kestrova::test {

QString shippedScript()
{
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

QString testData(const QString& name) { return QDir(QStringLiteral(KESTROVA_TEST_DATA)).filePath(name); }

} // namespace kestrova::test
