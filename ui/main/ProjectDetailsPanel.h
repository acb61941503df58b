#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace kestrova::ui {

class CategoryListModel;
class GridView;
class LinkEdit;

/// The details panel: the current project's title and budget, its address, when a response was
/// sent,
/// its description (which the user may edit) and its categories ("Разделы:"). Shows what the
/// window gives it; reads and writes nothing itself.
class ProjectDetailsPanel : public QWidget
{
    Q_OBJECT

public:
    /// `categories` is the window's list of the current project's categories; it outlives the panel.
    explicit ProjectDetailsPanel(CategoryListModel* categories, QWidget* parent = nullptr);

    /// Shows a project. The budget label is visible unless `budget` trimmed is "0". The feed's
    /// description is shown as readable text (its HTML taken out); one the user edited
    /// (`descriptionEdited`) as it is.
    void showProject(qint64 id, const QString& title, const QString& budget, const QString& link,
                     const QString& description, bool descriptionEdited);
    /// The moment the user sent a response to the project shown (stored as its date), under
    /// its address; nothing when empty.
    void showAnswered(const QString& answeredAt);
    /// Shows no project (an empty list).
    void showNoProject();

    /// The project shown, or -1.
    qint64 projectId() const { return m_projectId; }
    /// True once the user has changed the description of the project shown.
    bool descriptionEdited() const { return m_edited; }
    QString description() const;
    /// The edited description was written: it counts as unchanged again.
    void setDescriptionSaved() { m_edited = false; }

    QLabel* titleLabel() const { return m_title; }
    QLabel* budgetLabel() const { return m_budget; }
    QLabel* answeredLabel() const { return m_answered; }
    LinkEdit* linkEdit() const { return m_link; }
    QPlainTextEdit* descriptionMemo() const { return m_memo; }
    GridView* categoriesView() const { return m_categories; }

    /// The web address at `position` of the description (what Ctrl+click there opens); empty
    /// when there is none.
    QString addressAt(const QPoint& position) const;

signals:
    /// The user changed the description of the project shown (a key typed, a paste).
    void descriptionTyped();

protected:
    void resizeEvent(QResizeEvent* event) override;
    /// Ctrl+click on an address in the description opens it; the hand over one while Ctrl is down.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The title's area as tall as its lines need, up to a third of the panel.
    void fitTitle();

    QScrollArea* m_titleScroll;
    QLabel* m_title;
    QLabel* m_budget;
    LinkEdit* m_link;
    QLabel* m_answered;
    QPlainTextEdit* m_memo;
    GridView* m_categories;
    qint64 m_projectId = -1;
    bool m_edited = false;
    bool m_filling = false;
};

} // namespace kestrova::ui
