/*
 * Sets up the table view for read-only lists with single-row selection. Every row gets one fixed
 * height measured from the bold font, and the active highlight colours are copied into the
 * inactive group. paintEvent draws the empty text over an empty model only while
 * setEmptyTextShown() allows it. currentChanged() repaints the vertical header so it follows the
 * current row.
 */
#include "ui/widgets/GridView.h"

#include "ui/widgets/RowIndicatorHeader.h"
#include "ui/widgets/Skin.h"

#include <QHeaderView>
#include <QPainter>

namespace kestrova::ui {

const QString GridView::kEmptyText = QStringLiteral("<Список пуст>");

namespace {
/// Room above and below a row's text.
constexpr int kRowPadding = 4;
} // namespace

GridView::GridView(bool indicator, QWidget* parent)
    : QTableView(parent)
{
    setFont(uiFont(12));

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves focus out of the grid instead of moving between its cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(true);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    if (indicator)
        setVerticalHeader(new RowIndicatorHeader(this));
    else
        verticalHeader()->hide();
    // Fixed row heights keep a grid of 100,000 rows as quick as one of ten; they follow the font
    // (a bold row is no taller).
    const int rowHeight = QFontMetrics(uiFont(12, true)).height() + kRowPadding;
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);

    // The current row stays marked when the grid loses focus.
    QPalette keep = palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        keep.setColor(QPalette::Inactive, role, keep.color(QPalette::Active, role));
    setPalette(keep);
}

void GridView::setCurrentRow(int row)
{
    // With no model, or with a row outside 0..rowCount-1 such as -1 for an empty list, the
    // selection is cleared instead.
    if (!model() || row < 0 || row >= model()->rowCount()) {
        if (selectionModel())
            selectionModel()->clear();
        return;
    }
    // Column 0 is enough because rows are always selected whole.
    setCurrentIndex(model()->index(row, 0));
    scrollTo(currentIndex());
}

void GridView::setEmptyTextShown(bool shown)
{
    m_emptyTextShown = shown;
    viewport()->update();
}

int GridView::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void GridView::paintEvent(QPaintEvent* event)
{
    // The text is drawn after the base paint so it lies over the empty viewport, 6 px below its
    // top.
    QTableView::paintEvent(event);
    if (m_emptyTextShown && model() && model()->rowCount() == 0) {
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect().adjusted(0, 6, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                         kEmptyText);
    }
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Repainting the header's whole viewport redraws the indicator column, so both the old and the
    // new current rows are updated.
    verticalHeader()->viewport()->update();
}

} // namespace kestrova::ui
