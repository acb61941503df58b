#pragma once

#include <QTableView>

namespace kestrova::ui {

/// The grid of subscriptions: whole rows, read-only, no sorting, a row indicator at the left, a
/// text in place of an empty list, and the grid's own delete command (Delete key or context menu),
/// which asks for confirmation and then emits deleteConfirmed() for the focused row.
class SubscriptionGrid : public QTableView
{
    Q_OBJECT

public:
    explicit SubscriptionGrid(QString emptyText, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    /// The focused row; the first row when none is focused; -1 without rows.
    int focusedRow() const;
    /// Focuses `row`, or the nearest existing one.
    void focusRow(int row);

    /// The delete command: asks the question and, when confirmed, emits deleteConfirmed().
    void deleteFocusedRow();

    /// The question's texts, so the answer can be found.
    static const QString kConfirmText;
    static const QString kYesText;
    static const QString kNoText;

signals:
    void deleteConfirmed(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString m_emptyText;
};

} // namespace kestrova::ui
