#pragma once

#include "ui/main/ProjectRow.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QDateTime>
#include <QSqlDatabase>

#include <vector>

namespace kestrova::ui {

/// One project list (the recent projects, or the archive) as a
/// read-only table: date, title and budget. Opening reads only the keys of the list, in the
/// order shown; a row's fields are read when the row is shown (and kept in a small cache), so
/// a list of 100,000 projects opens in milliseconds and takes a megabyte. What an update run
/// writes meanwhile reaches the keys at the next opening. Lives on the window thread, on the
/// window's connection.
class ProjectListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        DateColumn,
        TitleColumn,
        BudgetColumn,
        ColumnCount
    };
    enum class Span
    {
        Recent,  ///< published at or after the moment two days before opening
        Archive, ///< published before it
    };

    explicit ProjectListModel(Span span, QObject* parent = nullptr);

    /// (Re)opens the list on `db`; the two-day boundary is taken from `now`. The rows keep the
    /// order the user sorted by. Throws StoreError, and the list is then closed.
    void open(const QSqlDatabase& db, const QDateTime& now);
    void close();
    bool isOpen() const { return m_open; }

    /// The row at `row` of the shown order, or null (no such row, or it can't be read).
    const ProjectRow* project(int row) const;
    /// The first row (in the shown order) of a project whose guid equals `guid` exactly;
    /// -1 when none. Throws StoreError.
    int rowOfGuid(const QString& guid) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Re-reads the keys in the new order; the current and selected rows stay on their projects.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<qint64> readIds() const;
    void fetchAround(int row) const;

    Span m_span;
    bool m_open = false;
    QSqlDatabase m_db;
    QString m_since;
    std::vector<qint64> m_ids;
    mutable QCache<qint64, ProjectRow> m_rows;
    int m_sortColumn = DateColumn;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};

} // namespace kestrova::ui
