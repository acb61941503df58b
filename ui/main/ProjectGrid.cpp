#include "ui/main/ProjectGrid.h"

#include "ui/main/ProjectListModel.h"
#include "ui/widgets/GridView.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kestrova::ui {

namespace {
const QString kFooterPrefix = QStringLiteral("Всего: ");
constexpr int kDateWidth = 130;
constexpr int kTitleWidth = 412;
constexpr int kBudgetWidth = 70;
constexpr int kMinimumWidth = 70;
constexpr int kFooterHeight = 20;
constexpr int kCellPadding = 12;
const QString kWidestDate = QStringLiteral("88.88.8888 88:88:88");
/// The widest budgets the exchange states, so the column shows them whole.
const QStringList kWideBudgets = {QStringLiteral("888888 руб."), QStringLiteral("888888 Euro"),
                                  QStringLiteral("888888 FM")};
} // namespace

ProjectGrid::ProjectGrid(ProjectListModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_view(new GridView(true, this))
    , m_footer(new QWidget(this))
    , m_count(new QLabel(m_footer))
{
    m_view->setModel(model);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(ProjectListModel::DateColumn, Qt::DescendingOrder);

    QHeaderView* header = m_view->horizontalHeader();
    header->setMinimumSectionSize(kMinimumWidth);
    header->setSectionResizeMode(ProjectListModel::DateColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(ProjectListModel::TitleColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ProjectListModel::BudgetColumn, QHeaderView::Interactive);
    // Where Tahoma is missing, the fallback font may need a little more room for a full date.
    const QFontMetrics metrics(m_view->font());
    header->resizeSection(ProjectListModel::DateColumn,
                          qMax(kDateWidth, metrics.horizontalAdvance(kWidestDate) + kCellPadding));
    header->resizeSection(ProjectListModel::TitleColumn, kTitleWidth);
    int budgetWidth = kBudgetWidth;
    for (const QString& budget : kWideBudgets)
        budgetWidth = qMax(budgetWidth, metrics.horizontalAdvance(budget) + kCellPadding);
    header->resizeSection(ProjectListModel::BudgetColumn, budgetWidth);

    m_footer->setFixedHeight(kFooterHeight);
    m_footer->setAutoFillBackground(true);
    m_footer->setBackgroundRole(QPalette::Button);
    m_count->setFont(m_view->font());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (current.row() != previous.row() || current.isValid() != previous.isValid())
                    emit currentRowChanged();
            });
    connect(model, &QAbstractItemModel::modelReset, this, &ProjectGrid::updateFooter);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ProjectGrid::updateFooter);
    connect(header, &QHeaderView::sectionResized, this, &ProjectGrid::placeFooter);
    connect(header, &QHeaderView::geometriesChanged, this, &ProjectGrid::placeFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ProjectGrid::placeFooter);
    updateFooter();
}

QString ProjectGrid::footerText() const
{
    return m_count->text();
}

void ProjectGrid::updateFooter()
{
    m_count->setText(kFooterPrefix + QString::number(m_model->rowCount()));
    placeFooter();
}

void ProjectGrid::placeFooter()
{
    // Under the date column, wherever the header has put it.
    const QHeaderView* header = m_view->horizontalHeader();
    const int left = m_view->frameWidth() + m_view->verticalHeader()->width() +
                     header->sectionViewportPosition(ProjectListModel::DateColumn);
    m_count->setGeometry(left + 4, 0, qMax(0, header->sectionSize(ProjectListModel::DateColumn) - 4),
                         kFooterHeight);
}

} // namespace kestrova::ui
