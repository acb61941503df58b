/*
 * Checks that SIGTERM, SIGINT and SIGHUP raised inside the process are each turned into one
 * received signal of a TerminationSignals object, carrying the signal number. The object has to
 * exist before the signal is raised, and the emission is only observed through the event loop.
 */
#include "app/TerminationSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace kestrova;

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalsReachTheEventLoop_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void signalsReachTheEventLoop()
    {
        QFETCH(int, signalNumber);
        app::TerminationSignals termination;
        QSignalSpy received(&termination, &app::TerminationSignals::received);
        QCOMPARE(::raise(signalNumber), 0); // the process lives on
        // wait runs the event loop of the guiless application for up to 5000 ms until received is
        // emitted and returns false on timeout, so a signal that never reaches the loop fails the
        // row here rather than at the count check.
        QVERIFY(received.wait(5000));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0][0].toInt(), signalNumber);
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
