#pragma once

#include "store/UnreadProjects.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrova::harvest {
struct RunSummary;
}

namespace kestrova::store {
class Connection;
}

namespace kestrova::ui {

class Tray;

/// Tells the user that a run stored new projects: a desktop notification through the
/// freedesktop notification service on the session bus, with the action "Открыть"; where no
/// such service answers (no session bus, no service, an error), the tray's balloon as before.
/// "Открыть", a click on the notification and a click on the balloon all ask to open the first
/// new project. A new notification replaces the previous one while that is still shown.
///
/// Every call to the service is asynchronous: a slow or hung service never holds up the window,
/// and its answer (or its silence, after a few seconds) decides between notification and
/// balloon. Window thread only; `tray` outlives the notifier.
class Notifier : public QObject
{
    Q_OBJECT

public:
    static const QString kService;
    static const QString kPath;
    static const QString kInterface;
    static const QString kOpen;
    /// How many new projects the notification names; the rest are counted.
    static constexpr int kNamedProjects = 5;

    /// `bus`: where the service is asked; none: the session bus, connected when the first news
    /// comes (a start-up never waits for it).
    explicit Notifier(Tray* tray, std::optional<QDBusConnection> bus = std::nullopt,
                      QObject* parent = nullptr);

    /// `count` new projects, the first of them `project`, named by `named` (at most
    /// kNamedProjects); `problems` is what went wrong in the run besides (empty: nothing), said
    /// on a line of its own.
    void announceNewProjects(int count, qint64 project, const QList<store::ProjectHeadline>& named,
                             const QString& problems);

    /// The news of a run that has ended: its new projects (named from `connection` when it is
    /// open), else what went wrong in it (`problems`) in a balloon; nothing when neither.
    void announceRun(const harvest::RunSummary& summary, const QString& problems,
                     const store::Connection& connection);

    /// "1 новый проект", "2 новых проекта", "5 новых проектов".
    static QString summaryText(int count);
    /// "Загружено 5 новых проектов.", and the problems on a second line.
    static QString balloonText(int count, const QString& problems);
    /// The named projects, one a line with their budgets, and how many more there are.
    static QString bodyText(int count, const QList<store::ProjectHeadline>& named, const QString& problems);

signals:
    /// The user asked to see project `project` (-1: none known, just the window).
    void openRequested(qint64 project);

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Announcement
    {
        int count = 0;
        qint64 project = -1;
        QList<store::ProjectHeadline> named;
        QString problems;
    };

    /// The bus, connected and listening to the service's signals from its first use.
    QDBusConnection& bus();
    void askCapabilities(const Announcement& news);
    void sendNotification(const Announcement& news);
    void showBalloon(const Announcement& news);
    /// The service has answered (or failed to): news that came meanwhile goes out now.
    void onSent();

    Tray* m_tray;
    std::optional<QDBusConnection> m_bus;
    bool m_listening = false;
    /// What the service can do, once asked: body markup means titles must be escaped.
    std::optional<QStringList> m_capabilities;
    uint m_shownId = 0; ///< the notification of ours on screen, 0 when none
    /// A call to the service is under way: the notification it shows is not known yet, so news
    /// coming meanwhile waits for it (and then replaces it) rather than being shown beside it.
    bool m_sending = false;
    std::optional<Announcement> m_waiting; ///< the latest such news
    qint64 m_shownProject = -1;
    qint64 m_balloonProject = -1;
};

} // namespace kestrova::ui
