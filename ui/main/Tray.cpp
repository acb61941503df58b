/*
 * Builds and drives the program's notification-area icon. The constructor creates the context menu
 * and the icon, and turns their actions and clicks into signals. setUnreadCount, setNextUpdate and
 * showRunProgress each store one value and call updateHint, which rebuilds the tooltip from all
 * three. The badge is redrawn only when the unread count changes. showBalloon records the
 * balloon's kind before showing it, so that messageClicked later reports the kind of the last
 * balloon rather than its wording.
 */
#include "ui/main/Tray.h"

#include "ui/widgets/Icons.h"

#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace kestrova::ui {

namespace {

using namespace Qt::StringLiterals;

const QString kOpen = u"Открыть"_s;
const QString kSettings = u"Настройки"_s;
const QString kExit = u"Выход"_s;
constexpr int kBalloonMilliseconds = 10000;
/// The sizes trays draw their icons at; each gets a badge drawn for it.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64};
const QColor kBadgeColor(211, 47, 47);

/// The program's icon with `count` in a red badge at its lower right.
QIcon badgedIcon(int count)
{
    const QIcon plain = programIcon();
    // Zero or a negative count returns the plain icon, which also removes a badge drawn for an
    // earlier count.
    if (count <= 0)
        return plain;
    // Three digits would not fit, so 100 and above read "99+".
    const QString text = count > 99 ? u"99+"_s : QString::number(count);
    QIcon icon;
    for (const int size : kIconSizes) {
        QPixmap pixmap = plain.pixmap(size, size);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setBold(true);
        // Font and badge scale with the pixmap, with floors for the smallest sizes: at 16 px the
        // font is 7 px and the badge 9 px high; at 48 px the font is 21 px (432/20) and the badge
        // 28 px high (144/5).
        font.setPixelSize(qMax(7, size * 9 / 20));
        painter.setFont(font);
        const int height = qMax(9, size * 3 / 5);
        // The badge is at least as wide as it is high, which makes a circle for a single digit.
        // Longer text widens it by half its height beyond the text. It is never wider than the
        // icon itself.
        const int width =
            qMin(size, qMax(height, painter.fontMetrics().horizontalAdvance(text) + height / 2));
        const QRectF badge(size - width, size - height, width, height);
        painter.setPen(QPen(Qt::white, qMax(1.0, size / 32.0)));
        painter.setBrush(kBadgeColor);
        // Inset by half a pixel so the white outline stays inside the pixmap. A radius of half the
        // height gives the badge round ends.
        painter.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), height / 2.0, height / 2.0);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
        painter.end();
        // One pixmap per tray size lets the icon supply a drawing made for the size asked of it.
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

const QString Tray::kTitle = u"Kestrova"_s;
const QString Tray::kUnreadLine = u"Новых проектов: %1"_s;
const QString Tray::kNextUpdateLine = u"Следующее обновление в %1"_s;

// The menu takes the window as its parent because a QMenu needs a widget parent; the icon belongs
// to this object.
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
    // Reports the kind stored by the latest showBalloon, so a balloon that replaced an earlier one
    // is answered by its own kind.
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
    m_progress = progress;
    updateHint();
}

void Tray::setUnreadCount(int count)
{
    // An unchanged count returns early, so the badge pixmaps are not repainted on every call.
    if (count == m_unreadCount)
        return;
    m_unreadCount = count;
    m_icon->setIcon(badgedIcon(count));
    updateHint();
}

void Tray::setNextUpdate(const QDateTime& due)
{
    m_nextUpdate = due;
    updateHint();
}

void Tray::updateHint()
{
    // While a run goes, how far it is stands in the program's name's place.
    QStringList lines{m_progress.isEmpty() ? kTitle : m_progress};
    if (m_unreadCount > 0)
        lines << kUnreadLine.arg(m_unreadCount);
    // The next-update line is left out while a run goes, and whenever the due time is invalid (no
    // update planned).
    if (m_progress.isEmpty() && m_nextUpdate.isValid())
        lines << kNextUpdateLine.arg(m_nextUpdate.toString(u"HH:mm"_s));
    const QString hint = lines.join(u'\n');
    // Trays that live on the bus are told of every change: only real ones.
    if (hint != m_icon->toolTip())
        m_icon->setToolTip(hint);
}

void Tray::showBalloon(Balloon kind, const QString& text)
{
    // Stored before the balloon appears, so a click that comes later is matched against this kind.
    m_balloon = kind;
    m_balloonText = text;
    m_icon->showMessage(kTitle, text, QSystemTrayIcon::Information, kBalloonMilliseconds);
    emit balloonShown(text);
}

} // namespace kestrova::ui
