#pragma once

#include "store/MarketFigures.h"

#include <QDateTime>
#include <QThread>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QStackedWidget;

namespace kestrova::ui {

class MarketCharts;
class MarketLoader;

/// The window "Рынок": what the archive tells of the market over the period the user picks
/// (7, 30, 90 days or all of it): MarketCharts, or a sentence when there is nothing to draw.
/// The figures are counted on a thread of its own (MarketLoader) with its own connection to
/// the database file; the window redraws when they arrive. Window thread.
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
    /// Counts the chosen period anew and redraws when the figures arrive.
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
    void showFigures(int request, const store::MarketFigures& figures, const QString& error);

    std::function<QDateTime()> m_clock;
    QThread m_thread;
    MarketLoader* m_loader;
    QComboBox* m_period;
    QStackedWidget* m_pages;
    QLabel* m_sentence;
    MarketCharts* m_charts;
    /// The latest count asked for: what an older one brings is dropped.
    int m_request = 0;
};

} // namespace kestrova::ui
