#pragma once

#include "ui/widgets/GridView.h"

namespace kestrova::ui {

/// The grid of subscriptions: a read-only grid with a row indicator and "<Список пуст>" when
/// empty, the first column filling the width the others leave and wrapping a name too long for
/// one line (its tooltip holds it whole all the same), no sorting, and the grid's own
/// delete command (Delete key or context menu), which asks for confirmation and then emits
/// deleteConfirmed() for the focused row.
class SubscriptionGrid : public GridView
{
    Q_OBJECT

public:
    explicit SubscriptionGrid(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    /// The focused row; the first row when none is focused; -1 without rows.
    int focusedRow() const;

    /// The delete command: asks the question and, when confirmed, emits deleteConfirmed().
    void deleteFocusedRow();

    /// The question's texts, so that tests can find the answer.
    static const QString kConfirmText;
    static const QString kYesText;
    static const QString kNoText;

signals:
    void deleteConfirmed(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace kestrova::ui
