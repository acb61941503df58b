#include "ui/settings/SubscriptionModel.h"

#include "store/Subscriptions.h"

namespace kestrova::ui {

SubscriptionModel::SubscriptionModel(QString columnCaption, QObject* parent)
    : QAbstractTableModel(parent)
    , m_columnCaption(std::move(columnCaption))
{}

void SubscriptionModel::open(const QSqlDatabase& db)
{
    QList<Row> rows;
    try {
        for (const store::Subscription& subscription : store::readSubscriptions(db))
            rows.append({subscription.id, subscription.name});
    } catch (...) {
        close();
        throw;
    }
    beginResetModel();
    m_rows = std::move(rows);
    m_open = true;
    endResetModel();
}

void SubscriptionModel::close()
{
    beginResetModel();
    m_rows.clear();
    m_open = false;
    endResetModel();
}

qint64 SubscriptionModel::idAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].id : -1;
}

int SubscriptionModel::rowOf(qint64 id) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].id == id)
            return row;
    }
    return -1;
}

int SubscriptionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SubscriptionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant SubscriptionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_rows[index.row()].name;
    return {};
}

QVariant SubscriptionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0)
        return m_columnCaption;
    return {};
}

Qt::ItemFlags SubscriptionModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace kestrova::ui
