#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace kestrova::ui {

/// The program's presence in the notification area: the icon with its hint "Kestrova", the menu
/// "Открыть" (the default item, bold), "Настройки" and "Выход", and the balloons. What a balloon
/// reports is kept as its kind, so that a click on it is decided by what it said, not by its
/// wording. While projects are unread the icon carries their count as a badge, and the hint
/// says how many there are and when the next update comes. Window thread only.
class Tray : public QObject
{
    Q_OBJECT

public:
    enum class Balloon
    {
        None,        ///< none shown yet
        Updating,    ///< a run started by hand
        NewProjects, ///< a run stored new projects (and may have met problems too)
        Problems     ///< a run could not read every feed, or ended early
    };

    static const QString kTitle;
    static const QString kUnreadLine;
    static const QString kNextUpdateLine;

    explicit Tray(QWidget* window);

    void show();
    void hide();
    bool isVisible() const;

    /// The number of unread projects: the badge on the icon and a line of the hint (none at 0).
    void setUnreadCount(int count);
    int unreadCount() const { return m_unreadCount; }
    /// When the next update is due; invalid when none is planned (auto-update off, a run going).
    void setNextUpdate(const QDateTime& due);

    void showBalloon(Balloon kind, const QString& text);
    /// The hint shows a run's progress ("Обновление: 3 из 12"); empty: the program's name again.
    void showRunProgress(const QString& progress);
    Balloon balloonKind() const { return m_balloon; }
    QString balloonText() const { return m_balloonText; }

    QSystemTrayIcon* icon() const { return m_icon; }
    QMenu* menu() const { return m_menu; }

signals:
    /// "Открыть", or a click or double-click on the icon.
    void openRequested();
    void settingsRequested();
    void exitRequested();
    /// The user clicked the last balloon shown.
    void balloonClicked(kestrova::ui::Tray::Balloon kind);
    void balloonShown(const QString& text);

private:
    void updateHint();

    QMenu* m_menu;
    QSystemTrayIcon* m_icon;
    int m_unreadCount = 0;
    QDateTime m_nextUpdate;
    QString m_progress; ///< of a run going; empty between runs
    Balloon m_balloon = Balloon::None;
    QString m_balloonText;
};

} // namespace kestrova::ui
