// How a description the exchange wrote in HTML reads in the details panel.

#include "ui/main/DescriptionText.h"

#include <QTest>

using namespace kestrova;
using namespace Qt::StringLiterals;

// Data-driven checks of ui::readableText, which turns a stored description into the text the panel
// shows, and of ui::webAddressAt, which finds the web address covering a position in that text.
class TestDescriptionText : public QObject
{
    Q_OBJECT

private slots:
    void readableText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");

        // Text without tags comes back unchanged, with its outer blanks and its newline, so
        // nothing is trimmed.
        QTest::newRow("plain text stays") << u"  Нужен сайт.\nСрочно.  "_s << u"  Нужен сайт.\nСрочно.  "_s;
        QTest::newRow("line breaks") << u"Первое<br>второе<br/>третье<BR />четвёртое"_s
                                     << u"Первое\nвторое\nтретье\nчетвёртое"_s;
        // Paragraphs and list items become lines, each item led by a bullet and a space, with no
        // empty line at the start or the end.
        QTest::newRow("paragraphs and lists")
            << u"<p>Задача:</p><ul><li>вёрстка</li><li>PHP</li></ul>"_s << u"Задача:\n• вёрстка\n• PHP"_s;
        QTest::newRow("inline tags go, their text stays, a link keeps its address")
            << u"Нужен <b>срочно</b> <a href=\"https://x.example\">сайт</a>"_s
            << u"Нужен срочно сайт (https://x.example)"_s;
        // When the link text equals its address, the address is not repeated in brackets.
        QTest::newRow("a link that says its address is written once")
            << u"ТЗ: <a href='https://x.example/tz.pdf'>https://x.example/tz.pdf</a>"_s
            << u"ТЗ: https://x.example/tz.pdf"_s;
        // An unquoted href is read up to the closing angle bracket, and the entity inside it is
        // decoded as it would be in text.
        QTest::newRow("a link without text: its address")
            << u"Файл: <a href=https://x.example/a?b=1&amp;c=2></a>."_s
            << u"Файл: https://x.example/a?b=1&c=2."_s;
        QTest::newRow("an address of another scheme is kept as written")
            << u"<a href=\"mailto:me@x.example\">почта</a>"_s << u"почта (mailto:me@x.example)"_s;
        QTest::newRow("entities") << u"R&amp;D &mdash; &laquo;под ключ&raquo; &#8470;5 &#x20BD;"_s
                                  << u"R&D — «под ключ» №5 ₽"_s;
        QTest::newRow("escaped tags stay text")
            << u"Пример: &lt;b&gt;жирный&lt;/b&gt;"_s << u"Пример: <b>жирный</b>"_s;
        QTest::newRow("no HTML element: text that looks like a tag")
            << u"Логотип, стиль <минимализм>, размер <1 МБ"_s
            << u"Логотип, стиль <минимализм>, размер <1 МБ"_s;
        // &#0; is not turned into a character; it stays as written, like an unknown entity name.
        QTest::newRow("unknown entity stays") << u"a &foo; b &#0; c"_s << u"a &foo; b &#0; c"_s;
        // Four breaks in a row give only two newlines, that is one empty line between a and b.
        QTest::newRow("many breaks become one empty line") << u"a<br><br><br><br>b"_s << u"a\n\nb"_s;
    }

    void readableText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(ui::readableText(stored), shown);
    }

    void webAddressAt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("address");
        // One text serves every row; its first address starts at index 4, after "ТЗ (", so
        // position 10 lies inside it.
        const QString text = u"ТЗ (https://x.example/tz.pdf). Сайт: http://y.example, почта mailto:a@b"_s;
        QTest::newRow("inside the first") << text << 10 << u"https://x.example/tz.pdf"_s;
        // The bracket right after the address is not part of it, so a position on it finds
        // nothing.
        QTest::newRow("the closing bracket is no part of it") << text << int(text.indexOf(u')')) << QString();
        QTest::newRow("the sentence's comma is no part of it")
            << text << int(text.indexOf(u"y.ex"_s)) << u"http://y.example"_s;
        // A mailto address is not found even with the position at its start.
        QTest::newRow("no other scheme") << text << int(text.indexOf(u"mailto"_s)) << QString();
        QTest::newRow("plain words") << text << 1 << QString();
    }

    void webAddressAt()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, address);
        QCOMPARE(ui::webAddressAt(text, position), address);
    }
};

QTEST_GUILESS_MAIN(TestDescriptionText)
#include "tst_descriptiontext.moc"
