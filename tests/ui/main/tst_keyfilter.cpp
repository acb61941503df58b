// How a list is narrowed to the keys a search found: in the list's order, whether the keys found
// lie close together or far apart.

#include "ui/main/KeyFilter.h"

#include <QTest>

#include <vector>

using namespace kestrova;

using Keys = std::vector<qint64>;

class TestKeyFilter : public QObject
{
    Q_OBJECT

private slots:
    void narrowKeepsTheListsOrder_data()
    {
        QTest::addColumn<Keys>("found"); // ascending, as the search gives them
        QTest::addColumn<Keys>("list");
        QTest::addColumn<Keys>("shown");
        const Keys list = {7, 70, 3, 128, 1, 64, 65, 200000, 2};
        QTest::newRow("nothing found") << Keys{} << list << Keys{};
        QTest::newRow("keys close together") << Keys{1, 2, 3, 64, 65, 66} << list << Keys{3, 1, 64, 65, 2};
        QTest::newRow("keys at both ends of a word") << Keys{63, 64, 127, 128} << list << Keys{128, 64};
        QTest::newRow("keys far apart") << Keys{2, 70, 200000} << list << Keys{70, 200000, 2};
        QTest::newRow("negative keys") << Keys{-5, 1, 7} << Keys{-5, 7, -6, 1} << Keys{-5, 7, 1};
        QTest::newRow("every key") << Keys{1, 2, 3, 7, 64, 65, 70, 128, 200000} << list << list;
    }

    void narrowKeepsTheListsOrder()
    {
        QFETCH(Keys, found);
        QFETCH(Keys, list);
        QFETCH(Keys, shown);
        ui::KeyFilter filter;
        Keys narrowed = {42}; // what a buffer held before
        filter.assign(found);
        filter.narrow(list, narrowed);
        QCOMPARE(narrowed, shown);
        // A filter assigned anew forgets what it held.
        filter.assign(Keys{});
        filter.narrow(list, narrowed);
        QCOMPARE(narrowed, Keys{});
    }
};

QTEST_APPLESS_MAIN(TestKeyFilter)
#include "tst_keyfilter.moc"
