#include "ui/main/ProjectListModel.h"

#include "store/Query.h"
#include "store/Sql.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace kestrova::ui {

namespace {

const QString kDateCaption = QStringLiteral("Дата публикации");
const QString kTitleCaption = QStringLiteral("Заголовок");
const QString kBudgetCaption = QStringLiteral("Бюджет");
const QString kStoredDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

/// "2013-12-11 19:40:00" as the user reads it, "11.12.2013 19:40:00"; anything else as stored.
QString shownDate(const QString& stored)
{
    if (stored.size() < 19 || stored[4] != u'-' || stored[7] != u'-')
        return stored;
    return stored.mid(8, 2) + u'.' + stored.mid(5, 2) + u'.' + stored.left(4) + stored.mid(10, 9);
}

bool lessThan(const ProjectRow& a, const ProjectRow& b, int column)
{
    switch (column) {
    case ProjectListModel::TitleColumn:
        return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
    case ProjectListModel::BudgetColumn:
        return a.amount != b.amount ? a.amount < b.amount : a.budget < b.budget;
    default:
        return a.dateCreate < b.dateCreate; // stored text order is time order
    }
}

} // namespace

ProjectListModel::ProjectListModel(Span span, QObject* parent)
    : QAbstractTableModel(parent)
    , m_span(span)
{}

void ProjectListModel::open(const QSqlDatabase& db, const QDateTime& now)
{
    beginResetModel();
    m_rows.clear();
    m_open = false;
    try {
        QSqlQuery query = store::prepare(db, m_span == Span::Recent ? store::sql::kSelectRecentProjects
                                                                    : store::sql::kSelectArchivedProjects);
        query.bindValue(QStringLiteral(":since"), now.addDays(-2).toString(kStoredDateFormat));
        store::exec(query);
        // Budgets repeat ("0 ", "500 USD"): rows share one copy of each text.
        QHash<QString, QString> budgets;
        while (query.next()) {
            ProjectRow row;
            row.id = query.value(0).toLongLong();
            row.dateCreate = query.value(1).toString();
            row.title = query.value(2).toString();
            row.guid = query.value(3).toString();
            const QString budget = query.value(4).toString();
            auto shared = budgets.constFind(budget);
            if (shared == budgets.cend())
                shared = budgets.insert(budget, budget);
            row.budget = *shared;
            row.amount = query.value(5).toLongLong();
            m_rows.push_back(std::move(row));
        }
        m_rows.shrink_to_fit();
        m_open = true;
        if (m_sortColumn != DateColumn || m_sortOrder != Qt::DescendingOrder)
            sortRows();
    } catch (...) {
        m_rows.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

void ProjectListModel::close()
{
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_open = false;
    endResetModel();
}

const ProjectRow* ProjectListModel::project(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? &m_rows[row] : nullptr;
}

int ProjectListModel::rowOfGuid(const QString& guid) const
{
    const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                    [&guid](const ProjectRow& row) { return row.guid == guid; });
    return found == m_rows.cend() ? -1 : static_cast<int>(found - m_rows.cbegin());
}

int ProjectListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ProjectListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProjectListModel::data(const QModelIndex& index, int role) const
{
    const ProjectRow* row = project(index.row());
    if (!row || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    switch (index.column()) {
    case DateColumn:
        return shownDate(row->dateCreate);
    case TitleColumn:
        return row->title;
    case BudgetColumn:
        return row->budget;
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
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

void ProjectListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount || (column == m_sortColumn && order == m_sortOrder))
        return;
    m_sortColumn = column;
    m_sortOrder = order;

    // The current and selected rows stay on their projects.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<qint64> ids;
    ids.reserve(before.size());
    for (const QModelIndex& index : before)
        ids.push_back(m_rows[index.row()].id);
    sortRows();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                        [id = ids[i]](const ProjectRow& row) { return row.id == id; });
        after << index(static_cast<int>(found - m_rows.cbegin()), before[i].column());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ProjectListModel::sortRows()
{
    const int column = m_sortColumn;
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(m_rows.begin(), m_rows.end(), [column](const ProjectRow& a, const ProjectRow& b) {
            return lessThan(a, b, column);
        });
    else
        std::stable_sort(m_rows.begin(), m_rows.end(), [column](const ProjectRow& a, const ProjectRow& b) {
            return lessThan(b, a, column);
        });
}

} // namespace kestrova::ui
