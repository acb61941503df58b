/*
 * Keeps figures already counted per period in m_counted and the periods being counted in
 * m_pending. refresh draws from that cache or calls count, which posts the work to the loader on
 * m_thread. The loader's delivery posts back to onCounted on the window's thread, tagged with the
 * opening number, so counts asked before the latest open() are dropped. Once the chosen period
 * arrives without error, onCounted asks for every period not yet counted. showFigures then picks
 * the sentence page or the chart page.
 */
#include "ui/market/MarketWindow.h"

#include "ui/market/MarketCharts.h"
#include "ui/market/MarketLoader.h"
#include "ui/widgets/Skin.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

const QString MarketWindow::kCaption = u"Рынок"_s;
const QString MarketWindow::kEmptyArchiveText =
    u"В архиве пока нет проектов: после обновления здесь появятся графики по вашим разделам."_s;
const QString MarketWindow::kQuietPeriodText =
    u"За выбранный период новых проектов не было. Выберите период длиннее."_s;

namespace {

const QString kPeriodCaption = u"Период:"_s;
const QString kCountingText = u"Идёт подсчёт…"_s;
const QString kFailedText = u"Не удалось посчитать: %1"_s;

struct PeriodChoice
{
    QString caption;
    store::MarketPeriod period;
};
const std::array kPeriods{PeriodChoice{u"7 дней"_s, store::MarketPeriod::Week},
                          PeriodChoice{u"30 дней"_s, store::MarketPeriod::Month},
                          PeriodChoice{u"90 дней"_s, store::MarketPeriod::Quarter},
                          PeriodChoice{u"Всё время"_s, store::MarketPeriod::All}};

} // namespace

MarketWindow::MarketWindow(const QString& databasePath, std::function<QDateTime()> clock, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_clock(std::move(clock))
    , m_loader(new MarketLoader(databasePath))
    , m_period(new QComboBox)
    , m_pages(new QStackedWidget)
    , m_sentence(new QLabel)
    , m_charts(new MarketCharts)
{
    setObjectName(u"marketWindow"_s);
    setWindowTitle(kCaption);
    // The loader has no parent, so it can be moved, and the lambdas posted to it then run on
    // m_thread.
    m_loader->moveToThread(&m_thread);
    // The loader's connection is closed on its own thread, as it was opened.
    connect(&m_thread, &QThread::finished, m_loader, &QObject::deleteLater);
    m_thread.setObjectName(u"market"_s);
    m_thread.start();

    m_period->setObjectName(u"periodBox"_s);
    for (const PeriodChoice& choice : kPeriods)
        m_period->addItem(choice.caption, int(choice.period));
    // Index 1 is the 30-day choice. It is set before currentIndexChanged is connected, so building
    // the window starts no count; the first comes from open().
    m_period->setCurrentIndex(1);
    auto* periodLabel = new QLabel(kPeriodCaption);
    periodLabel->setBuddy(m_period);
    auto* top = new QHBoxLayout;
    top->addWidget(periodLabel);
    top->addWidget(m_period);
    top->addStretch(1);

    m_sentence->setObjectName(u"marketSentence"_s);
    m_sentence->setAlignment(Qt::AlignCenter);
    m_sentence->setWordWrap(true);
    m_sentence->setFont(uiFont(13));
    m_pages->addWidget(m_sentence);
    m_pages->addWidget(m_charts);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pages, 1);
    resize(scaled(1100), scaled(720));

    connect(m_period, &QComboBox::currentIndexChanged, this, &MarketWindow::refresh);
    connect(m_charts, &MarketCharts::spanClicked, this, &MarketWindow::projectsRequested);
}

MarketWindow::~MarketWindow()
{
    // A count under way ends first; what it delivers to this window is dropped with it.
    m_thread.quit();
    m_thread.wait();
}

store::MarketPeriod MarketWindow::period() const
{
    // The combo's item data holds each period as an int, added in the constructor, so it converts
    // back to the enum.
    return store::MarketPeriod(m_period->currentData().toInt());
}

void MarketWindow::setPeriod(store::MarketPeriod period)
{
    // findData gives -1 for a period absent from kPeriods, which clears the combo's selection.
    m_period->setCurrentIndex(m_period->findData(int(period)));
}

bool MarketWindow::chartsShown() const
{
    return m_pages->currentWidget() == m_charts;
}

void MarketWindow::open()
{
    // A new opening number makes every count still in flight stale. Clearing m_pending lets the
    // same periods be asked for again at once instead of waiting on those stale results.
    ++m_opening;
    m_counted.clear();
    m_pending.clear();
    refresh();
    show();
    raise();
    activateWindow();
}

void MarketWindow::refresh()
{
    const auto counted = m_counted.find(period());
    if (counted != m_counted.cend()) {
        showFigures(counted->second, {});
        return;
    }
    // Charts already in view stay until the new figures come; only the sentence page shows the
    // counting text.
    if (!chartsShown())
        m_sentence->setText(kCountingText);
    count(period());
}

void MarketWindow::count(store::MarketPeriod period)
{
    // insert yields false for a period already in flight. Choosing 30 days twice before its count
    // returns therefore starts one count.
    if (!m_pending.insert(period).second)
        return;
    // The opening and the time are taken here, on the window's thread, so the count carries the
    // opening that asked and is measured from the moment of asking.
    const int opening = m_opening;
    const QDateTime now = m_clock();
    // The window outlives every count (its destructor waits for the thread), and what a count
    // posts back to it is dropped if it is destroyed before that is handled.
    QMetaObject::invokeMethod(m_loader, [loader = m_loader, window = this, opening, period, now] {
        loader->load(period, now,
                     [window, opening, period](const store::MarketFigures& figures, const QString& error) {
                         QMetaObject::invokeMethod(window, [window, opening, period, figures, error] {
                             window->onCounted(opening, period, figures, error);
                         });
                     });
    });
}

void MarketWindow::onCounted(int opening, store::MarketPeriod period, const store::MarketFigures& figures,
                             const QString& error)
{
    // A count from before the latest open() is ignored, and its period stays out of m_pending,
    // which open() already cleared.
    if (opening != m_opening)
        return;
    // A failed count leaves the period pending no more and not cached, so the next refresh for it
    // counts again.
    m_pending.erase(period);
    if (error.isEmpty())
        m_counted[period] = figures;
    if (period != this->period())
        return; // counted ahead, or the user has chosen another period since
    showFigures(figures, error);
    if (!error.isEmpty())
        return;
    // Only the chosen period's successful arrival reaches this loop. For 30 days, it asks for 7
    // days, 90 days and all time; any already pending are skipped by count.
    for (const PeriodChoice& choice : kPeriods)
        if (!m_counted.contains(choice.period))
            count(choice.period);
}

void MarketWindow::showFigures(const store::MarketFigures& figures, const QString& error)
{
    if (!error.isEmpty()) {
        m_sentence->setText(kFailedText.arg(error));
        m_pages->setCurrentWidget(m_sentence);
    } else if (figures.total == 0) {
        m_sentence->setText(figures.archiveEmpty ? kEmptyArchiveText : kQuietPeriodText);
        m_pages->setCurrentWidget(m_sentence);
    } else {
        m_charts->show(figures);
        m_pages->setCurrentWidget(m_charts);
    }
    // Emitted for every outcome, including failures and redraws from the cache.
    emit figuresShown();
}

} // namespace kestrova::ui
