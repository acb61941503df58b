/*
 * Table-driven tests for the budget rules of the feed harvester. extractBudget cuts the "(Бюджет:
 * …)" marker out of a feed item's title and stores its amount and currency. acceptItem decides
 * whether an item passes a saved filter. The rows show that a held exclude word refuses the item
 * first, then a matching keyword accepts it, and otherwise the budget range, converted between the
 * filter's and the item's currency, or the no-budget flag decides. Each _data slot fills named
 * columns that its paired slot fetches, builds a FeedItem and a SavedFilter from them and compares
 * one result.
 */
#include "harvest/BudgetFilter.h"

#include <QTest>

using namespace kestrova;
using namespace Qt::StringLiterals;

class TestBudgetFilter : public QObject
{
    Q_OBJECT

private slots:
    // Per these rows, the title is cut from the marker's "(" to its end, keeping the blank before
    // it. Blanks and no-break spaces between digit groups are ignored in the amount. The currency
    // is the text after the amount up to ")" or the end of the title, and is null when nothing
    // follows.
    void extractBudget_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cutTitle");
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("cy");

        QTest::newRow("roubles, the blank before the marker stays")
            << u"Сайт под ключ (Бюджет: 1000 руб.)"_s << u"Сайт под ключ "_s << 1000 << u"руб."_s;
        QTest::newRow("dollars") << u"Логотип (Бюджет: 30 $)"_s << u"Логотип "_s << 30 << u"$"_s;
        QTest::newRow("euro") << u"Баннер (Бюджет: 100 Euro)"_s << u"Баннер "_s << 100 << u"Euro"_s;
        // Text after ")" is dropped with the marker, and the currency stops at ")", giving "руб."
        // rather than "руб.) срочно".
        QTest::newRow("text after the marker: the currency ends at its ')'")
            << u"Сайт (Бюджет: 1000 руб.) срочно"_s << u"Сайт "_s << 1000 << u"руб."_s;
        QTest::newRow("digit groups") << u"Сайт (Бюджет: 1 000 руб.)"_s << u"Сайт "_s << 1000 << u"руб."_s;
        QTest::newRow("several digit groups")
            << u"Портал (Бюджет: 12 500 000 руб.)"_s << u"Портал "_s << 12500000 << u"руб."_s;
        // A no-break space between groups counts like a blank: "2 500" reads as 2500.
        QTest::newRow("groups with a no-break space")
            << u"Сайт (Бюджет: 2\u00a0500 руб.)"_s << u"Сайт "_s << 2500 << u"руб."_s;
        QTest::newRow("no blank after the colon")
            << u"Сайт (Бюджет:1000 руб.)"_s << u"Сайт "_s << 1000 << u"руб."_s;
        QTest::newRow("currency written against the amount")
            << u"Сайт (Бюджет: 1000руб.)"_s << u"Сайт "_s << 1000 << u"руб."_s;
        QTest::newRow("amount without currency")
            << u"Сайт (Бюджет: 1000)"_s << u"Сайт "_s << 1000 << QString();
        // Without a closing ")" the currency runs to the end of the title.
        QTest::newRow("marker not closed") << u"Сайт (Бюджет: 700 руб."_s << u"Сайт "_s << 700 << u"руб."_s;
        // 2147483647 is the largest 32-bit int and is kept. One more, two rows below, already
        // gives 0.
        QTest::newRow("largest 32-bit amount")
            << u"Сайт (Бюджет: 2147483647 руб.)"_s << u"Сайт "_s << 2147483647 << u"руб."_s;
        // The marker must match in letter case. Without it the title is untouched and budget and
        // currency keep their defaults.
        QTest::newRow("no marker") << u"Сайт без бюджета"_s << u"Сайт без бюджета"_s << 0 << QString();
        QTest::newRow("marker in other letter case is no marker")
            << u"Сайт (бюджет: 100 $)"_s << u"Сайт (бюджет: 100 $)"_s << 0 << QString();
        // An amount that isn't a 32-bit integer: no budget, the title is cut all the same.
        QTest::newRow("words instead of digits")
            << u"Сайт (Бюджет: по договорённости)"_s << u"Сайт "_s << 0 << QString();
        // A fraction, with "." or ",", is no integer amount, so budget is 0 and the currency is
        // null although "$" follows.
        QTest::newRow("decimal fraction") << u"Сайт (Бюджет: 10.5 $)"_s << u"Сайт "_s << 0 << QString();
        QTest::newRow("decimal comma") << u"Сайт (Бюджет: 10,5 $)"_s << u"Сайт "_s << 0 << QString();
        QTest::newRow("beyond 32 bits")
            << u"Сайт (Бюджет: 2147483648 руб.)"_s << u"Сайт "_s << 0 << QString();
        QTest::newRow("far beyond 32 bits")
            << u"Сайт (Бюджет: 99999999999999999999 руб.)"_s << u"Сайт "_s << 0 << QString();
        // Nothing after the colon: the title is still cut, but there is no budget.
        QTest::newRow("empty marker") << u"Сайт (Бюджет:)"_s << u"Сайт "_s << 0 << QString();
    }

    void extractBudget()
    {
        QFETCH(QString, title);
        QFETCH(QString, cutTitle);
        QFETCH(int, budget);
        QFETCH(QString, cy);

        // Only the title is set before the call, so budget and currency come out of extractBudget
        // alone.
        harvest::FeedItem item;
        item.title = title;
        harvest::extractBudget(item);
        QCOMPARE(item.title, cutTitle);
        QCOMPARE(item.budget, budget);
        QCOMPARE(item.currency, cy);
    }

    // The bound rows fix the conversion factors. 100 USD equals 3000 roubles, so 30 roubles make a
    // dollar. 4 dollars equal 3 Euro, 4 Euro equal 160 roubles and 3 FM equal 90 roubles. A factor
    // off in either direction pushes one of these exact bounds out of range.
    void acceptItem_data()
    {
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("cy");
        QTest::addColumn<QString>("text"); // title and description, split at "|"
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("filterCy");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<bool>("zeroCost");
        QTest::addColumn<bool>("accepted");

        const QString rub = u"руб."_s;
        const QString usd = u"USD"_s;
        const QString text = u"Сайт|Описание"_s;
        // 2999 roubles is just under 100 USD = 3000 roubles, while 3000 on the next row sits on
        // the bound, so the lower bound is inclusive.
        QTest::newRow("below the lower bound in dollars")
            << 2999 << rub << text << 100 << 0 << usd << QString() << false << false;
        QTest::newRow("at the lower bound")
            << 3000 << rub << text << 100 << 0 << usd << QString() << false << true;
        QTest::newRow("item in dollars at the bound")
            << 100 << u"$"_s << text << 100 << 0 << usd << QString() << false << true;
        // An upper bound of 200 USD is 6000 roubles, inclusive: 6000 passes and 6001 doesn't.
        QTest::newRow("at the upper bound")
            << 6000 << rub << text << 0 << 200 << usd << QString() << false << true;
        QTest::newRow("above the upper bound")
            << 6001 << rub << text << 0 << 200 << usd << QString() << false << false;
        // budgetEnd of 0 or below means no upper bound, so 900000 roubles passes.
        QTest::newRow("upper bound 0 is none")
            << 900000 << rub << text << 0 << 0 << usd << QString() << false << true;
        QTest::newRow("negative upper bound is none")
            << 900000 << rub << text << 0 << -5 << usd << QString() << false << true;
        // 15 dollars against a 10 Euro lower bound. At 4 dollars to 3 Euro that is 11.25 Euro, so
        // it passes.
        QTest::newRow("euro filter against dollars")
            << 15 << u"$"_s << text << 10 << 0 << u"Евро"_s << QString() << false << true;
        QTest::newRow("FM on both sides")
            << 10 << u"FM"_s << text << 10 << 0 << u"FM"_s << QString() << false << true;
        QTest::newRow("euro item") << 100 << u"Euro"_s << text << 4000 << 0 << u"Руб"_s << QString() << false
                                   << true;
        // An item currency matching no known name, here a leftover of a badly cut title, is
        // treated as roubles: 500 against a 500-rouble bound passes.
        QTest::newRow("unknown currency counts as roubles")
            << 500 << u"руб.) срочн"_s << text << 500 << 0 << u"Руб"_s << QString() << false << true;
        // "euro" in small letters is not "Euro", so the amount is taken as 100 roubles and falls
        // under 101, where 100 Euro would be 4000.
        QTest::newRow("currency names compared exactly")
            << 100 << u"euro"_s << text << 101 << 0 << u"Руб"_s << QString() << false << false;
        // Both the amount and the bound are at the 32-bit maximum, so any product or sum kept in
        // int would overflow. The row expects acceptance.
        QTest::newRow("largest amounts don't overflow")
            << 2147483647 << u"Euro"_s << text << 2147483647 << 0 << u"Евро"_s << QString() << false << true;
        // Exactly on both bounds, in another currency than the filter's: a wrong factor on
        // either side, too large or too small, puts the item out of range.
        QTest::newRow("USD filter, roubles on the bound")
            << 120 << rub << text << 4 << 4 << usd << QString() << false << true;
        QTest::newRow("Евро filter, dollars on the bound")
            << 4 << u"$"_s << text << 3 << 3 << u"Евро"_s << QString() << false << true;
        QTest::newRow("Руб filter, euro on the bound")
            << 4 << u"Euro"_s << text << 160 << 160 << u"Руб"_s << QString() << false << true;
        QTest::newRow("FM filter, euro on the bound")
            << 3 << u"Euro"_s << text << 4 << 4 << u"FM"_s << QString() << false << true;
        QTest::newRow("Руб filter, FM item on the bound")
            << 3 << u"FM"_s << text << 90 << 90 << u"Руб"_s << QString() << false << true;
        // An item without a budget has budget 0 and a null currency. acceptWithoutBudget alone
        // then decides, whatever the bounds.
        QTest::newRow("no budget taken")
            << 0 << QString() << text << 100 << 0 << usd << QString() << true << true;
        QTest::newRow("no budget refused")
            << 0 << QString() << text << 0 << 0 << usd << QString() << false << false;
        // A keyword match accepts even 5 roubles under a 100 USD bound. Keywords are split at ";",
        // trimmed and found case-insensitively anywhere in the title or description.
        QTest::newRow("keyword in the title decides over the budget")
            << 5 << rub << u"Сайт на PHP|Описание"_s << 100 << 0 << usd << u"php; сайт"_s << false << true;
        QTest::newRow("keyword in the description")
            << 0 << QString() << u"Задача|нужен php"_s << 0 << 0 << usd << u"PHP"_s << false << true;
        // Once a non-blank keyword list is given and nothing matches, the item is refused even
        // with acceptWithoutBudget set and no bounds.
        QTest::newRow("no keyword: refused though in range")
            << 5000 << rub << u"Логотип|Рисунок"_s << 0 << 0 << usd << u"php; сайт"_s << true << false;
        QTest::newRow("Cyrillic keywords ignore letter case")
            << 5000 << rub << u"Задача|Сайт для клиники"_s << 0 << 0 << usd << u"php; сайт"_s << false
            << true;
        QTest::newRow("keyword inside a word")
            << 5000 << rub << u"Вебсайты|"_s << 0 << 0 << usd << u"САЙТ"_s << false << true;
        // A keyword string of blanks only counts as none, so the budget rule applies. ";" on the
        // next row is not blank: it is a list whose only word is empty, which never matches, so
        // the item is refused.
        QTest::newRow("keywords of blanks: the budget decides")
            << 5000 << rub << text << 0 << 0 << usd << u"   "_s << false << true;
        QTest::newRow("one empty keyword never matches")
            << 5000 << rub << text << 0 << 0 << usd << u";"_s << true << false;
        // The empty entry before ";" is skipped and "сайт" still matches the title "Сайт".
        QTest::newRow("empty keyword among others")
            << 5000 << rub << u"Сайт|"_s << 0 << 0 << usd << u";сайт"_s << false << true;
    }

    void acceptItem()
    {
        QFETCH(int, budget);
        QFETCH(QString, cy);
        QFETCH(QString, text);
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(QString, filterCy);
        QFETCH(QString, keywords);
        QFETCH(bool, zeroCost);
        QFETCH(bool, accepted);

        harvest::FeedItem item;
        item.budget = budget;
        item.currency = cy;
        // text is split at the first "|": section 0 is the title and the rest is the description,
        // empty when nothing follows "|".
        item.title = text.section(u'|', 0, 0);
        item.description = text.section(u'|', 1);
        settings::SavedFilter filter;
        filter.budgetBegin = begin;
        filter.budgetEnd = end;
        filter.currency = filterCy;
        filter.keywords = keywords;
        filter.acceptWithoutBudget = zeroCost;
        QCOMPARE(harvest::acceptItem(item, filter), accepted);
    }

    // Exclude words are split at ";", trimmed, stripped of empty entries and found
    // case-insensitively anywhere in the title or description. Any hit refuses the item before
    // keywords or budget are looked at. Blanks inside a word stay part of it.
    void excludeWords_data()
    {
        QTest::addColumn<QString>("exclude");
        QTest::addColumn<int>("budget");   // in roubles
        QTest::addColumn<QString>("text"); // title and description, split at "|"
        QTest::addColumn<int>("begin");    // the lower bound, in roubles
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<bool>("accepted");

        const QString text = u"Реферат по истории|Нужен реферат на 20 страниц"_s;
        // Empty: the filter as it always was.
        QTest::newRow("empty, budget in range") << QString() << 500 << text << 100 << QString() << true;
        QTest::newRow("empty, budget below") << QString() << 50 << text << 100 << QString() << false;
        QTest::newRow("empty, keyword found") << QString() << 50 << text << 100 << u"истории"_s << true;
        QTest::newRow("blanks only") << u"  \t"_s << 500 << text << 100 << QString() << true;
        // ";" yields only an empty word, which matches nothing, so the budget decides and 500
        // passes the 100 bound.
        QTest::newRow("one empty word never matches") << u";"_s << 500 << text << 100 << QString() << true;
        // A word held: refused whatever the other rules say.
        QTest::newRow("in the title, budget in range")
            << u"реферат"_s << 500 << text << 100 << QString() << false;
        QTest::newRow("in the title, without budget")
            << u"реферат"_s << 0 << text << 100 << QString() << false;
        QTest::newRow("with a keyword found") << u"реферат"_s << 500 << text << 0 << u"истории"_s << false;
        QTest::newRow("in the description only")
            << u"страниц"_s << 500 << u"Работа|Нужно 20 страниц"_s << 0 << QString() << false;
        QTest::newRow("Cyrillic in other letter case")
            << u"РЕФЕРАТ"_s << 500 << text << 0 << QString() << false;
        QTest::newRow("Latin in other letter case")
            << u"Php"_s << 500 << u"Сайт на PHP|"_s << 0 << QString() << false;
        QTest::newRow("inside a word") << u"ферат"_s << 500 << text << 0 << QString() << false;
        // Trimming turns " истории " into "истории", which is in the title. The empty entry
        // between the semicolons is ignored.
        QTest::newRow("among others, trimmed")
            << u"курсовая; ; истории ;"_s << 500 << text << 0 << QString() << false;
        // No word held: the other rules decide.
        QTest::newRow("not held, budget in range")
            << u"курсовая; диплом"_s << 500 << text << 100 << QString() << true;
        QTest::newRow("not held, budget below") << u"курсовая"_s << 50 << text << 100 << QString() << false;
        QTest::newRow("not held, keyword found")
            << u"курсовая"_s << 50 << text << 100 << u"реферат"_s << true;
        QTest::newRow("not held, keyword missing")
            << u"курсовая"_s << 500 << text << 0 << u"логотип"_s << false;
        // "по  истории" has two blanks while the title has one, so the word isn't held and the
        // budget of 500 over a bound of 0 accepts.
        QTest::newRow("a blank inside a word counts")
            << u"по  истории"_s << 500 << text << 0 << QString() << true;
    }

    void excludeWords()
    {
        QFETCH(QString, exclude);
        QFETCH(int, budget);
        QFETCH(QString, text);
        QFETCH(int, begin);
        QFETCH(QString, keywords);
        QFETCH(bool, accepted);

        harvest::FeedItem item;
        item.budget = budget;
        // The currency is set only with a budget, so budget 0 makes an item without one. With
        // acceptWithoutBudget off, such an item passes only through a keyword.
        item.currency = budget ? u"руб."_s : QString();
        item.title = text.section(u'|', 0, 0);
        item.description = text.section(u'|', 1);
        settings::SavedFilter filter;
        filter.budgetBegin = begin;
        filter.currency = u"Руб"_s;
        filter.keywords = keywords;
        filter.acceptWithoutBudget = false;
        filter.excludeKeywords = exclude;
        QCOMPARE(harvest::acceptItem(item, filter), accepted);
    }
};

QTEST_GUILESS_MAIN(TestBudgetFilter)
#include "tst_budgetfilter.moc"
