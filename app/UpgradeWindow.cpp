/*
 * Shows how far the schema upgrade has got. showStep sets the step's label and puts the bar back
 * into busy mode. showRows switches the bar to 0–100 and fills in a done/total figure. Both emit
 * changed. The window flags leave out a close button, and closeEvent refuses any close.
 */
#include "app/UpgradeWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kestrova::app {

using namespace Qt::StringLiterals;

const QString UpgradeWindow::kCaption = u"Kestrova: обновление базы данных"_s;

UpgradeWindow::UpgradeWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
    , m_step(new QLabel(u"Проверка базы данных"_s, this))
    , m_figure(new QLabel(this))
    , m_bar(new QProgressBar(this))
{
    setObjectName(u"upgradeWindow"_s);
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(u"База данных прежней версии приводится к новой. Это делается один раз."_s, this));
    layout->addWidget(m_step);
    layout->addWidget(m_bar);
    layout->addWidget(m_figure);
    m_bar->setRange(0, 0); // busy until a step tells its rows
    m_bar->setTextVisible(false);
    setMinimumWidth(420);
}

QString UpgradeWindow::stepText() const
{
    return m_step->text();
}

QString UpgradeWindow::figureText() const
{
    return m_figure->text();
}

void UpgradeWindow::showStep(store::UpgradeStep step)
{
    m_step->setText(store::upgradeStepText(step) + u"…"_s);
    // Clears the previous step's count, so it does not stay under the new step's text.
    m_figure->clear();
    m_bar->setRange(0, 0);
    emit changed();
}

void UpgradeWindow::showRows(qint64 done, qint64 total)
{
    // A zero or negative total would divide by zero, so the bar stays busy.
    if (total <= 0)
        return;
    // Multiplies before dividing in qint64. For example, 45 of 120 gives 4500 / 120 = 37, and 1 of
    // 3 gives 33.
    const int percent = int(done * 100 / total);
    m_bar->setRange(0, 100);
    m_bar->setValue(percent);
    m_figure->setText(u"%1 из %2 (%3 %)"_s.arg(done).arg(total).arg(percent));
    emit changed();
}

void UpgradeWindow::closeEvent(QCloseEvent* event)
{
    event->ignore(); // the upgrade can't be stopped halfway by the user; it ends on its own
}

} // namespace kestrova::app
