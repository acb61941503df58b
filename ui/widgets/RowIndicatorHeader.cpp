/*
 * Paints a fixed 12-pixel vertical header for an item view. Each row's section is a
 * button-coloured cell with a rule at its right and bottom, and the section of the view's current
 * row also gets a filled triangle. Sections can't be clicked, resized or highlighted.
 */
#include "ui/widgets/RowIndicatorHeader.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace kestrova::ui {

namespace {
constexpr int kWidth = 12;
} // namespace

RowIndicatorHeader::RowIndicatorHeader(QWidget* parent)
    : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
    setFixedWidth(kWidth);
}

void RowIndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    // The arrow is drawn only when the header's parent is an item view whose current index is
    // valid and on this row; otherwise the cell stays plain.
    const auto* view = qobject_cast<const QAbstractItemView*>(parentWidget());
    if (view && view->currentIndex().isValid() && view->currentIndex().row() == logicalIndex) {
        const QPointF centre = QRectF(rect).center();
        QPainterPath arrow;
        // A triangle pointing right, 5 pixels wide and 8 tall, with its tip on the cell's
        // horizontal centre.
        arrow.moveTo(centre.x() - 2.5, centre.y() - 4);
        arrow.lineTo(centre.x() + 2.5, centre.y());
        arrow.lineTo(centre.x() - 2.5, centre.y() + 4);
        arrow.closeSubpath();
        // Antialiasing is set inside save() and restore(), so it does not carry over to the next
        // section.
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(arrow, palette().color(QPalette::ButtonText));
    }
    painter->restore();
}

QSize RowIndicatorHeader::sectionSizeFromContents(int) const
{
    return {kWidth, defaultSectionSize()};
}

} // namespace kestrova::ui
