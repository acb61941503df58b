#include "ui/main/Tray.h"

#include "ui/widgets/Icons.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace kestrova::ui {

namespace {

using namespace Qt::StringLiterals;

const QString kOpen = u"Открыть"_s;
const QString kSettings = u"Настройки"_s;
const QString kExit = u"Выход"_s;
constexpr int kBalloonMilliseconds = 10000;

} // namespace

const QString Tray::kTitle = u"Kestrova"_s;

Tray::Tray(QWidget* window)
    : QObject(window)
    , m_menu(new QMenu(window))
    , m_icon(new QSystemTrayIcon(programIcon(), this))
{
    m_menu->setObjectName(u"trayMenu"_s);
    QAction* open = m_menu->addAction(commandIcon(CommandIcon::Open), kOpen);
    open->setObjectName(u"trayOpen"_s);
    QFont bold = open->font();
    bold.setBold(true);
    open->setFont(bold);
    m_menu->setDefaultAction(open);
    m_menu->addSeparator();
    QAction* settings = m_menu->addAction(commandIcon(CommandIcon::Settings), kSettings);
    settings->setObjectName(u"traySettings"_s);
    m_menu->addSeparator();
    QAction* exit = m_menu->addAction(commandIcon(CommandIcon::Exit), kExit);
    exit->setObjectName(u"trayExit"_s);
    connect(open, &QAction::triggered, this, &Tray::openRequested);
    connect(settings, &QAction::triggered, this, &Tray::settingsRequested);
    connect(exit, &QAction::triggered, this, &Tray::exitRequested);

    m_icon->setObjectName(u"trayIcon"_s);
    m_icon->setToolTip(kTitle);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Desktops differ: some trays report a single click only.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            emit openRequested();
    });
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, [this] { emit balloonClicked(m_balloon); });
}

void Tray::show()
{
    m_icon->show();
}

void Tray::hide()
{
    m_icon->hide();
}

bool Tray::isVisible() const
{
    return m_icon->isVisible();
}

void Tray::showRunProgress(const QString& progress)
{
    m_icon->setToolTip(progress.isEmpty() ? kTitle : progress);
}

void Tray::showBalloon(Balloon kind, const QString& text)
{
    m_balloon = kind;
    m_balloonText = text;
    m_icon->showMessage(kTitle, text, QSystemTrayIcon::Information, kBalloonMilliseconds);
    emit balloonShown(text);
}

} // namespace kestrova::ui
