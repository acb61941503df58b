/*
 * Serves one span of projects to the grids without holding every row. open reads only the ordered
 * ids (m_allIds), and narrow derives m_ids from them while a search is active. A row's fields are
 * read from the store when data first asks for it, a screen's worth at a time, and kept in m_rows.
 * Unread state lives in the kept rows and in a running count: it is written to the store (through
 * m_writer when one is set), shown again after writes made elsewhere, and reported by
 * unreadCountChanged. Sorting reverses the held ids or reads them again in the new order, and
 * moves persistent indexes so that selections follow their projects.
 */
#include "ui/main/ProjectListModel.h"

#include "base/Logging.h"
#include "store/StoreError.h"
#include "store/UnreadProjects.h"
#include "ui/main/FreedMemory.h"
#include "ui/widgets/Icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

namespace {

const QString kDateCaption = QStringLiteral("Дата публикации");
const QString kTitleCaption = QStringLiteral("Заголовок");
const QString kBudgetCaption = QStringLiteral("Бюджет");
/// Rows kept read, and how many are read around a row that is shown and not yet read.
constexpr int kCachedRows = 4000;
// fetchAround reads from a quarter of this above the row asked for to this many below it.
constexpr int kFetchAround = 40;

/// "2013-12-11 19:40:00" as the user reads it, "11.12.2013 19:40:00"; anything else as stored.
QString shownDate(const QString& stored)
{
    // The value is only rearranged when it has at least 19 characters with dashes at positions 4
    // and 7; the time part, from position 10, is copied unchanged.
    if (stored.size() < 19 || stored[4] != u'-' || stored[7] != u'-')
        return stored;
    return stored.mid(8, 2) + u'.' + stored.mid(5, 2) + u'.' + stored.left(4) + stored.mid(10, 9);
}

/// A budget as the grid shows it: nothing for a project without one (stored as 0, or with no
/// amount at all), otherwise "150000 руб.".
QString shownBudget(const QString& stored)
{
    const QString trimmed = stored.trimmed();
    // The amount is the text before the first space: "0 руб." gives "0" and is shown empty, while
    // "150000 руб." is shown whole, trimmed.
    const QString amount = trimmed.section(u' ', 0, 0);
    return amount.isEmpty() || amount == u"0" ? QString() : trimmed;
}

/// What stands before a title: a star for a favourite, a tick for an answered project, side by
/// side when both; nothing otherwise. Made once per combination.
QVariant markIcon(bool favourite, bool answered)
{
    if (!favourite && !answered)
        return {};
    // Index 0 holds the star, 1 the tick and 2 both. The icons are static and made on first use at
    // the application font's height at that moment, so later font changes do not redraw them.
    static std::array<QIcon, 3> icons;
    const int which = favourite && answered ? 2 : favourite ? 0 : 1;
    if (icons[which].isNull()) {
        const int size = QFontMetrics(QGuiApplication::font()).height();
        // Twice as wide when both marks are drawn: the star on the left and the tick at x = size.
        QPixmap both(size * (which == 2 ? 2 : 1), size);
        both.fill(Qt::transparent);
        QPainter painter(&both);
        int left = 0;
        if (favourite) {
            painter.drawPixmap(left, 0, dialogPixmap(u"mark-favourite"_s, size));
            left += size;
        }
        if (answered)
            painter.drawPixmap(left, 0, dialogPixmap(u"mark-answered"_s, size));
        // The painter is ended before the pixmap is wrapped in the icon.
        painter.end();
        icons[which] = QIcon(both);
    }
    return icons[which];
}

store::ProjectOrder projectOrder(int column)
{
    // Any other column, the date column included, orders by date.
    switch (column) {
    case ProjectListModel::TitleColumn:
        return store::ProjectOrder::Title;
    case ProjectListModel::BudgetColumn:
        return store::ProjectOrder::Budget;
    default:
        return store::ProjectOrder::Date;
    }
}

} // namespace

