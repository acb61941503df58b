#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace kestrova::ui {

/// The categories of one project, one column "Разделы:". Lives on the
/// window thread.
class CategoryListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    /// Shows the categories of a project ("section" or "section / subsection").
    void open(const QStringList& names);
    void close();
    bool isOpen() const { return m_open; }
    QStringList names() const { return m_names; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList m_names;
    bool m_open = false;
};

} // namespace kestrova::ui
