/*
 * Tests the single-instance guard over a folder: the first acquire succeeds and leaves a lock
 * file, and any later acquire in the same folder fails and makes the holder emit
 * activationRequested. The cases cover a second guard in the same process, a holder in another
 * process, a lock left by a killed process, and a guard destroyed by its holder. The test
 * executable doubles as that other process: main sees "--hold-guard DIR" and runs holdGuard
 * instead of the tests, and the test reads the helper's printed lines through QProcess.
 */
#include "app/InstanceGuard.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

// main runs holdGuard when it sees this argument, and guardOfAnotherProcess passes it together
// with the folder.
const QString kHoldArgument = u"--hold-guard"_s;

/// The test executable started again with "--hold-guard DIR": takes the guard in DIR, prints
/// "first" or "second", then "activated" whenever a later start knocks, until it is killed.
int holdGuard(const QString& dir)
{
    app::InstanceGuard guard(dir);
    const bool first = guard.acquire();
    // std::endl flushes, so the parent's waitForReadyRead sees each line as soon as it is printed,
    // not when a buffer fills.
    std::cout << (first ? "first" : "second") << std::endl;
    if (!first)
        return 0;
    QObject::connect(&guard, &app::InstanceGuard::activationRequested,
                     [] { std::cout << "activated" << std::endl; });
    // The event loop lets the knocks of later starts arrive as signals, and it runs until the test
    // kills the process.
    return QCoreApplication::exec();
}

} // namespace

class TestInstanceGuard : public QObject
{
    Q_OBJECT

private slots:
    void laterStartFailsAndBringsTheFirstToTheFront()
    {
        QTemporaryDir dir;
        app::InstanceGuard first(dir.path());
        QVERIFY(first.acquire());
        // A successful acquire leaves this lock file in the folder.
        QVERIFY(QFile::exists(dir.filePath(u"MYPROGRAM_CHECKEXIST.lock"_s)));
        QSignalSpy activations(&first, &app::InstanceGuard::activationRequested);

        app::InstanceGuard second(dir.path());
        QVERIFY(!second.acquire());
        // The knock reaches the first guard through the event loop, so QTRY polls for up to 5 s
        // instead of checking at once.
        QTRY_COMPARE_WITH_TIMEOUT(activations.count(), 1, 5000);
    }

    void guardOfAnotherProcess()
    {
        QTemporaryDir dir;
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {kHoldArgument, dir.path()});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("first"));

        app::InstanceGuard later(dir.path());
        QVERIFY(!later.acquire());
        QVERIFY(holder.waitForReadyRead(10000));
        // The helper prints this line from its activationRequested handler, so it proves the knock
        // crossed processes.
        QCOMPARE(holder.readLine().trimmed(), QByteArray("activated"));

        // An instance that died (killed, crashed) leaves its lock behind: the next start takes it over.
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        // The killed holder's lock file is still on disk, yet the next acquire succeeds, so the
        // file's presence alone never blocks a start.
        QVERIFY(QFile::exists(dir.filePath(u"MYPROGRAM_CHECKEXIST.lock"_s)));
        app::InstanceGuard next(dir.path());
        QVERIFY(next.acquire());
        QSignalSpy activations(&next, &app::InstanceGuard::activationRequested);
        app::InstanceGuard another(dir.path());
        QVERIFY(!another.acquire());
        QTRY_COMPARE_WITH_TIMEOUT(activations.count(), 1, 5000);
    }

    void guardIsFreeAgainAfterTheFirstEnds()
    {
        QTemporaryDir dir;
        {
            app::InstanceGuard first(dir.path());
            QVERIFY(first.acquire());
        }
        app::InstanceGuard next(dir.path());
        QVERIFY(next.acquire());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Only exactly the program name, the flag and a folder select the helper mode; any other
    // arguments run the tests.
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kHoldArgument)
        return holdGuard(QString::fromLocal8Bit(argv[2]));
    TestInstanceGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instanceguard.moc"
