/*
 * Keeps the panel's text together with one flag, m_showsRun. Only showRunStarted sets it; every
 * write through showText clears it. showProgress and showRunEnded write only while the flag is
 * set, so progress that arrives late cannot cover a countdown or "off" written after the run
 * started.
 */
#include "ui/main/UpdateStatus.h"

#include "ui/widgets/Skin.h"

namespace kestrova::ui {

using namespace Qt::StringLiterals;

const QString UpdateStatus::kOff = u"Автообновление: отключено"_s;
const QString UpdateStatus::kRunning = u"Автообновление: идет обновление"_s;
const QString UpdateStatus::kCountdownPrefix = u"Автообновление: "_s;
const QString UpdateStatus::kProgress = u"Обновление: %1 из %2"_s;

namespace {

constexpr int kPanelWidth = 300;

} // namespace

UpdateStatus::UpdateStatus(QWidget* parent)
    : QLabel(kOff, parent)
{
    setObjectName(u"statusLabel"_s);
    setFixedWidth(scaled(kPanelWidth));
}

void UpdateStatus::showOff()
{
    showText(kOff);
}

void UpdateStatus::showCountdown(qint64 remainingMs)
{
    // For example, 3 725 400 ms is 3725 s and shows as "1:02:05". Hours are neither padded nor
    // wrapped at 24, and negative times show as "0:00:00".
    const qint64 seconds = qMax<qint64>(0, remainingMs) / 1000;
    showText(kCountdownPrefix + u"%1:%2:%3"_s.arg(seconds / 3600)
                                    .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                    .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

void UpdateStatus::showRunStarted()
{
    showText(kRunning);
    m_showsRun = true;
}

void UpdateStatus::showProgress(const QString& progress)
{
    if (m_showsRun)
        setText(progress);
}

void UpdateStatus::showRunEnded()
{
    if (m_showsRun)
        setText(kRunning);
}

void UpdateStatus::showText(const QString& text)
{
    m_showsRun = false;
    setText(text);
}

} // namespace kestrova::ui
