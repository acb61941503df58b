#pragma once

#include "store/MarketFigures.h"

#include <QDateTime>
#include <QThread>
#include <QWidget>

#include <functional>
#include <map>
#include <set>

class QComboBox;
class QLabel;
class QStackedWidget;

namespace kestrova::ui {

class MarketCharts;
class MarketLoader;

/// The window "Рынок": what the archive tells of the market over the period the user picks
/// (7, 30, 90 days or all of it): MarketCharts, or a sentence when there is nothing to draw.
/// The figures are counted on a thread of its own (MarketLoader) with its own connection to
/// the database file; the window redraws when they arrive. Once the chosen period is in view,
/// the other periods are counted behind it, so that picking one only redraws; each opening
/// counts afresh. Window thread.
class MarketWindow : public QWidget
{
    Q_OBJECT

public:
    static const QString kCaption;
    static const QString kEmptyArchiveText;
    static const QString kQuietPeriodText;

    /// Counts from the database file `databasePath`; `clock` tells what today is.
    MarketWindow(const QString& databasePath, std::function<QDateTime()> clock, QWidget* parent = nullptr);
    ~MarketWindow() override;

    /// Shows the window in front, counted anew (a run may have brought projects since).
    void open();
    /// Draws the chosen period: at once when it is counted, else when its count arrives.
    void refresh();

    store::MarketPeriod period() const;
    void setPeriod(store::MarketPeriod period);

    QComboBox* periodBox() const { return m_period; }
    MarketCharts* charts() const { return m_charts; }
    /// The sentence shown instead of the charts (empty archive, quiet period, a failure).
    QLabel* sentence() const { return m_sentence; }
    /// Whether the charts, not the sentence, are in view.
    bool chartsShown() const;

signals:
    /// The figures of a count are in view (the charts or the sentence).
    void figuresShown();
    /// A bar was clicked: the lists are to show the projects of `first` to `last`.
    void projectsRequested(const QDate& first, const QDate& last);

private:
    /// Asks the loader for `period`, unless it is being counted already.
    void count(store::MarketPeriod period);
    void onCounted(int opening, store::MarketPeriod period, const store::MarketFigures& figures,
                   const QString& error);
    void showFigures(const store::MarketFigures& figures, const QString& error);

    std::function<QDateTime()> m_clock;
    QThread m_thread;
    MarketLoader* m_loader;
    QComboBox* m_period;
    QStackedWidget* m_pages;
    QLabel* m_sentence;
    MarketCharts* m_charts;
    /// Counts of an earlier opening are dropped when they arrive.
    int m_opening = 0;
    std::map<store::MarketPeriod, store::MarketFigures> m_counted;
    std::set<store::MarketPeriod> m_pending;
};

} // namespace kestrova::ui
