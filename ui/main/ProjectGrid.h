#pragma once

#include <QWidget>

class QLabel;

namespace kestrova::ui {

class GridView;
class ProjectListModel;

/// One project grid of the main window (the recent list or the archive):
/// date, title and budget columns, sorted by date descending until the user clicks another
/// header, and a footer "Всего: N" under the date column.
class ProjectGrid : public QWidget
{
    Q_OBJECT

public:
    /// `model` is the window's list; it outlives the grid.
    ProjectGrid(ProjectListModel* model, QWidget* parent = nullptr);

    GridView* view() const { return m_view; }
    ProjectListModel* model() const { return m_model; }
    QString footerText() const;

signals:
    /// Another row became current (by the user or the program).
    void currentRowChanged();

private:
    void updateFooter();
    void placeFooter();

    ProjectListModel* m_model;
    GridView* m_view;
    QWidget* m_footer;
    QLabel* m_count;
};

} // namespace kestrova::ui
