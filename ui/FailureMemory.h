#pragma once

#include "base/FailureKind.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace kestrova::harvest {
struct FeedReport;
struct RunSummary;
} // namespace kestrova::harvest

namespace kestrova::ui {

/// Which failures the user has been told of, so that a failure is told when it starts or changes
/// and again at most once a day while it lasts, not on every run. Kept by feed (cat, subcat);
/// an error that ended a run is kept under its own key. Saved as one line of text.
class FailureMemory
{
public:
    /// How long a lasting failure goes untold.
    static constexpr qint64 kTellAgainAfterSecs = 24 * 60 * 60;

    /// The failed feeds of `summary` that are to be told now (and `runError`: whether its error
    /// is), remembered as told at `now`. Feeds the run read are forgotten: their next failure
    /// is news again.
    QList<harvest::FeedReport> takeNews(const harvest::RunSummary& summary, const QDateTime& now,
                                        bool* runError = nullptr);

    /// The failure last told of feed (cat, subcat), or None.
    FailureKind kindOf(int cat, int subcat) const;
    int httpStatusOf(int cat, int subcat) const;

    QString toText() const;
    static FailureMemory fromText(const QString& text);

private:
    struct Told
    {
        FailureKind kind = FailureKind::None;
        int httpStatus = 0;
        QDateTime at;
    };
    using Key = std::pair<int, int>;

    /// Whether a failure of `kind` and `httpStatus` at `key` is news at `now`; remembers it.
    bool tell(const Key& key, FailureKind kind, int httpStatus, const QDateTime& now);

    QHash<Key, Told> m_told;
};

} // namespace kestrova::ui
