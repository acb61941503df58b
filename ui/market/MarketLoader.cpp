/*
 * Runs one market count on the loader's thread, opening the database connection at the first call
 * and handing figures or an error text to the delivery callback.
 */
#include "ui/market/MarketLoader.h"

#include "store/Connection.h"
#include "store/StoreError.h"

namespace kestrova::ui {

MarketLoader::MarketLoader(QString databasePath)
    : m_databasePath(std::move(databasePath))
{}

MarketLoader::~MarketLoader() = default;

void MarketLoader::load(store::MarketPeriod period, const QDateTime& now, const Delivery& deliver)
{
    try {
        if (!m_connection) {
            auto connection = std::make_unique<store::Connection>();
            connection->openFile(m_databasePath);
            // The connection is kept only once openFile returns, so a file that fails to open
            // leaves nothing to reuse.
            m_connection = std::move(connection);
        }
        deliver(store::readMarketFigures(m_connection->database(), period, now), {});
    } catch (const store::StoreError& error) {
        // The next count tries the file afresh.
        m_connection.reset();
        deliver({}, error.message());
    }
}

} // namespace kestrova::ui
