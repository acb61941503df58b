// The command run for each new project: what it is given, its time limit, how it fails, and
// how many run at once. Real shells, real files.

#include "harvest/ProjectCommand.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace kestrova;
using namespace Qt::StringLiterals;
using harvest::CommandOutcome;
using harvest::ProjectCommand;

namespace {

// The fields every run receives, each as an environment variable named with the KESTROVA_ prefix;
// both the shell loop and the presence check build their names from this list, so a field added
// here is checked by both.
const QStringList kVariables = {u"TITLE"_s,      u"LINK"_s, u"BUDGET"_s,     u"CURRENCY"_s,
                                u"CATEGORIES"_s, u"DATE"_s, u"DESCRIPTION"_s};

QByteArray readFile(const QString& path)
{
    // A file that can't be opened reads as the marker "(missing)", so a missing file and an empty
    // one stay apart; destroyingItKillsWhatRuns polls on that difference.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// A fixed record that each test changes only where it must; the id 7 is what an outcome has to
// carry back, and the two categories reach the command joined by "; ".
store::ProjectRecord project(const QString& title, const QString& description = u"Описание"_s)
{
    store::ProjectRecord record;
    record.id = 7;
    record.title = title;
    record.link = u"https://freelance.example/projects/7"_s;
    record.budget = 15000;
    record.currency = u"руб."_s;
    record.date = QDateTime(QDate(2026, 12, 13), QTime(10, 5, 30));
    record.description = description;
    record.categories = {u"Программирование / Веб"_s, u"Дизайн"_s};
    return record;
}

/// Runs `command` for each of `projects` and waits for all of them; their outcomes in the order
/// they ended.
QList<CommandOutcome> runAll(ProjectCommand& command, const QString& text,
                             const QList<store::ProjectRecord>& projects)
{
    QList<CommandOutcome> outcomes;
    // The connection is made before any run starts, so an outcome that ends at once is still
    // collected.
    QObject::connect(&command, &ProjectCommand::finished,
                     [&outcomes](const CommandOutcome& outcome) { outcomes << outcome; });
    for (const store::ProjectRecord& record : projects)
        command.run(text, record);
    // Blocks until nothing runs or waits, and only then is the list complete.
    command.waitUntilIdle();
    return outcomes;
}

} // namespace

class TestProjectCommand : public QObject
{
    Q_OBJECT

private slots:
    // Each row puts shell syntax into the fields; CANARY is later replaced by a path in a
    // temporary directory, so a field the shell interpreted would create that file.
    void projectArrivesVerbatimInTheEnvironment_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::newRow("plain") << u"Сайт на Qt"_s << u"Нужен сайт"_s;
        QTest::newRow("quotes") << u"Сайт \"под ключ\" и 'быстро'"_s << u"\"'\"'"_s;
        QTest::newRow("command substitution") << u"$(touch CANARY)"_s << u"$(touch CANARY) ${HOME}"_s;
        QTest::newRow("backticks") << u"`touch CANARY`"_s << u"a`touch CANARY`b"_s;
        QTest::newRow("newlines") << u"первая\nвторая; touch CANARY"_s << u"\n\nабзац\n\n"_s;
        QTest::newRow("shell words") << u"; touch CANARY #"_s << u"&& touch CANARY || true | cat"_s;
    }

    void projectArrivesVerbatimInTheEnvironment()
    {
        QFETCH(QString, title);
        QFETCH(QString, description);
        QTemporaryDir dir;
        const QString canary = dir.filePath(u"canary"_s);
        // The replacement follows the fetch, so the title compared below holds the real path too.
        title.replace(u"CANARY"_s, canary);
        description.replace(u"CANARY"_s, canary);
        // The command writes each variable as it arrived (printenv adds one line end).
        const QString text =
            u"cd '%1' && for v in %2; do printenv \"KESTROVA_$v\" > \"$v\" || exit 9; done"_s.arg(
                dir.path(), kVariables.join(u' '));

        ProjectCommand command;
        const QList<CommandOutcome> outcomes = runAll(command, text, {project(title, description)});
        QCOMPARE(outcomes.size(), 1);
        // A printenv that finds no variable makes the shell exit with 9, which shows here as a
        // failed outcome.
        QVERIFY2(outcomes[0].succeeded(), qPrintable(outcomes[0].text()));
        QCOMPARE(outcomes[0].project, 7);
        QCOMPARE(outcomes[0].title, title);

        const auto value = [&dir](const QString& name) {
            // chopped(1) drops the one line end that printenv adds.
            return QString::fromUtf8(readFile(dir.filePath(name)).chopped(1));
        };
        QCOMPARE(value(u"TITLE"_s), title);
        QCOMPARE(value(u"DESCRIPTION"_s), description);
        QCOMPARE(value(u"LINK"_s), u"https://freelance.example/projects/7"_s);
        QCOMPARE(value(u"BUDGET"_s), u"15000"_s);
        QCOMPARE(value(u"CURRENCY"_s), u"руб."_s);
        QCOMPARE(value(u"CATEGORIES"_s), u"Программирование / Веб; Дизайн"_s);
        QCOMPARE(value(u"DATE"_s), u"2026-12-13T10:05:30+03:00"_s); // the tests run in Moscow time
        // The file is absent only if no field was run as shell code.
        QVERIFY2(!QFile::exists(canary), "a project's field was run by the shell");
    }

