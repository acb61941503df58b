#pragma once

#include <QString>

namespace kestrova::test {

/// The text of data/db.sql, the script of the shipped database.
QString shippedScript();

/// Creates `dir`/`name` from data/db.sql, as the build makes the shipped db.mdb; returns its path.
QString makeDatabase(const QString& dir, const QString& name = QStringLiteral("db.mdb"));

/// The path of a file under tests/data.
QString testData(const QString& name);

} // namespace kestrova::test
