#pragma once

#include <QTableView>

namespace kestrova::ui {

/// A read-only grid as the main window's lists use it: whole rows selected, one at a time,
/// nothing edited; the selection keeps its colour when the grid loses focus; "<Список пуст>"
/// stands in an empty grid. Tahoma 12 px.
class GridView : public QTableView
{
    Q_OBJECT

public:
    /// Whether an empty grid says "<Список пуст>" (not while a guide stands in its place).
    void setEmptyTextShown(bool shown);
    bool emptyTextShown() const { return m_emptyTextShown; }

    /// The text an empty grid shows.
    static const QString kEmptyText;

    /// With `indicator`, a row indicator column stands left of the rows.
    explicit GridView(bool indicator, QWidget* parent = nullptr);

    /// Makes `row` current (and selected), or nothing when the model has no rows.
    void setCurrentRow(int row);
    int currentRow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    bool m_emptyTextShown = true;
};

} // namespace kestrova::ui
