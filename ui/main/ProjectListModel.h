#pragma once

#include "ui/main/ProjectRow.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QSqlDatabase>

#include <vector>

namespace kestrova::ui {

/// One project list (qProjects, the recent projects, or qProjects_arc, the archive) as a
/// read-only table: date, title and budget. Opening reads every row of the list but only the
/// short fields, so 100,000 projects take a few megabytes. Lives on the window thread.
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

    /// (Re)opens the list; the two-day boundary is taken from `now`. The rows keep the order
    /// the user sorted by. Throws StoreError, and the list is then closed.
    void open(const QSqlDatabase& db, const QDateTime& now);
    void close();
    bool isOpen() const { return m_open; }

    /// The row at `row` of the shown order, or null.
    const ProjectRow* project(int row) const;
    /// The first row (in the shown order) whose guid equals `guid` exactly; -1 when none.
    int rowOfGuid(const QString& guid) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void sortRows();

    Span m_span;
    bool m_open = false;
    std::vector<ProjectRow> m_rows;
    int m_sortColumn = DateColumn;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};

} // namespace kestrova::ui
