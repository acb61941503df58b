/*
 * Tests the feed reading path end to end. readFeed turns a response body into a FeedDocument with
 * a wellFormed flag, an error text and the raw items found under the document element's first
 * child. Each RawFeedItem holds its fields as read or a fault, and makeFeedItem turns it into a
 * FeedItem by cleaning the text, cutting the budget out of the title, joining categories and
 * reading pubDate with parseFeedDate, throwing HarvestError on failure. The helpers in the
 * anonymous namespace build RSS bodies from byte strings. The rows cover dates, text cleaning,
 * document shape, text and CDATA mixing, encodings and document type declarations.
 */
#include "harvest/FeedDate.h"
#include "harvest/FeedItem.h"
#include "harvest/FeedReader.h"
#include "harvest/HarvestError.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>
#include <QUrl>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

/// An item with the six elements; `inner` replaces or adds children.
QByteArray item(const QByteArray& guid, const QByteArray& extra = {})
{
    // extra is spliced after pubDate inside the item, so it adds children after the six standard
    // ones. The guid also goes into the title as "T " plus the guid.
    return "<item><title>T " + guid + "</title><link>L</link><description>D</description><guid>" + guid +
           "</guid><category>C</category><pubDate>Wed, 11 Dec 2019 16:40:00 GMT</pubDate>" + extra +
           "</item>";
}

QByteArray rss(const QByteArray& channelContent)
{
    // Wraps the content in a UTF-8 declaration and an rss 2.0 element. The newline and indentation
    // before channel are blank text that the reader has to pass over to find the channel as first
    // child.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n  <channel>\n" +
           channelContent + "\n  </channel>\n</rss>\n";
}

