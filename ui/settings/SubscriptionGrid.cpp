#include "ui/settings/SubscriptionGrid.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>

namespace kestrova::ui {

const QString SubscriptionGrid::kConfirmText = QStringLiteral("Удалить запись?");
const QString SubscriptionGrid::kYesText = QStringLiteral("Да");
const QString SubscriptionGrid::kNoText = QStringLiteral("Нет");

namespace {

const QString kConfirmCaption = QStringLiteral("Подтверждение");
const QString kDeleteCommand = QStringLiteral("Удалить");
constexpr int kIndicatorWidth = 14;

/// The vertical header as a row indicator: no numbers, a small arrow at the focused row.
class RowIndicator : public QHeaderView
{
public:
    explicit RowIndicator(QWidget* parent)
        : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(false);
        setSectionResizeMode(QHeaderView::Fixed);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        if (!selectionModel() || selectionModel()->currentIndex().row() != logicalIndex)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        const QPoint c = rect.center();
        painter->drawPolygon(
            QPolygon({QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)}));
        painter->restore();
    }
};

} // namespace

SubscriptionGrid::SubscriptionGrid(QString emptyText, QWidget* parent)
    : QTableView(parent)
    , m_emptyText(std::move(emptyText))
{
    setVerticalHeader(new RowIndicator(this));
    verticalHeader()->setFixedWidth(kIndicatorWidth);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void SubscriptionGrid::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    if (selectionModel()) {
        connect(selectionModel(), &QItemSelectionModel::currentChanged, verticalHeader()->viewport(),
                qOverload<>(&QWidget::update));
    }
}

int SubscriptionGrid::focusedRow() const
{
    if (!model() || model()->rowCount() == 0)
        return -1;
    const int row = currentIndex().row();
    return row >= 0 ? row : 0;
}

void SubscriptionGrid::focusRow(int row)
{
    if (!model() || model()->rowCount() == 0)
        return;
    row = std::clamp(row, 0, model()->rowCount() - 1);
    setCurrentIndex(model()->index(row, 0));
    verticalHeader()->viewport()->update();
}

void SubscriptionGrid::deleteFocusedRow()
{
    const int row = focusedRow();
    if (row < 0)
        return;
    QMessageBox question(QMessageBox::Question, kConfirmCaption, kConfirmText, QMessageBox::NoButton, this);
    QPushButton* yes = question.addButton(kYesText, QMessageBox::YesRole);
    question.addButton(kNoText, QMessageBox::NoRole);
    question.setDefaultButton(yes);
    question.exec();
    if (question.clickedButton() == yes)
        emit deleteConfirmed(row);
}

void SubscriptionGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (model() && model()->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    const QRect area = viewport()->rect().adjusted(4, 4, -4, -4);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_emptyText);
}

void SubscriptionGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        deleteFocusedRow();
        return;
    }
    QTableView::keyPressEvent(event);
}

void SubscriptionGrid::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* remove = menu.addAction(kDeleteCommand, this, &SubscriptionGrid::deleteFocusedRow);
    remove->setShortcut(QKeySequence::Delete);
    remove->setEnabled(focusedRow() >= 0);
    menu.exec(event->globalPos());
}

} // namespace kestrova::ui