ProjectListModel::ProjectListModel(store::ProjectSpan span, QObject* parent)
    : QAbstractTableModel(parent)
    , m_span(span)
    , m_rows(kCachedRows)
{
    // Only the weight: the rest comes from the grid's own font.
    m_boldFont.setBold(true);
}

std::vector<qint64> ProjectListModel::readIds() const
{
    // The ids of the span since m_since, in the order of the current sort column and direction,
    // with hidden projects included only when m_withHidden is set.
    return store::readProjectIds(m_db, m_span, m_since, projectOrder(m_sortColumn),
                                 m_sortOrder == Qt::AscendingOrder, m_withHidden);
}

void ProjectListModel::narrow()
{
    if (m_matches)
        m_filter.narrow(m_allIds, m_ids); // its buffer kept from key to key while the user types
    else
        m_ids = {}; // the whole list is shown: no copy of it, nor its buffer
}

void ProjectListModel::open(const QSqlDatabase& db, const QDateTime& now)
{
    // Everything is cleared inside one model reset. On any exception the reset is still ended with
    // an empty list and no database, zero unread is announced and the error is rethrown, so views
    // are never left in the middle of a reset.
    beginResetModel();
    m_rows.clear();
    m_allIds = {}; // freed before the new keys are read, not after
    m_ids.clear();
    m_lastId = 0;
    m_unreadCount = 0;
    m_open = false;
    m_db = db;
    m_since = store::spanBoundary(now);
    try {
        m_allIds = readIds();
        narrow();
        m_unreadCount = store::countUnreadProjects(m_db, m_span, m_since);
        m_open = true;
    } catch (...) {
        m_allIds.clear();
        m_ids.clear();
        m_db = QSqlDatabase();
        endResetModel();
        emit unreadCountChanged(0);
        throw;
    }
    // m_lastId becomes the highest id in the whole span, not just among the shown rows; it is 0
    // when the span is empty.
    if (!m_allIds.empty())
        m_lastId = *std::max_element(m_allIds.cbegin(), m_allIds.cend());
    endResetModel();
    emit unreadCountChanged(m_unreadCount);
}

void ProjectListModel::close()
{
    beginResetModel();
    m_rows.clear();
    m_allIds = {};
    // Unlike open, this frees the buffers of both id lists.
    m_ids = {};
    m_lastId = 0;
    m_unreadCount = 0;
    m_db = QSqlDatabase();
    m_open = false;
    endResetModel();
    emit unreadCountChanged(0);
}

void ProjectListModel::setMatches(std::shared_ptr<const std::vector<qint64>> matches)
{
    // A null list means no search. Memory is handed back only when a search ends, not when one
    // search replaces another.
    const bool searchEnds = m_matches && !matches;
    beginResetModel();
    m_matches = std::move(matches);
    if (m_matches)
        m_filter.assign(*m_matches);
    else
        m_filter = {};
    narrow();
    endResetModel();
    if (searchEnds)
        returnFreedMemory();
}

void ProjectListModel::fetchAround(int row) const
{
    // Rows are shown a screen at a time: read those around the one asked for.
    const int first = qMax(0, row - kFetchAround / 4);
    const std::vector<qint64>& ids = shownIds();
    const int last = qMin(static_cast<int>(ids.size()) - 1, row + kFetchAround);
    std::vector<qint64> missing;
    for (int i = first; i <= last; ++i)
        if (!m_rows.contains(ids[i]))
            missing.push_back(ids[i]);
    for (store::ProjectRow& read : store::readProjectRows(m_db, missing)) {
        const qint64 id = read.id;
        // Each row read is copied to the heap and handed to m_rows under its id.
        m_rows.insert(id, new store::ProjectRow(std::move(read)));
    }
}

const store::ProjectRow* ProjectListModel::project(int row) const
{
    const std::vector<qint64>& ids = shownIds();
    // Rows out of range give null, as does a failed read.
    if (row < 0 || row >= static_cast<int>(ids.size()))
        return nullptr;
    if (const store::ProjectRow* cached = m_rows.object(ids[row]))
        return cached;
    try {
        fetchAround(row);
    } catch (const store::StoreError& error) {
        qCWarning(log) << "list row not read:" << error.message();
        return nullptr; // shown empty; the next paint tries again
    }
    // Still null when the store returned no row for that id.
    return m_rows.object(ids[row]);
}

