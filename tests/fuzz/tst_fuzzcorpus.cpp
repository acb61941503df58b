// The fuzzers' inputs replayed on every build: each file of fuzz/corpus/<target> and
// fuzz/crashes/<target> goes through the target's body (fuzz/FuzzEntries.h), built here without
// sanitizers, so a fixed fault stays fixed and a broken property fails its row.

#include "fuzz/FuzzEntries.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <exception>

using namespace kestrova;
using namespace Qt::StringLiterals;

class TestFuzzCorpus : public QObject
{
    Q_OBJECT

private slots:
    // Fails, naming the folder, for the first target whose corpus folder lists no regular file, so
    // every target has at least one input replayed by inputs().
    void everyTargetHasACorpus()
    {
        const QDir fuzz(QStringLiteral(KESTROVA_FUZZ_DIR));
        for (const fuzz::FuzzTarget& target : fuzz::kFuzzTargets) {
            const QString corpus = u"corpus/"_s + QLatin1StringView(target.name);
            QVERIFY2(!QDir(fuzz.filePath(corpus)).isEmpty(QDir::Files), qPrintable(corpus));
        }
    }

    // Builds one row per file, named folder/target/file, from corpus first and then crashes. Files
    // come sorted by name so the row order is the same on every build. A folder without files adds
    // no rows.
    void inputs_data()
    {
        QTest::addColumn<int>("target"); // index in fuzz::kFuzzTargets
        QTest::addColumn<QString>("path");

        const QDir fuzz(QStringLiteral(KESTROVA_FUZZ_DIR));
        // kFuzzTargets.size() is unsigned, so it is cast to int to match the int column, and the
        // index is cast back to size_t on each lookup.
        for (int target = 0; target < int(fuzz::kFuzzTargets.size()); ++target) {
            const QLatin1StringView name(fuzz::kFuzzTargets[size_t(target)].name);
            for (const QString& folder : {u"corpus"_s, u"crashes"_s}) {
                const QDir dir(fuzz.filePath(folder + u'/' + name));
                const QStringList files = dir.entryList(QDir::Files, QDir::Name);
                for (const QString& file : files) {
                    const QString row = folder + u'/' + name + u'/' + file;
                    QTest::newRow(qPrintable(row)) << target << dir.filePath(file);
                }
            }
        }
    }

    // Hands the whole file to the target's body. A FuzzFailure is a broken property and fails the
    // row with its own message. Any other std::exception fails it as unexpected.
    void inputs()
    {
        QFETCH(int, target);
        QFETCH(QString, path);
        QFile file(path);
        // A file that can't be opened fails the row instead of running the body on an empty input.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        try {
            // QByteArray stores char while the body takes uint8_t, hence the reinterpret_cast. An
            // empty file passes size 0.
            fuzz::kFuzzTargets[size_t(target)].body(reinterpret_cast<const uint8_t*>(input.constData()),
                                                    size_t(input.size()));
        } catch (const fuzz::FuzzFailure& failure) {
            QFAIL(failure.what());
        } catch (const std::exception& error) {
            QFAIL(qPrintable(u"unexpected exception: "_s + QString::fromUtf8(error.what())));
        }
    }
};

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "tst_fuzzcorpus.moc"
