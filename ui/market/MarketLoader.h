#pragma once

#include "store/MarketFigures.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kestrova::store {
class Connection;
}

namespace kestrova::ui {

/// Counts the market's figures on a thread of its own, with a connection of its own to the
/// database file, so that the window never waits for a large archive. Lives on that thread
/// (moved there by its owner); its connection is opened at the first count and closed with it.
class MarketLoader : public QObject
{
    Q_OBJECT

public:
    /// What a count gives back: the figures, or the text of what went wrong.
    using Delivery = std::function<void(const store::MarketFigures& figures, const QString& error)>;

    explicit MarketLoader(QString databasePath);
    ~MarketLoader() override;

    /// Counts `period` as it stands at `now` and hands the result to `deliver` on this thread
    /// (the caller posts it on to its own). Thread of the loader only.
    void load(store::MarketPeriod period, const QDateTime& now, const Delivery& deliver);

private:
    QString m_databasePath;
    std::unique_ptr<store::Connection> m_connection;
};

} // namespace kestrova::ui
