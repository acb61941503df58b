#pragma once

#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

namespace kestrova::test {

/// How a run of kestrova-update ended, with all it wrote.
struct Finished
{
    int exitCode = -1;
    QString out;
    QString err;
};

/// Runs kestrova-update (KESTROVA_UPDATE_EXE, set by the test's target) without blocking this
/// thread's event loop, since the test's servers answer from it; gives up the test after `waitMs`.
inline Finished runUpdateTool(const QStringList& arguments, int waitMs)
{
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(KESTROVA_UPDATE_EXE), arguments);
    if (!finished.wait(waitMs))
        qFatal("kestrova-update did not end");
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace kestrova::test
