/*
 * Builds one project grid: a GridView over the window's ProjectListModel, a footer strip holding
 * the row count, and a note with a button that is laid by hand over the view. Column widths are
 * set once, from the bold font's measure of the widest date and budgets. The footer text is
 * renewed on each model reset or layout change. The count label is moved whenever the header
 * resizes or scrolls, so it stays under the date column. The note is checked again on each model
 * reset, on setNoSubscriptions and on each resize.
 */
#include "ui/main/ProjectGrid.h"

#include "ui/main/ProjectListModel.h"
#include "ui/widgets/GridView.h"
#include "ui/widgets/Skin.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrova::ui {

const QString ProjectGrid::kNoSubscriptions =
    QStringLiteral("Вы ещё не выбрали разделы биржи, за которыми следить. Пока их нет, обновлять нечего.");
const QString ProjectGrid::kChooseSections = QStringLiteral("Выбрать разделы…");

namespace {
const QString kFooterPrefix = QStringLiteral("Всего: ");
constexpr int kDateWidth = 130;
constexpr int kTitleWidth = 412;
constexpr int kBudgetWidth = 70;
constexpr int kMinimumWidth = 70;
/// The footer's height at the design's font; a larger font makes it taller.
constexpr int kFooterHeight = 20;
constexpr int kCellPadding = 12;
const QString kWidestDate = QStringLiteral("88.88.8888 88:88:88");
/// The widest budgets the exchange states, so the column shows them whole.
const QStringList kWideBudgets = {QStringLiteral("888888 руб."), QStringLiteral("888888 Euro"),
                                  QStringLiteral("888888 FM")};
// The larger of the scaled design height and the line height of uiFont(12) plus four pixels.
int footerHeight()
{
    return std::max(scaled(kFooterHeight), QFontMetrics(uiFont(12)).height() + 4);
}

} // namespace

ProjectGrid::ProjectGrid(ProjectListModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_view(new GridView(true, this))
    , m_footer(new QWidget(this))
    , m_count(new QLabel(m_footer))
    , m_hint(new QWidget(this))
    , m_chooseSections(new QPushButton(kChooseSections, m_hint))
{
    m_view->setModel(model);
    // The marks' commands take every selected row.
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With sorting enabled, a header click hands its column and order to ProjectListModel::sort,
    // and so does this call.
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(ProjectListModel::DateColumn, Qt::DescendingOrder);

    QHeaderView* header = m_view->horizontalHeader();
    header->setMinimumSectionSize(kMinimumWidth);
    header->setSectionResizeMode(ProjectListModel::DateColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(ProjectListModel::TitleColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ProjectListModel::BudgetColumn, QHeaderView::Interactive);
    // Where Tahoma is missing, the fallback font may need a little more room for a full date;
    // and unread rows are drawn bold.
    QFont bold = m_view->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Never narrower than kDateWidth. If the bold widest date measures 125 px, the column gets 125
    // + 12 = 137 px instead of 130.
    header->resizeSection(ProjectListModel::DateColumn,
                          qMax(kDateWidth, metrics.horizontalAdvance(kWidestDate) + kCellPadding));
    header->resizeSection(ProjectListModel::TitleColumn, kTitleWidth);
    // The widest of the three bold budgets plus padding, but never under kBudgetWidth.
    int budgetWidth = kBudgetWidth;
    for (const QString& budget : kWideBudgets)
        budgetWidth = qMax(budgetWidth, metrics.horizontalAdvance(budget) + kCellPadding);
    header->resizeSection(ProjectListModel::BudgetColumn, budgetWidth);

    m_view->setAccessibleName(QStringLiteral("Проекты"));
    m_footer->setFixedHeight(footerHeight());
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
                // The selection model also reports a move to another column of the same row; only
                // a change of row, or to or from no row, is passed on.
                if (current.row() != previous.row() || current.isValid() != previous.isValid())
                    emit currentRowChanged();
            });
    // A reset (open, close, a search) or a re-layout (a sort) can change what the list holds, so
    // the count is rewritten after each.
    connect(model, &QAbstractItemModel::modelReset, this, &ProjectGrid::updateFooter);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ProjectGrid::updateFooter);
    // A column resized, the header's geometry changed or a sideways scroll all move the date
    // column, and the count must follow it.
    connect(header, &QHeaderView::sectionResized, this, &ProjectGrid::placeFooter);
    connect(header, &QHeaderView::geometriesChanged, this, &ProjectGrid::placeFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ProjectGrid::placeFooter);
    // The count is shown before any signal arrives.
    updateFooter();

    // In the middle of the grid, in the place of "<Список пуст>".
    m_hint->setObjectName(QStringLiteral("subscribeHint"));
    auto* note = new QLabel(kNoSubscriptions, m_hint);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    m_chooseSections->setObjectName(QStringLiteral("chooseSectionsButton"));
    auto* hintLayout = new QVBoxLayout(m_hint);
    hintLayout->addWidget(note);
    hintLayout->addWidget(m_chooseSections, 0, Qt::AlignHCenter);
    m_hint->hide();
    connect(m_chooseSections, &QPushButton::clicked, this, &ProjectGrid::chooseSectionsRequested);
    // Emptiness and subscriptions are only checked again on a reset, on setNoSubscriptions and on
    // resize.
    connect(model, &QAbstractItemModel::modelReset, this, &ProjectGrid::updateHint);
}

void ProjectGrid::setNoSubscriptions(bool none)
{
    m_noSubscriptions = none;
    updateHint();
}

void ProjectGrid::updateHint()
{
    // Shown only when both hold: nothing is subscribed and the list has no rows.
    m_hint->setVisible(m_noSubscriptions && m_model->rowCount() == 0);
    // The guide says what the list holds; "<Список пуст>" above it would only repeat it.
    m_view->setEmptyTextShown(m_hint->isHidden());
    if (m_hint->isVisible()) {
        // At most 420 px wide and 20 px narrower than the grid. Its top is a third of the way down
        // the leftover height, but never above 40 px. For an 800 by 600 grid and a 120 px note: x
        // = 190, y = max(40, 160) = 160.
        const int hintWidth = qMin(width() - 20, 420);
        int hintHeight = m_hint->heightForWidth(hintWidth);
        // heightForWidth gives a negative value when the layout does not trade height for width;
        // the size hint is used then.
        if (hintHeight < 0)
            hintHeight = m_hint->sizeHint().height();
        m_hint->setGeometry((width() - hintWidth) / 2, qMax(40, (height() - hintHeight) / 3), hintWidth,
                            hintHeight);
        // The note is a sibling placed over the view, outside the layout, so it has to be lifted
        // above the view.
        m_hint->raise();
    }
}

void ProjectGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Both the footer width and the note's centre depend on the grid's size.
    placeFooter();
    updateHint();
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
    // The date section's viewport position goes negative when the grid is scrolled right, so the
    // count moves left with it.
    const int left = m_view->frameWidth() + m_view->verticalHeader()->width() +
                     header->sectionViewportPosition(ProjectListModel::DateColumn);
    // A grid narrower than its date column (a narrow window) keeps the count inside the footer.
    const int width =
        qMin(header->sectionSize(ProjectListModel::DateColumn) - 4, m_footer->width() - left - 4);
    m_count->setGeometry(left + 4, 0, qMax(0, width), footerHeight());
}

} // namespace kestrova::ui
