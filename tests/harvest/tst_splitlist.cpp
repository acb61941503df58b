/*
 * Checks splitList on a table of separators and texts: each part is trimmed of blanks and control
 * characters but keeps a no-break space, an empty part before or between separators stays as an
 * empty string, a trailing separator adds no part, and a text of blanks alone gives no parts.
 */
#include "harvest/SplitList.h"

#include <QTest>

using kestrova::harvest::splitList;
using namespace Qt::StringLiterals;

class TestSplitList : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");

        const QString semicolon = QStringLiteral(";");
        const QString slash = QStringLiteral(" / ");
        QTest::newRow("trailing separator") << semicolon << u"a; b;"_s << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("empty middle part") << semicolon << u"a;;b"_s << QStringList{u"a"_s, QString(), u"b"_s};
        QTest::newRow("leading separator") << semicolon << u";a"_s << QStringList{QString(), u"a"_s};
        QTest::newRow("empty text") << semicolon << QString() << QStringList{};
        QTest::newRow("blanks only") << semicolon << u" \t "_s << QStringList{};
        QTest::newRow("no separator") << semicolon << u"  word \r\n"_s << QStringList{u"word"_s};
        // A lone separator gives one empty part, the one before it.
        QTest::newRow("separator alone") << semicolon << u";"_s << QStringList{QString()};
        QTest::newRow("control characters trimmed")
            << semicolon << u"\x01" "a\x1f;b"_s << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("no-break space kept") << semicolon << u"\u00a0a"_s << QStringList{u"\u00a0a"_s};
        QTest::newRow("category entry")
            << slash << u"Дизайн / Логотипы / Прочее"_s << QStringList{u"Дизайн"_s, u"Логотипы"_s, u"Прочее"_s};
        // The separator is matched exactly, so " / " needs its blanks, and "X" doesn't match "x".
        QTest::newRow("slash without blanks") << slash << u"Дизайн/Логотипы"_s << QStringList{u"Дизайн/Логотипы"_s};
        QTest::newRow("case counts") << u"X"_s << u"axb"_s << QStringList{u"axb"_s};
    }

    void split()
    {
        QFETCH(QString, separator);
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QCOMPARE(splitList(separator, text), parts);
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestSplitList)
#include "tst_splitlist.moc"
