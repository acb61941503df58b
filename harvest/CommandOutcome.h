#pragma once

#include <QMetaType>
#include <QString>

#include <chrono>

namespace kestrova::harvest {

/// How the command run for one new project ended.
struct CommandOutcome
{
    enum class End
    {
        Done,      ///< exit status 0
        Failed,    ///< another exit status, or a signal from elsewhere ended it
        Killed,    ///< still running at the time limit: its process group was killed
        NotStarted ///< the shell could not be started (or the project could not be handed to it)
    };

    qint64 project = 0;
    QString title; ///< the project's title, to name it in a report
    End end = End::Done;
    int exitStatus = 0;                    ///< the shell's exit status (Failed; -1 after a signal)
    std::chrono::milliseconds timeLimit{}; ///< the limit it ran under (Killed)
    QString detail;                        ///< the end of what it wrote on stderr, or why it did not start

    bool succeeded() const { return end == End::Done; }
    /// In plain words: "код выхода 3", "остановлена через 30 с", "не запустилась: …".
    QString text() const;
};

} // namespace kestrova::harvest

Q_DECLARE_METATYPE(kestrova::harvest::CommandOutcome)
