#pragma once

#include <QDate>
#include <QLabel>

namespace kestrova::harvest {
struct RunSummary;
}

namespace kestrova::ui {

/// The status bar's report of what went wrong in the last run: feeds that could not be had, an
/// error that ended the run, feeds left alone because the exchange asked for a pause, items
/// dropped as unreadable. The first
/// of each in its text, all of them in its tooltip; hidden when nothing went wrong. It stays until
/// a run goes through.
class RunReport : public QLabel
{
    Q_OBJECT

public:
    explicit RunReport(QWidget* parent = nullptr);

    /// Shows what went wrong in `summary`, or hides the report; `today` decides whether the end
    /// of a wait shows with its date. Returns what the run's balloon says of it (empty when
    /// nothing went wrong): the feeds that wait are in the status bar only, since they were
    /// reported when the exchange asked for the pause, and so are the unreadable items.
    QString report(const harvest::RunSummary& summary, const QDate& today);
};

} // namespace kestrova::ui
