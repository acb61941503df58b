#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

namespace kestrova::app {

/// The single-instance guard "MYPROGRAM_CHECKEXIST": a lock file in the user's runtime folder,
/// held for as long as the first instance lives (the lock of an instance that died is taken
/// over), and a local socket beside it on which a later start asks the first instance to show
/// its window. Lives on the window thread.
class InstanceGuard : public QObject
{
    Q_OBJECT

public:
    static const QString kName;

    /// `runtimeDir` empty: the user's runtime folder.
    explicit InstanceGuard(QString runtimeDir = {}, QObject* parent = nullptr);
    ~InstanceGuard() override;

    /// True for the first instance, which keeps the guard until it ends. Otherwise (another
    /// instance holds it, or the guard can't be had within 10 ms) false, after asking the
    /// running instance to come to the front unless `activateRunning` is false (a start hidden
    /// in the tray leaves the running window as it is).
    bool acquire(bool activateRunning = true);

    QString lockFilePath() const;
    QString serverName() const;

signals:
    /// A later start asked this instance to show its window.
    void activationRequested();

private:
    QString m_runtimeDir;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace kestrova::app
