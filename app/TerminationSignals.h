#pragma once

#include <QObject>

class QSocketNotifier;

namespace kestrova::app {

/// Turns SIGTERM, SIGINT and SIGHUP (the session ending, `kill`, Ctrl+C) into a signal on the
/// window thread, so the program ends the way the exit command ends it: settings saved, a run
/// stopped and waited for. One instance per process.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kestrova::app
