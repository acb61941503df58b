/*
 * A flat one-column table model over a list of category names; open and close replace or empty the
 * list inside a model reset, so attached views reload completely.
 */
#include "ui/main/CategoryListModel.h"

namespace kestrova::ui {

namespace {
const QString kCaption = QStringLiteral("Разделы:");
} // namespace

void CategoryListModel::open(const QStringList& names)
{
    beginResetModel();
    m_names = names;
    m_open = true;
    endResetModel();
}

void CategoryListModel::close()
{
    beginResetModel();
    m_names.clear();
    m_open = false;
    endResetModel();
}

int CategoryListModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows; a valid parent is a cell, which has no children in a
    // table.
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

int CategoryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant CategoryListModel::data(const QModelIndex& index, int role) const
{
    // The name serves as both the display text and the tool tip, so a name too wide for the column
    // can still be read in full.
    if (!index.isValid() || index.row() >= m_names.size() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return m_names.at(index.row());
}

QVariant CategoryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the first horizontal section's display text is given; rows have no header text.
    return orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole ? QVariant(kCaption)
                                                                                    : QVariant();
}

Qt::ItemFlags CategoryListModel::flags(const QModelIndex& index) const
{
    // Items can be selected but, lacking the editable flag, not edited in place.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

} // namespace kestrova::ui
