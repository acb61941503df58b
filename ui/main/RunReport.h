#pragma once

#include "harvest/CommandOutcome.h"
#include "harvest/RunTypes.h"

#include <QDate>
#include <QLabel>
#include <QList>

namespace kestrova::ui {

/// The status bar's report of what went wrong in the last run: feeds that could not be had, an
/// error that ended the run, feeds left alone because the exchange asked for a pause, items
/// dropped as unreadable. The first
/// of each in its text, in plain words, all of them with the technical detail in its tooltip;
/// hidden when nothing went wrong. It stays until the next run ends (across a restart too: the
/// window keeps its texts). A failing section can be unsubscribed from it in one step: a link
/// beside the first, and one entry per section in its context menu.
class RunReport : public QLabel
{
    Q_OBJECT

public:
    static const QString kUnsubscribe;

    explicit RunReport(QWidget* parent = nullptr);

    /// Shows what went wrong in `summary`, or hides the report; `today` decides whether the end
    /// of a wait shows with its date. Returns what the run's news says of it: the failed feeds
    /// when one of `toTell` is among them (a failure that started, changed or was last told a
    /// day ago), and the run's error when `tellRunError`; empty when none. Feeds that wait are in
    /// the status bar only.
    QString report(const harvest::RunSummary& summary, const QDate& today,
                   const QList<harvest::FeedReport>& toTell, bool tellRunError);

    /// Adds to the report the commands for new projects that did not succeed, `failures` of
    /// `total` (they end after the run's own report). Returns what the news says of them.
    QString addCommandFailures(const QList<harvest::CommandOutcome>& failures, int total);

    /// The report as a previous session left it (see plainText() and details()).
    void restore(const QString& text, const QString& details);
    QString plainText() const { return m_text; }
    QString details() const { return toolTip(); }

    /// The failing sections offered for unsubscribing, in the order the report lists them.
    QList<harvest::FeedReport> failingSections() const { return m_failing; }

    /// The text as drawn: cut at the room the label has with an ellipsis (the tooltip has it all).
    QString shownText() const;

signals:
    /// The user asked to unsubscribe from the section of `feed`.
    void unsubscribeRequested(const kestrova::harvest::FeedReport& feed);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show(const QString& text, const QString& details);
    void fill();
    void offerUnsubscribe(const QList<harvest::FeedReport>& failed);

    QString m_text;
    QList<harvest::FeedReport> m_failing;
};

} // namespace kestrova::ui
