#include "harvest/FeedDate.h"
#include "harvest/FeedItem.h"
#include "harvest/FeedReader.h"
#include "harvest/HarvestError.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QTest>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

/// An item with the six elements; `inner` replaces or adds children.
QByteArray item(const QByteArray& guid, const QByteArray& extra = {})
{
    return "<item><title>T " + guid + "</title><link>L</link><description>D</description><guid>" + guid +
           "</guid><category>C</category><pubDate>Wed, 11 Dec 2019 16:40:00 GMT</pubDate>" + extra +
           "</item>";
}

QByteArray rss(const QByteArray& channelContent)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n  <channel>\n" +
           channelContent + "\n  </channel>\n</rss>\n";
}

QStringList guids(const harvest::FeedDocument& document)
{
    QStringList list;
    for (const harvest::RawFeedItem& raw : document.items)
        list << raw.guid;
    return list;
}

} // namespace

class TestFeedReading : public QObject
{
    Q_OBJECT

private slots:
    void parseFeedDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("local"); // empty: the text can't be read

        // The tests run in Europe/Moscow: UTC+4 from 2011 to 2014, UTC+3 since; before 2011 it
        // had daylight saving (UTC+4 in summer, UTC+3 in winter).
        QTest::newRow("exchange form") << u"Wed, 11 Dec 2019 16:40:00 GMT"_s << u"2019-12-11 19:40:00"_s;
        QTest::newRow("offset of that year")
            << u"Wed, 11 Dec 2013 16:40:00 GMT"_s << u"2013-12-11 20:40:00"_s;
        QTest::newRow("summer time") << u"Thu, 01 Jul 2010 16:40:00 GMT"_s << u"2010-07-01 20:40:00"_s;
        QTest::newRow("winter time") << u"Fri, 01 Jan 2010 16:40:00 GMT"_s << u"2010-01-01 19:40:00"_s;
        QTest::newRow("next day") << u"Wed, 11 Dec 2019 22:30:00 GMT"_s << u"2019-12-12 01:30:00"_s;
        QTest::newRow("one-digit day") << u"Sun, 1 Dec 2019 16:40:00 GMT"_s << u"2019-12-01 19:40:00"_s;
        QTest::newRow("month in small letters")
            << u"wed, 11 dec 2019 16:40:00 gmt"_s << u"2019-12-11 19:40:00"_s;
        QTest::newRow("zone is never read")
            << u"Wed, 11 Dec 2019 16:40:00 +0300"_s << u"2019-12-11 19:40:00"_s;
        QTest::newRow("no zone") << u"Wed, 11 Dec 2019 16:40:00"_s << u"2019-12-11 19:40:00"_s;
        QTest::newRow("every month") << u"Mon, 05 May 2025 00:00:00 GMT"_s << u"2025-05-05 03:00:00"_s;
        QTest::newRow("no seconds") << u"Wed, 11 Dec 2019 16:40"_s << u"2019-12-11 19:40:00"_s;
        QTest::newRow("no seconds, zone cut in") << u"Wed, 11 Dec 2019 16:40 GMT"_s << QString();
        QTest::newRow("two-digit year") << u"Wed, 11 Dec 19 16:40:00 GMT"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no day name") << u"11 Dec 2019 16:40:00 GMT"_s << QString();
        QTest::newRow("unknown month") << u"Wed, 11 Foo 2019 16:40:00 GMT"_s << QString();
        QTest::newRow("no such day") << u"Fri, 31 Feb 2019 16:40:00 GMT"_s << QString();
        QTest::newRow("no such hour") << u"Wed, 11 Dec 2019 25:40:00 GMT"_s << QString();
        QTest::newRow("ISO form") << u"2019-12-11T16:40:00Z"_s << QString();
    }

    void parseFeedDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, local);
        if (local.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(harvest::HarvestError, harvest::ParseFeedDate(text));
            return;
        }
        const QDateTime time = harvest::ParseFeedDate(text);
        QCOMPARE(time.timeSpec(), Qt::LocalTime);
        QCOMPARE(time.toString(u"yyyy-MM-dd HH:mm:ss"_s), local);
    }

    void cleanFeedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("angle brackets") << u"A &lt;b&gt; B"_s << u"A <b> B"_s;
        QTest::newRow("letter case ignored") << u"&LT;i&Gt;"_s << u"<i>"_s;
        QTest::newRow("apostrophe") << u"it&#039;s"_s << u"it's"_s;
        QTest::newRow("double quote becomes apostrophe") << u"say \"hi\""_s << u"say 'hi'"_s;
        QTest::newRow("nothing else decoded") << u"&amp; &quot; &nbsp;"_s << u"&amp; &quot; &nbsp;"_s;
        QTest::newRow("no second decoding") << u"&amp;lt;"_s << u"&amp;lt;"_s;
    }

    void cleanFeedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        QCOMPARE(harvest::cleanFeedText(text), cleaned);
    }

    void cleanCategoryLine_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("line");
        QTest::newRow("two entries")
            << u"<category>Разработка сайтов / Веб-программирование<br/>Программирование</category>"_s
            << u"Разработка сайтов / Веб-программирование;Программирование"_s;
        QTest::newRow("letter case ignored") << u"<CATEGORY>A<BR/>B<br />C</Category>"_s << u"A;B;C"_s;
        QTest::newRow("empty element stays as it is") << u"<category/>"_s << u"<category/>"_s;
    }

    void cleanCategoryLine()
    {
        QFETCH(QString, markup);
        QFETCH(QString, line);
        QCOMPARE(harvest::cleanCategoryLine(markup), line);
    }

    void readDocument_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<QStringList>("guids");

        QTest::newRow("items in order") << rss(item("a") + item("b")) << true << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("channel of any name")
            << QByteArray("<rss><feed>" + item("a") + "</feed></rss>") << true << QStringList{u"a"_s};
        QTest::newRow("only the first child is walked")
            << QByteArray("<rss><channel>" + item("a") + "</channel><channel>" + item("b") +
                          "</channel></rss>")
            << true << QStringList{u"a"_s};
        QTest::newRow("other children passed over")
            << rss("<title>x</title>" + item("a").replace("<item>", "<Item>").replace("</item>", "</Item>") +
                   "<entry>" + item("b") + "</entry>" + item("c"))
            << true << QStringList{u"c"_s};
        QTest::newRow("prefixed item is no item")
            << QByteArray("<rss xmlns:r=\"urn:r\"><channel>" + item("a").replace("item>", "r:item>") +
                          item("b") + "</channel></rss>")
            << true << QStringList{u"b"_s};
        QTest::newRow("a comment first is a channel without children")
            << QByteArray("<rss><!-- c --><channel>" + item("a") + "</channel></rss>") << true
            << QStringList{};
        QTest::newRow("text first is a channel without children")
            << QByteArray("<rss>x<channel>" + item("a") + "</channel></rss>") << true << QStringList{};
        QTest::newRow("empty channel") << rss({}) << true << QStringList{};
        QTest::newRow("document element without child nodes")
            << QByteArray("<rss/>") << false << QStringList{};
        QTest::newRow("document element with blanks only")
            << QByteArray("<rss>\n  </rss>") << false << QStringList{};
        QTest::newRow("broken after the items: nothing kept")
            << QByteArray(rss(item("a") + item("b")).replace("</rss>", "</rs>")) << false << QStringList{};
        QTest::newRow("an error page")
            << QByteArray("<html><body>Not found</body>") << false << QStringList{};
        QTest::newRow("not XML") << QByteArray("Service unavailable") << false << QStringList{};
        QTest::newRow("empty body") << QByteArray() << false << QStringList{};
        QTest::newRow("undeclared entity") << rss(item("a", "<x>&nbsp;</x>")) << false << QStringList{};
        QByteArray deep = QByteArray("<x>").repeated(100000) + QByteArray("</x>").repeated(100000);
        QTest::newRow("hostile nesting is read in one pass")
            << rss(item("a", deep) + item("b")) << true << QStringList{u"a"_s, u"b"_s};
    }

    void readDocument()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, wellFormed);
        QFETCH(QStringList, guids);
        const harvest::FeedDocument document = harvest::readFeed(body);
        QCOMPARE(document.wellFormed, wellFormed);
        QCOMPARE(document.error.isEmpty(), wellFormed);
        QCOMPARE(::guids(document), guids);
    }

    void readItem_data()
    {
        QTest::addColumn<QByteArray>("children");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("category");

        const QByteArray rest = "<link>L</link><description>D</description><guid>g</guid>"
                                "<pubDate>Wed, 11 Dec 2019 16:40:00 GMT</pubDate>";
        const QByteArray category = "<category>C</category>";
        const QByteArray title = "<title>T</title>";
        QTest::newRow("text") << title + category + rest << true << u"T"_s << u"<category>C</category>"_s;
        QTest::newRow("CDATA") << "<title><![CDATA[a <b> & c]]></title>" + category + rest << true
                               << u"a <b> & c"_s << u"<category>C</category>"_s;
        QTest::newRow("blanks around CDATA") << "<title>\n  <![CDATA[x]]>\n</title>" + category + rest << true
                                             << u"x"_s << u"<category>C</category>"_s;
        QTest::newRow("entities decoded once")
            << "<title>A &amp;lt;b&amp;gt; &#x42;</title>" + category + rest << true << u"A &lt;b&gt; B"_s
            << u"<category>C</category>"_s;
        QTest::newRow("no child node")
            << "<title/>" + category + rest << true << QString() << u"<category>C</category>"_s;
        QTest::newRow("blanks only") << "<title>  </title>" + category + rest << true << QString()
                                     << u"<category>C</category>"_s;
        QTest::newRow("first of two titles")
            << title + "<title>U</title>" + category + rest << true << u"T"_s << u"<category>C</category>"_s;
        QTest::newRow("category markup")
            << title + "<category>Дизайн / Логотипы<br/>A &amp; B<br />C</category><category>X</category>" +
                   rest
            << true << u"T"_s << u"<category>Дизайн / Логотипы<br/>A &amp; B<br/>C</category>"_s;
        QTest::newRow("category with CDATA and attribute")
            << title + "<category domain=\"d\"><![CDATA[A]]></category>" + rest << true << u"T"_s
            << u"<category domain=\"d\"><![CDATA[A]]></category>"_s;
        QTest::newRow("empty category") << title + "<category/>" + rest << true << u"T"_s << u"<category/>"_s;
        QTest::newRow("element inside a title")
            << "<title>a <b>c</b></title>" + category + rest << false << QString() << QString();
        QTest::newRow("text and CDATA")
            << "<title>a<![CDATA[b]]></title>" + category + rest << false << QString() << QString();
        QTest::newRow("two CDATA sections") << "<title><![CDATA[a]]><![CDATA[b]]></title>" + category + rest
                                            << false << QString() << QString();
        QTest::newRow("comment in a title")
            << "<title>a<!-- c --></title>" + category + rest << false << QString() << QString();
        QTest::newRow("first title unreadable")
            << "<title><b/></title><title>T</title>" + category + rest << false << QString() << QString();
        QTest::newRow("title missing") << category + rest << false << QString() << QString();
        QTest::newRow("name in other letter case")
            << "<Title>T</Title>" + category + rest << false << QString() << QString();
        QTest::newRow("category missing") << title + rest << false << QString() << QString();
        QTest::newRow("title of a child is not the item's")
            << "<x><title>T</title></x>" + category + rest << false << QString() << QString();
    }

    void readItem()
    {
        QFETCH(QByteArray, children);
        QFETCH(bool, readable);
        QFETCH(QString, title);
        QFETCH(QString, category);

        const harvest::FeedDocument document = harvest::readFeed(rss("<item>" + children + "</item>"));
        QVERIFY(document.wellFormed);
        QCOMPARE(document.items.size(), 1);
        const harvest::RawFeedItem& raw = document.items.first();
        QCOMPARE(raw.fault.isEmpty(), readable);
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(harvest::HarvestError, harvest::makeFeedItem(raw));
            return;
        }
        QCOMPARE(raw.title, title);
        QCOMPARE(raw.category, category);
        QCOMPARE(raw.link, u"L"_s);
        QCOMPARE(raw.guid, u"g"_s);
    }

    void makeFeedItem()
    {
        harvest::RawFeedItem raw;
        raw.title = u"Сайт \"под ключ\" &lt;срочно&gt; (Бюджет: 1 000 руб.)"_s;
        raw.link = u"https://freelance.example/p/1?a=1&amp;b=2"_s;
        raw.description = u"Нужен &#039;сайт&#039;"_s;
        raw.guid = u"g'1"_s;
        raw.category = u"<category>Дизайн / Логотипы<br/>Программирование</category>"_s;
        raw.pubDate = u"Wed, 11 Dec 2019 16:40:00 GMT"_s;

        const harvest::FeedItem item = harvest::makeFeedItem(raw);
        QCOMPARE(item.Title, u"Сайт 'под ключ' <срочно> "_s);
        QCOMPARE(item.Budget, 1000);
        QCOMPARE(item.Cy, u"руб."_s);
        QCOMPARE(item.Description, u"Нужен 'сайт'"_s);
        QCOMPARE(item.Link, raw.link); // link and guid are not cleaned
        QCOMPARE(item.GUID, raw.guid);
        QCOMPARE(item.CategoryLine, u"Дизайн / Логотипы;Программирование"_s);
        QCOMPARE(item.DateCreate.toString(u"yyyy-MM-dd HH:mm:ss"_s), u"2019-12-11 19:40:00"_s);

        raw.pubDate = u"вчера"_s;
        QVERIFY_THROWS_EXCEPTION(harvest::HarvestError, harvest::makeFeedItem(raw));
    }

    void declaredEncoding_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("UTF-8") << u"feeds/feed-utf8.xml"_s
                               << QStringList{u"Сайт под ключ для автосервиса (Бюджет: 15 000 руб.)"_s,
                                              u"Парсер цен конкурентов на Python (Бюджет: 300 $)"_s,
                                              u"Логотип для кофейни"_s};
        QTest::newRow("windows-1251")
            << u"feeds/feed-cp1251.xml"_s
            << QStringList{u"Доработка модуля 1С: обмен с сайтом (Бюджет: 20 000 руб.)"_s,
                           u"Телеграм-бот для записи клиентов (Бюджет: 150 Euro)"_s};
    }

    void declaredEncoding()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, titles);
        QFile fixture(test::testData(file));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const harvest::FeedDocument document = harvest::readFeed(fixture.readAll());
        QVERIFY2(document.wellFormed, qPrintable(document.error));
        QStringList read;
        for (const harvest::RawFeedItem& raw : document.items) {
            QVERIFY2(raw.fault.isEmpty(), qPrintable(raw.fault));
            read << raw.title;
        }
        QCOMPARE(read, titles);
    }
};

QTEST_GUILESS_MAIN(TestFeedReading)
#include "tst_feedreading.moc"
