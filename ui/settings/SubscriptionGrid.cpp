#include "ui/settings/SubscriptionGrid.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace kestrova::ui {

const QString SubscriptionGrid::kConfirmText = QStringLiteral("Удалить запись?");
const QString SubscriptionGrid::kYesText = QStringLiteral("Да");
const QString SubscriptionGrid::kNoText = QStringLiteral("Нет");

namespace {
const QString kConfirmCaption = QStringLiteral("Подтверждение");
const QString kDeleteCommand = QStringLiteral("Удалить");
} // namespace

SubscriptionGrid::SubscriptionGrid(QWidget* parent)
    : GridView(true, parent)
{
    // The dialog's own font, not the lists' larger one.
    setFont(QFont());
    horizontalHeader()->setSectionsClickable(false);
    setSortingEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A long name ("Разработка мобильных приложений • Кроссплатформенная разработка") wraps to
    // as many lines as it needs; a user has a few dozen subscriptions at most, so measuring
    // every row costs nothing.
    setWordWrap(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void SubscriptionGrid::setModel(QAbstractItemModel* model)
{
    GridView::setModel(model);
    // The name takes the width that the others leave.
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (horizontalHeader()->count() > 0)
        horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
}

int SubscriptionGrid::focusedRow() const
{
    if (!model() || model()->rowCount() == 0)
        return -1;
    return std::max(0, currentRow());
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

void SubscriptionGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        deleteFocusedRow();
        return;
    }
    GridView::keyPressEvent(event);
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