// Collects the guids of the raw items in document order, to compare with a row's expected list.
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
    // Per these rows, the accepted form is the RFC 822 one: a day name and comma, a one or two
    // digit day, a month abbreviation in any letter case, a four-digit year and the time. Whatever
    // follows the time is ignored and the time is taken as UTC, then shown in local time. Without
    // seconds the text reads only when nothing follows the minutes.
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
        // 22:30 UTC plus three hours crosses midnight, so the local date moves to the 12th.
        QTest::newRow("next day") << u"Wed, 11 Dec 2019 22:30:00 GMT"_s << u"2019-12-12 01:30:00"_s;
        QTest::newRow("one-digit day") << u"Sun, 1 Dec 2019 16:40:00 GMT"_s << u"2019-12-01 19:40:00"_s;
        QTest::newRow("month in small letters")
            << u"wed, 11 dec 2019 16:40:00 gmt"_s << u"2019-12-11 19:40:00"_s;
        // The "+0300" offset is ignored: the result equals the GMT row, 16:40 taken as UTC.
        QTest::newRow("zone is never read")
            << u"Wed, 11 Dec 2019 16:40:00 +0300"_s << u"2019-12-11 19:40:00"_s;
        QTest::newRow("no zone") << u"Wed, 11 Dec 2019 16:40:00"_s << u"2019-12-11 19:40:00"_s;
        QTest::newRow("every month") << u"Mon, 05 May 2025 00:00:00 GMT"_s << u"2025-05-05 03:00:00"_s;
        // Each month by its name: a wrong number for one of them would pass every other row.
        QTest::newRow("January") << u"Wed, 15 Jan 2025 10:20:30 GMT"_s << u"2025-01-15 13:20:30"_s;
        QTest::newRow("February") << u"Sat, 15 Feb 2025 10:20:30 GMT"_s << u"2025-02-15 13:20:30"_s;
        QTest::newRow("March") << u"Sat, 15 Mar 2025 10:20:30 GMT"_s << u"2025-03-15 13:20:30"_s;
        QTest::newRow("April") << u"Tue, 15 Apr 2025 10:20:30 GMT"_s << u"2025-04-15 13:20:30"_s;
        QTest::newRow("May") << u"Thu, 15 May 2025 10:20:30 GMT"_s << u"2025-05-15 13:20:30"_s;
        QTest::newRow("June") << u"Sun, 15 Jun 2025 10:20:30 GMT"_s << u"2025-06-15 13:20:30"_s;
        QTest::newRow("July") << u"Tue, 15 Jul 2025 10:20:30 GMT"_s << u"2025-07-15 13:20:30"_s;
        QTest::newRow("August") << u"Fri, 15 Aug 2025 10:20:30 GMT"_s << u"2025-08-15 13:20:30"_s;
        QTest::newRow("September") << u"Mon, 15 Sep 2025 10:20:30 GMT"_s << u"2025-09-15 13:20:30"_s;
        QTest::newRow("October") << u"Wed, 15 Oct 2025 10:20:30 GMT"_s << u"2025-10-15 13:20:30"_s;
        QTest::newRow("November") << u"Sat, 15 Nov 2025 10:20:30 GMT"_s << u"2025-11-15 13:20:30"_s;
        QTest::newRow("December") << u"Mon, 15 Dec 2025 10:20:30 GMT"_s << u"2025-12-15 13:20:30"_s;
        QTest::newRow("no seconds") << u"Wed, 11 Dec 2019 16:40"_s << u"2019-12-11 19:40:00"_s;
        QTest::newRow("no seconds, zone cut in") << u"Wed, 11 Dec 2019 16:40 GMT"_s << QString();
        // A two-digit year is refused, not widened to a century.
        QTest::newRow("two-digit year") << u"Wed, 11 Dec 19 16:40:00 GMT"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no day name") << u"11 Dec 2019 16:40:00 GMT"_s << QString();
        QTest::newRow("unknown month") << u"Wed, 11 Foo 2019 16:40:00 GMT"_s << QString();
        // 31 February and hour 25 fit the pattern but are no valid date or time, so they throw as
        // well.
        QTest::newRow("no such day") << u"Fri, 31 Feb 2019 16:40:00 GMT"_s << QString();
        QTest::newRow("no such hour") << u"Wed, 11 Dec 2019 25:40:00 GMT"_s << QString();
        QTest::newRow("ISO form") << u"2019-12-11T16:40:00Z"_s << QString();
    }

    void parseFeedDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, local);
        // An empty expected string means the text must throw HarvestError. Otherwise the result
        // must be local time and print as expected.
        if (local.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(harvest::HarvestError, harvest::parseFeedDate(text));
            return;
        }
        // A text that should read and doesn't fails its own row, not the whole program.
        QDateTime time;
        try {
            time = harvest::parseFeedDate(text);
        } catch (const harvest::HarvestError& e) {
            QFAIL(qPrintable(u"not read: "_s + e.message()));
        }
        // The result is converted to local time, not kept as UTC, so printing it gives the local
        // wall clock.
        QCOMPARE(time.timeSpec(), Qt::LocalTime);
        QCOMPARE(time.toString(u"yyyy-MM-dd HH:mm:ss"_s), local);
    }

    // Only &lt;, &gt; and &#039; are decoded, in any letter case, and each double quote becomes an
    // apostrophe. Every other entity stays, and a single pass leaves "&amp;lt;" as it is.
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
        // Trace: "\"a\"" becomes "'a'", "&lt;b&gt;&gt;" becomes "<b>>", the lone "&" stays, and
        // the closing quote adds the last apostrophe after "d'".
        QTest::newRow("runs between quotes and entities")
            << u"\"a\" &lt;b&gt;&gt; & c&#039;d&#039;\""_s << u"'a' <b>> & c'd''"_s;
        // "&lt" without ";" at the end is not decoded.
        QTest::newRow("entity cut at the end") << u"a \"b\" &lt"_s << u"a 'b' &lt"_s;
        QTest::newRow("nothing to clean") << u"Сайт под ключ"_s << u"Сайт под ключ"_s;
    }

    void cleanFeedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        QCOMPARE(harvest::cleanFeedText(text), cleaned);
    }

    // The category tags are dropped and each <br/> or <br />, in any letter case, becomes ";". A
    // self-closed empty category element comes back unchanged.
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

    // Per these rows, items come only from the first child node of the document element, whatever
    // its name, and only from its direct children named exactly "item". If that first node is a
    // comment or non-blank text, no items are read. Blank text before it is skipped. A document
    // element with only blanks inside, or any well-formedness error anywhere, gives wellFormed
    // false and no items.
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
        // "Item" differs in letter case and the item inside "entry" is one level too deep, so only
        // "c" is a direct "item" child.
        QTest::newRow("other children passed over")
            << rss("<title>x</title>" + item("a").replace("<item>", "<Item>").replace("</item>", "</Item>") +
                   "<entry>" + item("b") + "</entry>" + item("c"))
            << true << QStringList{u"c"_s};
        // The name is matched as written: "r:item" is skipped, while an item in a default
        // namespace is read, as a later row shows.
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
        // The broken end tag comes after both items, yet the reader keeps none of what it read
        // before the error.
        QTest::newRow("broken after the items: nothing kept")
            << QByteArray(rss(item("a") + item("b")).replace("</rss>", "</rs>")) << false << QStringList{};
        QTest::newRow("an error page")
            << QByteArray("<html><body>Not found</body>") << false << QStringList{};
        QTest::newRow("not XML") << QByteArray("Service unavailable") << false << QStringList{};
        QTest::newRow("empty body") << QByteArray() << false << QStringList{};
        // &nbsp; is not declared without a document type, so the whole document fails.
        QTest::newRow("undeclared entity") << rss(item("a", "<x>&nbsp;</x>")) << false << QStringList{};
        // &#32; and &#10; expand to blanks, which are passed over like written blanks, so channel
        // is still the first child and its item is read.
        QTest::newRow("blanks written as character references are no node")
            << QByteArray("<rss>&#32;&#10;<channel>" + item("a") + "</channel></rss>") << true
            << QStringList{u"a"_s};
        QTest::newRow("items in a default namespace")
            << QByteArray("<rss><channel xmlns=\"urn:c\">" + item("a") + "</channel></rss>") << true
            << QStringList{u"a"_s};
        // The prefix "p" has no namespace declaration, which makes the document not well-formed.
        QTest::newRow("undeclared prefix") << rss(item("a") + "<p:x/>") << false << QStringList{};
        // 100000 nested x elements inside item "a". The row expects both items read, "b" included.
        QByteArray deep = QByteArray("<x>").repeated(100000) + QByteArray("</x>").repeated(100000);
        QTest::newRow("hostile nesting is read in one pass")
            << rss(item("a", deep) + item("b")) << true << QStringList{u"a"_s, u"b"_s};
    }

    void readDocument()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, wellFormed);
        QFETCH(QStringList, guids);
        // error must be empty exactly when the document is well-formed.
        const harvest::FeedDocument document = harvest::readFeed(body);
        QCOMPARE(document.wellFormed, wellFormed);
        QCOMPARE(document.error.isEmpty(), wellFormed);
        QCOMPARE(::guids(document), guids);
    }

    // Per these rows, the title is the item's first direct child named exactly "title". Its text,
    // CDATA sections and references are joined, CRLF becomes "\n" and blank-only content is empty.
    // An element or comment inside it, or a missing title or category, leaves a fault even when a
    // later title would read. category keeps the first category element re-serialized as markup.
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
        // The XML parser decodes "&amp;lt;" once, to "&lt;", and &#x42; to "B". The raw title
        // keeps "&lt;" for cleanFeedText to decode later in makeFeedItem.
        QTest::newRow("entities decoded once")
            << "<title>A &amp;lt;b&amp;gt; &#x42;</title>" + category + rest << true << u"A &lt;b&gt; B"_s
            << u"<category>C</category>"_s;
        QTest::newRow("no child node")
            << "<title/>" + category + rest << true << QString() << u"<category>C</category>"_s;
        QTest::newRow("blanks only") << "<title>  </title>" + category + rest << true << QString()
                                     << u"<category>C</category>"_s;
        QTest::newRow("first of two titles")
            << title + "<title>U</title>" + category + rest << true << u"T"_s << u"<category>C</category>"_s;
        // Only the first category is kept. "<br />" is written back as "<br/>" and "&amp;" stays
        // escaped.
        QTest::newRow("category markup")
            << title + "<category>Дизайн / Логотипы<br/>A &amp; B<br />C</category><category>X</category>" +
                   rest
            << true << u"T"_s << u"<category>Дизайн / Логотипы<br/>A &amp; B<br/>C</category>"_s;
        QTest::newRow("category with CDATA and attribute")
            << title + "<category domain=\"d\"><![CDATA[A]]></category>" + rest << true << u"T"_s
            << u"<category domain=\"d\"><![CDATA[A]]></category>"_s;
        QTest::newRow("empty category") << title + "<category/>" + rest << true << u"T"_s << u"<category/>"_s;
        QTest::newRow("text over lines and references is one node")
            << "<title>a\r\nb &amp;\n&#x43;</title>" + category + rest << true << u"a\nb &\nC"_s
            << u"<category>C</category>"_s;
        QTest::newRow("CDATA over lines") << "<title><![CDATA[a\r\n<b>]]></title>" + category + rest << true
                                          << u"a\n<b>"_s << u"<category>C</category>"_s;
        QTest::newRow("category text escaped as markup")
            << title + "<category>a &gt; b &lt; c &amp; d\n</category>" + rest << true << u"T"_s
            << u"<category>a &gt; b &lt; c &amp; d\n</category>"_s;
        // Re-serialization puts attribute values in double quotes, escapes the double quote as
        // &quot; and "<" as &lt; but writes ">" plainly, and keeps namespace declarations and
        // prefixes.
        QTest::newRow("category with namespaces and attributes")
            << title +
                   "<category xmlns:x='urn:x&amp;y' x:d='a\"&lt;b&gt;' e=\"1\"><x:br/><b xmlns='urn:b'/>"
                   "</category>" +
                   rest
            << true << u"T"_s
            << u"<category xmlns:x=\"urn:x&amp;y\" x:d=\"a&quot;&lt;b>\" e=\"1\"><x:br/><b xmlns=\"urn:b\"/>"
               "</category>"_s;
        // Inside category, comments, processing instructions and a blank CDATA section are kept.
        // Blank-only text between them is dropped, while "A\n " keeps its blanks. The processing
        // instruction's target and data are rejoined with a single blank.
        QTest::newRow("category with comment, processing instruction and blank text")
            << title + "<category>A\n <!-- c --> <?p  d ?>\n<![CDATA[ ]]></category>" + rest << true << u"T"_s
            << u"<category>A\n <!-- c --><?p d ?><![CDATA[ ]]></category>"_s;
        QTest::newRow("element inside a title")
            << "<title>a <b>c</b></title>" + category + rest << false << QString() << QString();
        // Text next to CDATA, or two CDATA sections, join into one string. A comment before or
        // after them turns the title into a fault.
        QTest::newRow("text and CDATA") << "<title>a<![CDATA[b]]></title>" + category + rest << true
                                        << u"ab"_s << u"<category>C</category>"_s;
        QTest::newRow("two CDATA sections") << "<title><![CDATA[a]]><![CDATA[b]]></title>" + category + rest
                                            << true << u"ab"_s << u"<category>C</category>"_s;
        QTest::newRow("comment between text and CDATA")
            << "<title>a<!-- c --><![CDATA[b]]></title>" + category + rest << false << QString() << QString();
        QTest::newRow("comment in a title")
            << "<title>a<!-- c --></title>" + category + rest << false << QString() << QString();
        QTest::newRow("first title unreadable")
            << "<title><b/></title><title>T</title>" + category + rest << false << QString() << QString();
        QTest::newRow("title missing") << category + rest << false << QString() << QString();
        QTest::newRow("name in other letter case")
            << "<Title>T</Title>" + category + rest << false << QString() << QString();
        QTest::newRow("category missing") << title + rest << false << QString() << QString();
        // A title inside another child is not the item's, so the item has no title and gets a
        // fault.
        QTest::newRow("title of a child is not the item's")
            << "<x><title>T</title></x>" + category + rest << false << QString() << QString();
    }

    void readItem()
    {
        QFETCH(QByteArray, children);
        QFETCH(bool, readable);
        QFETCH(QString, title);
        QFETCH(QString, category);

        // The item must come from a well-formed one-item document. fault is empty exactly when the
        // row is readable, and an item with a fault must make makeFeedItem throw.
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

    // Title and description take text and CDATA sections joined in document order. Blank-only text
    // between sections is dropped, but a blank CDATA section is kept.
    void mixedContentIsOneText_data()
    {
        QTest::addColumn<QByteArray>("field"); // "title" or "description"
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");

        QTest::newRow("CDATA then text")
            << QByteArray("description") << QByteArray("<![CDATA[<p>Нужен логотип</p>]]>\nБюджет: договорной")
            << u"<p>Нужен логотип</p>\nБюджет: договорной"_s;
        QTest::newRow("text then CDATA")
            << QByteArray("description") << QByteArray("Нужен <![CDATA[<b>сайт</b>]]>")
            << u"Нужен <b>сайт</b>"_s;
        QTest::newRow("several sections in document order")
            << QByteArray("title") << QByteArray("a<![CDATA[1]]>b &amp; c<![CDATA[2]]><![CDATA[3]]>d")
            << u"a1b & c23d"_s;
        QTest::newRow("blanks between sections are no text")
            << QByteArray("description") << QByteArray("\n  <![CDATA[a]]>\n  <![CDATA[b]]>\n") << u"ab"_s;
        QTest::newRow("blank CDATA kept") << QByteArray("title") << QByteArray("<![CDATA[ ]]>x") << u" x"_s;
    }

    void mixedContentIsOneText()
    {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, content);
        QFETCH(QString, text);

        QByteArray children = "<title>T</title><link>L</link><description>D</description><guid>g</guid>"
                              "<category>C</category><pubDate>Wed, 11 Dec 2019 16:40:00 GMT</pubDate>";
        const QByteArray element = '<' + field + '>';
        // from points just past the opening tag, at the one-letter value (T or D). The replace of
        // length 1 swaps it for the row's content, so "<title>T</title>" becomes "<title>" plus
        // the content plus "</title>".
        const qsizetype from = children.indexOf(element) + element.size();
        children.replace(from, 1, content);
        const harvest::FeedDocument document = harvest::readFeed(rss("<item>" + children + "</item>"));
        QVERIFY(document.wellFormed);
        QCOMPARE(document.items.size(), 1);
        const harvest::RawFeedItem& raw = document.items.first();
        QCOMPARE(raw.fault, QString());
        QCOMPARE(field == "title" ? raw.title : raw.description, text);
        try {
            // The joined field must still let makeFeedItem build the item, with the guid
            // unchanged.
            QCOMPARE(harvest::makeFeedItem(raw).guid, u"g"_s);
        } catch (const harvest::HarvestError& e) {
            QFAIL(qPrintable(u"item not made: "_s + e.message()));
        }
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

        harvest::FeedItem item;
        try {
            item = harvest::makeFeedItem(raw);
        } catch (const harvest::HarvestError& e) {
            QFAIL(qPrintable(u"item not made: "_s + e.message()));
        }
        // The quotes become apostrophes and &lt;/&gt; are decoded. Then the budget marker is cut,
        // keeping the blank before it, and "1 000 руб." gives budget 1000 and currency "руб.".
        QCOMPARE(item.title, u"Сайт 'под ключ' <срочно> "_s);
        QCOMPARE(item.budget, 1000);
        QCOMPARE(item.currency, u"руб."_s);
        QCOMPARE(item.description, u"Нужен 'сайт'"_s);
        QCOMPARE(item.link, raw.link); // link and guid are not cleaned
        QCOMPARE(item.guid, raw.guid);
        // Two category entries joined by the br rule. pubDate 16:40 GMT reads as 19:40 local time.
        QCOMPARE(item.categoryLine, u"Дизайн / Логотипы;Программирование"_s);
        QCOMPARE(item.dateCreate.toString(u"yyyy-MM-dd HH:mm:ss"_s), u"2019-12-11 19:40:00"_s);

        // A pubDate that can't be read makes the whole item fail with HarvestError.
        raw.pubDate = u"вчера"_s;
        QVERIFY_THROWS_EXCEPTION(harvest::HarvestError, harvest::makeFeedItem(raw));
    }

    // Two fixture feeds, one in UTF-8 and one declared windows-1251. Both must yield the same
    // Unicode titles, with the budget marker still in the raw title.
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

    // Per these rows, entities from an internal subset expand, and one whose text is markup
    // expands into an element, so the title becomes a fault. An undeclared entity is tolerated
    // when an external subset is named, but as a node, not text. A standalone document makes it an
    // error. External entities are never loaded and expand to nothing.
    void documentType_data()
    {
        QTest::addColumn<QByteArray>("doctype");
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<QString>("read"); // empty: the title is not readable as text

        // file is a URL to an existing fixture, so a reader that loaded the external entity would
        // put its contents into the title instead of "ab".
        const QByteArray file = QUrl::fromLocalFile(test::testData(u"feeds/feed-utf8.xml"_s)).toEncoded();
        QTest::newRow("internal entity expanded") << QByteArray("<!DOCTYPE rss [<!ENTITY d \"Дизайн\">]>")
                                                  << QByteArray("A &d; B") << true << u"A Дизайн B"_s;
        QTest::newRow("entity of markup read as markup")
            << QByteArray("<!DOCTYPE rss [<!ENTITY b \"<b>x</b>\">]>") << QByteArray("a &b;") << true
            << QString();
        QTest::newRow("undeclared entity with an external subset is a node")
            << QByteArray("<!DOCTYPE rss PUBLIC \"-//N//DTD RSS 0.91//EN\" \"http://127.0.0.1:1/rss.dtd\">")
            << QByteArray("a&nbsp;b") << true << QString();
        QTest::newRow("external entity never loaded")
            << QByteArray("<!DOCTYPE rss [<!ENTITY x SYSTEM \"" + file + "\">]>") << QByteArray("a&x;b")
            << true << u"ab"_s;
        QTest::newRow("undeclared entity in a standalone document")
            << QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE rss SYSTEM \"rss.dtd\">")
            << QByteArray("a&nbsp;b") << false << QString();
        // Ten levels of entities, each referencing the one below ten times: &l10; stands for 10^10
        // copies of "ha", about 20 billion characters. The row expects the document refused
        // instead.
        QByteArray laughs = "<!DOCTYPE rss [<!ENTITY l0 \"ha\">";
        for (int level = 1; level <= 10; ++level)
            laughs += "<!ENTITY l" + QByteArray::number(level) + " \"" +
                      QByteArray("&l" + QByteArray::number(level - 1) + ";").repeated(10) + "\">";
        QTest::newRow("entities that multiply") << laughs + "]>" << QByteArray("&l10;") << false << QString();
    }

    void documentType()
    {
        QFETCH(QByteArray, doctype);
        QFETCH(QByteArray, title);
        QFETCH(bool, wellFormed);
        QFETCH(QString, read);

        // The doctype goes before rss and the row's text replaces the item's title content. A
        // document that isn't well-formed ends the row there.
        const harvest::FeedDocument document = harvest::readFeed(
            doctype + "<rss><channel>" +
            item("g").replace("<title>T g</title>", QByteArray("<title>" + title + "</title>")) +
            "</channel></rss>");
        QCOMPARE(document.wellFormed, wellFormed);
        if (!wellFormed)
            return;
        QCOMPARE(document.items.size(), 1);
        // An empty expected text means the title was not readable as text, so the item carries a
        // fault.
        QCOMPARE(document.items.first().fault.isEmpty(), !read.isEmpty());
        QCOMPARE(document.items.first().title, read);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<QString>("title"); // null: not compared

        // The same one-item feed with %1 as the declared encoding and %2 as the title.
        const QString text = u"<?xml version=\"1.0\" encoding=\"%1\"?><rss><channel><item><title>%2</title>"
                             "<link>L</link><description>D</description><guid>g</guid><category>C</category>"
                             "<pubDate>Wed, 11 Dec 2019 16:40:00 GMT</pubDate></item></channel></rss>"_s;
        // encoded writes a byte-order mark before the bytes. named encodes by codec name without
        // one.
        const auto encoded = [&](const char* declared, QStringConverter::Encoding encoding,
                                 const QString& title) {
            return QByteArray(QStringEncoder(encoding, QStringConverter::Flag::WriteBom)
                                  .encode(text.arg(QString::fromLatin1(declared), title)));
        };
        const auto named = [&](const char* declared, const char* encoding, const QString& title) {
            return QByteArray(
                QStringEncoder(encoding).encode(text.arg(QString::fromLatin1(declared), title)));
        };
        QTest::newRow("UTF-16 with byte-order mark")
            << encoded("UTF-16", QStringConverter::Utf16LE, u"Сайт"_s) << true << u"Сайт"_s;
        QTest::newRow("UTF-16 big-endian with byte-order mark")
            << encoded("UTF-16", QStringConverter::Utf16BE, u"Сайт"_s) << true << u"Сайт"_s;
        QTest::newRow("UTF-8 with byte-order mark")
            << encoded("UTF-8", QStringConverter::Utf8, u"Сайт"_s) << true << u"Сайт"_s;
        QTest::newRow("ISO-8859-1") << named("ISO-8859-1", "ISO-8859-1", u"café"_s) << true << u"café"_s;
        QTest::newRow("KOI8-R") << named("koi8-r", "KOI8-R", u"Сайт"_s) << true << u"Сайт"_s;
        QTest::newRow("windows-1251 by another name")
            << named("cp1251", "windows-1251", u"Сайт"_s) << true << u"Сайт"_s;
        // The US-ASCII rows are encoded as UTF-8. Plain ASCII reads, while bytes above 0x7F are
        // replaced rather than rejected, so the document stays well-formed and the title is not
        // compared.
        QTest::newRow("US-ASCII") << named("US-ASCII", "UTF-8", u"site"_s) << true << u"site"_s;
        QTest::newRow("US-ASCII with bytes beyond it: replaced")
            << named("US-ASCII", "UTF-8", u"Сайт"_s) << true << QString();
        // Removing the second byte of a two-byte sequence leaves invalid UTF-8, which fails the
        // document.
        QTest::newRow("UTF-8 with a broken sequence")
            << named("UTF-8", "UTF-8", u"Сайт"_s).replace("\xd0\xb0", "\xd0") << false << QString();
        // An unknown declared encoding fails the document.
        QTest::newRow("encoding nobody knows")
            << named("x-unknown-8", "UTF-8", u"site"_s) << false << QString();
    }

    void encodings()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, wellFormed);
        QFETCH(QString, title);

        const harvest::FeedDocument document = harvest::readFeed(body);
        // QVERIFY2 prints the reader's error text when the flag is not as expected.
        QVERIFY2(document.wellFormed == wellFormed, qPrintable(document.error));
        QCOMPARE(document.error.isEmpty(), wellFormed);
        if (!wellFormed)
            return;
        QCOMPARE(document.items.size(), 1);
        QVERIFY2(document.items.first().fault.isEmpty(), qPrintable(document.items.first().fault));
        // Only a null title skips the comparison. An empty but non-null expected title would still
        // be compared.
        if (!title.isNull())
            QCOMPARE(document.items.first().title, title);
    }
};

QTEST_GUILESS_MAIN(TestFeedReading)
#include "tst_feedreading.moc"