    void projectWithoutBudgetHasEmptyBudgetAndCurrency()
    {
        // A budget of 0 means none, so BUDGET and CURRENCY are both expected empty although a
        // currency is set; the default date gives an empty DATE.
        store::ProjectRecord record = project(u"Без бюджета"_s);
        record.budget = 0;
        record.currency = u"руб."_s; // what the exchange wrote beside no amount
        record.date = {};
        const QProcessEnvironment environment = ProjectCommand::projectEnvironment(record);
        for (const QString& name : kVariables)
            QVERIFY2(environment.contains(u"KESTROVA_"_s + name), qPrintable(name));
        // value() returns the "unset" default only for an absent variable, so an empty result
        // proves the variable is present and empty.
        QCOMPARE(environment.value(u"KESTROVA_BUDGET"_s, u"unset"_s), QString());
        QCOMPARE(environment.value(u"KESTROVA_CURRENCY"_s, u"unset"_s), QString());
        QCOMPARE(environment.value(u"KESTROVA_DATE"_s, u"unset"_s), QString());
    }

    void hugeDescriptionStillStartsTheCommand()
    {
        // The system refuses an environment string over 128 KiB; the command runs all the same.
        QTemporaryDir dir;
        // 300 000 copies of a letter that takes two bytes in UTF-8 make 600 000 bytes, far above
        // the 131 072 bytes of 128 KiB; only a start with that letter is checked, not the whole
        // value.
        ProjectCommand command;
        const QList<CommandOutcome> outcomes =
            runAll(command, u"printenv KESTROVA_DESCRIPTION > '%1'"_s.arg(dir.filePath(u"d"_s)),
                   {project(u"Большой"_s, QString(300'000, u'я'))});
        QCOMPARE(outcomes.size(), 1);
        QVERIFY2(outcomes[0].succeeded(), qPrintable(outcomes[0].text()));
        QVERIFY(readFile(dir.filePath(u"d"_s)).startsWith("яяя"));
    }

    void endsAreReported_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<CommandOutcome::End>("end");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detail");
        QTest::newRow("success") << u"true"_s << CommandOutcome::End::Done << 0 << u"выполнена"_s
                                 << QString();
        // cat ends at once only when its standard input is empty or closed; an input left open
        // would hold it to the 20 s limit and end as Killed.
        QTest::newRow("standard input is empty")
            << u"cat"_s << CommandOutcome::End::Done << 0 << u"выполнена"_s << QString();
        // seq 1 100000 writes 588 895 bytes to standard output, and the command must still end as
        // Done.
        QTest::newRow("output is dropped")
            << u"seq 1 100000"_s << CommandOutcome::End::Done << 0 << u"выполнена"_s << QString();
        QTest::newRow("exit status") << u"echo 'нет сети' >&2; exit 3"_s << CommandOutcome::End::Failed << 3
                                     << u"код выхода 3"_s << u"нет сети"_s;
        QTest::newRow("unknown program")
            << u"kestrova-no-such-program"_s << CommandOutcome::End::Failed << 127 << u"код выхода 127"_s
            << u"/bin/sh: 1: kestrova-no-such-program: not found"_s;
        // kill -9 $$ sends SIGKILL to the shell itself, so it leaves no exit code to report.
        QTest::newRow("a signal from elsewhere")
            << u"kill -9 $$"_s << CommandOutcome::End::Failed << -1 << u"завершилась аварийно"_s << QString();
        // seq 1 5000 writes 23 893 bytes to standard error (9×2 + 90×3 + 900×4 + 4001×5), far past
        // the 1024 characters a detail may hold, so only its tail can end with the last line.
        QTest::newRow("long error output keeps its end")
            << u"seq 1 5000 >&2; echo 'последняя строка' >&2; exit 1"_s << CommandOutcome::End::Failed << 1
            << u"код выхода 1"_s << u"последняя строка"_s;
        QTest::newRow("time limit") << u"sleep 20"_s << CommandOutcome::End::Killed << -1
                                    << u"остановлена через 0.5 с"_s << QString();
    }

    void endsAreReported()
    {
        QFETCH(QString, command);
        QFETCH(CommandOutcome::End, end);
        QFETCH(int, exitStatus);
        QFETCH(QString, text);
        QFETCH(QString, detail);
        // Only the Killed row gets the 500 ms limit; the others have 20 s, so a slow machine
        // doesn't turn them into kills.
        ProjectCommand runner(std::chrono::milliseconds(end == CommandOutcome::End::Killed ? 500 : 20'000));
        const QList<CommandOutcome> outcomes = runAll(runner, command, {project(u"Проект"_s)});
        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes[0].end, end);
        if (end != CommandOutcome::End::Killed)
            QCOMPARE(outcomes[0].exitStatus, exitStatus);
        QCOMPARE(outcomes[0].text(), text);
        // endsWith of an empty detail always holds, so rows without one check only the
        // 1024-character bound.
        QVERIFY2(outcomes[0].detail.endsWith(detail), qPrintable(outcomes[0].detail));
        QVERIFY(outcomes[0].detail.size() <= 1024);
    }

    void timeLimitKillsThePipelineToo()
    {
        // The shell's children (a background job, a pipeline) go with it at the time limit.
        QTemporaryDir dir;
        const QString pids = dir.filePath(u"pids"_s);
        ProjectCommand command(std::chrono::milliseconds(500));
        // $! is the pid of the background sleep; the pipeline and the final wait keep the shell
        // busy past the 500 ms limit.
        const QList<CommandOutcome> outcomes = runAll(
            command, u"sleep 60 & echo $! > '%1'; sleep 60 | sleep 60; wait"_s.arg(pids), {project(u"П"_s)});
        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes[0].end, CommandOutcome::End::Killed);
        bool read = false;
        // The pid is polled below with kill(child, 0): signal 0 sends nothing and fails only once
        // no such process is left.
        const pid_t child = readFile(pids).trimmed().toInt(&read);
        QVERIFY(read && child > 0);
        // Killed, and reaped by whoever inherited it.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(child, 0) != 0, 5000);
    }

    void aFewRunAtOnceTheRestWait()
    {
        // Each command notes how many others run beside it; every one runs.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"running"_s));
        // Each command counts the entries in running/, which are the others between their touch
        // and rm, appends that count to counts, then marks itself there for 0.3 s under its own
        // link number.
        const QString text =
            u"cd '%1' && ls running | wc -l >> counts && touch \"running/$KESTROVA_LINK\" && "
            "sleep 0.3 && rm \"running/$KESTROVA_LINK\""_s.arg(dir.path());
        QList<store::ProjectRecord> projects;
        for (int i = 1; i <= 10; ++i) {
            store::ProjectRecord record = project(u"Проект %1"_s.arg(i));
            record.id = i;
            // The link is the number, so each run gets its own marker file.
            record.link = QString::number(i);
            projects << record;
        }
        ProjectCommand command;
        QSignalSpy idle(&command, &ProjectCommand::idle);
        const QList<CommandOutcome> outcomes = runAll(command, text, projects);
        QCOMPARE(outcomes.size(), 10);
        // idle is emitted once, when the last of the ten ends, not between batches.
        QCOMPARE(idle.size(), 1);
        QVERIFY(command.isIdle());
        for (const CommandOutcome& outcome : outcomes)
            QVERIFY2(outcome.succeeded(), qPrintable(outcome.text() + u' ' + outcome.detail));
        const QList<QByteArray> counts = readFile(dir.filePath(u"counts"_s)).trimmed().split('\n');
        QCOMPARE(counts.size(), 10);
        for (const QByteArray& count : counts)
            QVERIFY2(count.trimmed().toInt() < ProjectCommand::kAtOnce, count.constData());
    }

    void emptyCommandRunsNothing()
    {
        ProjectCommand command;
        QSignalSpy finished(&command, &ProjectCommand::finished);
        command.run(u"  "_s, project(u"П"_s));
        QVERIFY(command.isIdle());
        // Returns at once: a blank text starts nothing, and no finished is emitted.
        command.waitUntilIdle();
        QCOMPARE(finished.size(), 0);
    }

    void destroyingItKillsWhatRuns()
    {
        QTemporaryDir dir;
        const QString pids = dir.filePath(u"pids"_s);
        {
            ProjectCommand command;
            // $$ is the shell's own pid, written before it sleeps.
            command.run(u"echo $$ > '%1'; sleep 60"_s.arg(pids), project(u"П"_s));
            // The poll waits for the pid, so the shell is surely running when the command goes out
            // of scope.
            QTRY_VERIFY(!readFile(pids).trimmed().isEmpty() && readFile(pids) != "(missing)");
        }
        const pid_t shell = readFile(pids).trimmed().toInt();
        QVERIFY(shell > 0);
        // The shell must be gone within 5 s of the destructor.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(shell, 0) != 0, 5000);
    }
};

// Runs the slots without a GUI application object; the .moc include below supplies the meta-object
// code for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestProjectCommand)
#include "tst_projectcommand.moc"
