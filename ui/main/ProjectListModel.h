#pragma once

#include "store/DeferredWriter.h"
#include "store/ProjectLists.h"
#include "ui/main/KeyFilter.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QDateTime>
#include <QFont>
#include <QSqlDatabase>

#include <functional>
#include <memory>
#include <vector>

namespace kestrova::ui {

/// One project list (the recent projects, the archive, or the favourites) as a
/// read-only table: date, title (a star before a favourite, a tick before an answered one) and
/// budget; hidden projects are dimmed while they are shown. Opening reads only the keys of the list, in the
/// order shown, and how many of them are unread; a row's fields are read when the row is shown
/// (and kept in a small cache), so a list of 100,000 projects opens in milliseconds and takes a
/// megabyte or two. What an update run writes meanwhile reaches the keys at the next opening. A
/// search narrows the list to the projects it found, in the list's order. Unread rows are drawn
/// bold. Lives on the window thread, on the window's connection.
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
    /// What a row tells beside its cells, in any column.
    enum Role
    {
        IdRole = Qt::UserRole + 1, ///< the project's key (qint64)
        GuidRole,
        LinkRole,
        UnreadRole,    ///< stored new by a run and not yet seen (bool)
        FavouriteRole, ///< marked favourite (bool)
        AnsweredRole,  ///< when the user sent a response, as stored; empty: not answered
        HiddenRole     ///< hidden from the recent list and the archive (bool)
    };
    explicit ProjectListModel(store::ProjectSpan span, QObject* parent = nullptr);

    /// (Re)opens the list on `db`; the two-day boundary is taken from `now`. The rows keep the
    /// order the user sorted by and the search's narrowing. Throws StoreError, and the list is
    /// then closed.
    void open(const QSqlDatabase& db, const QDateTime& now);
    void close();
    bool isOpen() const { return m_open; }

    /// Shows only the projects whose ids are in `matches` (ascending), or every project with
    /// null; the order stays. The model is reset: the caller puts the current row back.
    void setMatches(std::shared_ptr<const std::vector<qint64>> matches);
    /// Whether the projects the user hid are listed (the favourites always list them); read at
    /// the next opening.
    void setShowHidden(bool shown) { m_withHidden = shown; }
    bool showsHidden() const { return m_withHidden; }
    /// The rows of `ids` that are read already show the marks given (a mark that waits for the
    /// database is on screen at once); the rows stay where they are until the next opening.
    void showMarks(const std::vector<qint64>& ids, const std::function<void(store::ProjectRow&)>& mark);
    /// The order the rows are shown in.
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    /// The row at `row` of the shown order, or null (no such row, or it can't be read).
    const store::ProjectRow* project(int row) const;
    /// The first row (in the shown order) of a project whose guid equals `guid` exactly;
    /// -1 when none. Throws StoreError.
    int rowOfGuid(const QString& guid) const;
    /// The row of project `id` in the shown order; -1 when the list doesn't hold it.
    int rowOfId(qint64 id) const;

    /// How many projects of the list are unread.
    int unreadCount() const { return m_unreadCount; }
    /// The largest key the list holds; 0 when it is empty.
    qint64 lastId() const { return m_lastId; }
    /// Marks the project at `row` unread or read, in the database and on screen; nothing when it
    /// is so already. Throws StoreError, and the row stays as it was.
    void setUnread(int row, bool unread);
    /// Shows project `id` as `unread`, which another page of the same project has just written
    /// (a favourite is on two pages); nothing when this list doesn't show it.
    void showUnread(qint64 id, bool unread);
    /// Read marks go through `writer` (not owned; null: straight to the database), so that a run
    /// holding the database never keeps the window waiting.
    void setWriter(store::DeferredWriter* writer) { m_writer = writer; }
    /// Shows every row read, once the database has marked all of them read.
    void showAllRead();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Re-reads the keys in the new order, or turns them round when it is the reverse of the one
    /// shown; the current and selected rows stay on their projects.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void unreadCountChanged(int count);
    /// setUnread wrote project `id`'s mark.
    void unreadSet(qint64 id, bool unread);

private:
    std::vector<qint64> readIds() const;
    /// Narrows the whole list to what the search found, in its order.
    void narrow();
    /// The keys of the rows shown, in their order.
    const std::vector<qint64>& shownIds() const { return m_matches ? m_ids : m_allIds; }
    void fetchAround(int row) const;

    store::ProjectSpan m_span;
    bool m_open = false;
    QSqlDatabase m_db;
    QString m_since;                                      ///< where the lists split (store::spanBoundary)
    std::vector<qint64> m_allIds;                         ///< the whole list, in order
    std::shared_ptr<const std::vector<qint64>> m_matches; ///< what the search found; null: no search
    KeyFilter m_filter;                                   ///< m_matches, asked by key
    std::vector<qint64> m_ids;                            ///< the rows shown during a search
    qint64 m_lastId = 0;                                  ///< the largest key of the whole list
    int m_unreadCount = 0;                                ///< unread projects of the whole list
    mutable QCache<qint64, store::ProjectRow> m_rows;
    QFont m_boldFont;
    int m_sortColumn = DateColumn;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    store::DeferredWriter* m_writer = nullptr;
    bool m_withHidden = false;
};

} // namespace kestrova::ui