int ProjectListModel::rowOfGuid(const QString& guid) const
{
    // One guid can belong to several ids. The first of them in the shown order wins, and -1 is
    // returned when none is shown. Store errors are not caught here.
    std::unordered_set<qint64> wanted;
    for (const qint64 id : store::readProjectIdsOfGuid(m_db, guid))
        wanted.insert(id);
    if (wanted.empty())
        return -1;
    const std::vector<qint64>& ids = shownIds();
    const auto found =
        std::find_if(ids.cbegin(), ids.cend(), [&wanted](qint64 id) { return wanted.contains(id); });
    return found == ids.cend() ? -1 : static_cast<int>(found - ids.cbegin());
}

int ProjectListModel::rowOfId(qint64 id) const
{
    const std::vector<qint64>& ids = shownIds();
    const auto found = std::find(ids.cbegin(), ids.cend(), id);
    return found == ids.cend() ? -1 : static_cast<int>(found - ids.cbegin());
}

void ProjectListModel::setUnread(int row, bool unread)
{
    const store::ProjectRow* cached = project(row);
    // Nothing happens when the row cannot be read or already has this state.
    if (!cached || cached->unread == unread)
        return;
    if (m_writer) {
        const qint64 id = cached->id;
        // With a writer the write is handed to it. Without one it is done here, and a store error
        // thrown then leaves the kept row and the count untouched.
        m_writer->write([id, unread](const QSqlDatabase& db) { store::setProjectUnread(db, id, unread); });
    } else {
        store::setProjectUnread(m_db, cached->id, unread);
    }
    const qint64 id = cached->id;
    // project() gives a const row, so it is looked up again by id to change it.
    m_rows.object(id)->unread = unread;
    // Kept at zero or above: marking read with the count already at 0 gives 0, not -1.
    m_unreadCount = qMax(0, m_unreadCount + (unread ? 1 : -1));
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::FontRole, UnreadRole});
    emit unreadCountChanged(m_unreadCount);
    // The project id goes out with the new state, for any other list showing the same project.
    emit unreadSet(id, unread);
}

void ProjectListModel::showUnread(qint64 id, bool unread)
{
    // Shows a change written elsewhere, without writing to the store. A project not in this list
    // changes neither a row nor the count.
    const int row = rowOfId(id);
    if (row < 0)
        return;
    store::ProjectRow* cached = m_rows.object(id);
    if (cached && cached->unread == unread)
        return;
    if (cached)
        cached->unread = unread;
    // Not read in yet, the row holds what the other page held before it wrote.
    m_unreadCount = qMax(0, m_unreadCount + (unread ? 1 : -1));
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::FontRole, UnreadRole});
    emit unreadCountChanged(m_unreadCount);
}

void ProjectListModel::showMarks(const std::vector<qint64>& ids,
                                 const std::function<void(store::ProjectRow&)>& mark)
{
    // Only kept rows are changed; others show the store's values when they are read. Every role of
    // a shown row is reported changed.
    for (const qint64 id : ids) {
        store::ProjectRow* cached = m_rows.object(id);
        if (!cached)
            continue;
        mark(*cached);
        if (const int row = rowOfId(id); row >= 0)
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
}

void ProjectListModel::showAllRead()
{
    const QList<qint64> cached = m_rows.keys();
    // Rows not yet read come from the store later with their stored state.
    for (const qint64 id : cached)
        m_rows.object(id)->unread = false;
    m_unreadCount = 0;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::FontRole, UnreadRole});
    emit unreadCountChanged(0);
}

int ProjectListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shownIds().size());
}

int ProjectListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProjectListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Roles this model does not serve return before project(), so they never cause a store read.
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::FontRole:
    case IdRole:
    case GuidRole:
    case LinkRole:
    case UnreadRole:
    case FavouriteRole:
    case AnsweredRole:
    case HiddenRole:
    case Qt::DecorationRole:
    case Qt::ForegroundRole:
        break;
    default:
        return {};
    }
    const store::ProjectRow* row = project(index.row());
    // A row that could not be read shows empty cells.
    if (!row)
        return {};
    switch (role) {
    case Qt::FontRole:
        // Unread rows are bold; an empty value leaves the view's own font.
        return row->unread ? QVariant(m_boldFont) : QVariant();
    case IdRole:
        return row->id;
    case GuidRole:
        return row->guid;
    case LinkRole:
        return row->link;
    case UnreadRole:
        return row->unread;
    case FavouriteRole:
        return row->favourite;
    case AnsweredRole:
        // The time of the response as stored, empty when none was sent; the title's icon treats
        // any non-empty value as answered.
        return row->answeredAt;
    case HiddenRole:
        return row->hidden;
    case Qt::DecorationRole:
        return index.column() == TitleColumn ? markIcon(row->favourite, !row->answeredAt.isEmpty())
                                             : QVariant();
    case Qt::ForegroundRole:
        return row->hidden ? QVariant(QGuiApplication::palette().color(QPalette::PlaceholderText))
                           : QVariant();
    default:
        break;
    }
    switch (index.column()) {
    case DateColumn:
        return shownDate(row->dateCreate);
    case TitleColumn:
        return row->title;
    case BudgetColumn:
        return shownBudget(row->budget);
    default:
        return {};
    }
}

QVariant ProjectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DateColumn:
        return kDateCaption;
    case TitleColumn:
        return kTitleCaption;
    case BudgetColumn:
        return kBudgetCaption;
    default:
        return {};
    }
}

Qt::ItemFlags ProjectListModel::flags(const QModelIndex& index) const
{
    // Cells can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

void ProjectListModel::sort(int column, Qt::SortOrder order)
{
    // A column out of range, or the order already in force, changes nothing.
    if (column < 0 || column >= ColumnCount || (column == m_sortColumn && order == m_sortOrder))
        return;
    // By date and by title one way is the exact reverse of the other (equal budgets are newest
    // first both ways): the keys held are turned round instead of read again.
    const bool turnRound = column == m_sortColumn && column != BudgetColumn;
    // The order is kept even while closed, so the next open reads the ids in it.
    m_sortColumn = column;
    m_sortOrder = order;
    if (!m_open)
        return;

    std::vector<qint64> all;
    try {
        if (!turnRound)
            all = readIds();
    } catch (const store::StoreError& error) {
        qCWarning(log) << "list not sorted:" << error.message();
        return; // the rows stay in the order they had
    }
    // The persistent indexes are taken only after layoutAboutToBeChanged, as Qt's model rules
    // require.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    if (turnRound) {
        std::reverse(m_allIds.begin(), m_allIds.end());
        std::reverse(m_ids.begin(), m_ids.end());
        // The row count is unchanged by reversal: with 5 rows, a persistent index on row 1 moves
        // to row 3.
        const int last = rowCount() - 1;
        for (const QModelIndex& index : before)
            after << this->index(last - index.row(), index.column());
    } else {
        // The id under each persistent index is noted before the lists are replaced. Each id is
        // then matched to its first row in the new order; an id no longer shown gets an invalid
        // index.
        std::vector<qint64> kept;
        kept.reserve(before.size());
        for (const QModelIndex& index : before)
            kept.push_back(shownIds()[index.row()]);
        m_allIds = std::move(all);
        narrow();
        const std::vector<qint64>& ids = shownIds();
        std::unordered_map<qint64, int> rows;
        for (const qint64 id : kept)
            rows.emplace(id, -1);
        for (int i = 0; i < static_cast<int>(ids.size()); ++i)
            if (auto found = rows.find(ids[i]); found != rows.end() && found->second < 0)
                found->second = i;
        for (qsizetype i = 0; i < before.size(); ++i) {
            const int row = rows[kept[i]];
            after << (row < 0 ? QModelIndex() : index(row, before[i].column()));
        }
    }
    // Views and selection models holding these indexes now point at the same projects in their new
    // rows.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace kestrova::ui
