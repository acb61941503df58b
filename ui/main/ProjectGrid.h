#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace kestrova::ui {

class GridView;
class ProjectListModel;

/// One project grid of the main window (the recent list or the archive):
/// date, title and budget columns, sorted by date descending until the user clicks another
/// header, and a footer "Всего: N" under the date column. While the user subscribes to nothing,
/// an empty grid says so and offers to choose the exchange's sections.
class ProjectGrid : public QWidget
{
    Q_OBJECT

public:
    static const QString kNoSubscriptions;
    static const QString kChooseSections;

    /// `model` is the window's list; it outlives the grid.
    ProjectGrid(ProjectListModel* model, QWidget* parent = nullptr);

    GridView* view() const { return m_view; }
    ProjectListModel* model() const { return m_model; }
    QString footerText() const;

    /// Whether the user subscribes to nothing: an empty grid then says so.
    void setNoSubscriptions(bool none);
    /// The note on an empty grid without subscriptions, with its button.
    QWidget* subscribeHint() const { return m_hint; }
    QPushButton* chooseSectionsButton() const { return m_chooseSections; }

signals:
    /// Another row became current (by the user or the program).
    void currentRowChanged();
    /// "Выбрать разделы…" on the empty grid.
    void chooseSectionsRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateFooter();
    void placeFooter();
    void updateHint();

    ProjectListModel* m_model;
    GridView* m_view;
    QWidget* m_footer;
    QLabel* m_count;
    QWidget* m_hint;
    QPushButton* m_chooseSections;
    bool m_noSubscriptions = false;
};

} // namespace kestrova::ui
