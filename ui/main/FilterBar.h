#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kestrova::harvest {
class SharedState;
}

namespace kestrova::ui {

class NumberEdit;

/// The three rows of the ribbon group "Фильтр", and the exclude words beside them: they edit the
/// saved filter that update runs apply to every item. An edit counts once it is saved (the save button);
/// until then update runs go on with the saved values. The bar never narrows the project lists.
///
/// The edits report a change when a value is committed (Enter or leaving a field; the check box
/// and a choice from the currency list at once) or when the program sets a different value; each
/// change re-evaluates the save button against the saved filter. The exclude words count as
/// they are typed. Enter in a field and Ctrl+S in the form save it.
///
/// Lives on the window thread; `state` is owned by the main window and outlives the bar.
class FilterBar : public QWidget
{
    Q_OBJECT

public:
    FilterBar(harvest::SharedState& state, QWidget* parent = nullptr);

    /// Puts the saved filter into the edits, in the order budget from, budget to, currency,
    /// keywords, projects without a budget, exclude words. The save button ends disabled.
    void showSavedFilter();

    NumberEdit* budgetFromEdit() const { return m_budgetFrom; }
    NumberEdit* budgetToEdit() const { return m_budgetTo; }
    QComboBox* currencyCombo() const { return m_currency; }
    QCheckBox* withoutBudgetCheck() const { return m_withoutBudget; }
    QLineEdit* keywordsEdit() const { return m_keywords; }
    QLineEdit* excludeWordsEdit() const { return m_excludeWords; }
    QToolButton* clearButton() const { return m_clearButton; }
    QToolButton* saveButton() const { return m_saveButton; }

    /// True when the form holds values that differ from the saved filter (what is being typed
    /// counts: it is committed first).
    bool hasUnsavedEdits();
    /// Saves the form as the save button does; false (the error shown) when it could not.
    bool saveEdits();
    /// Before the program ends: with unsaved edits, asks whether to save them ("Сохранить",
    /// "Не сохранять", "Отмена"). False when the end is called off (cancelled, or the save failed).
    bool settleBeforeExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    /// Enables the save button exactly when an edit differs from the saved filter.
    void updateSaveButton();
    /// Clears the form to 0, 0, "USD", no keywords, projects without a budget taken, no exclude
    /// words. Saves nothing.
    void clearFilter();
    /// Saves the edits as the saved filter, step by step; a budget edit without a whole 32-bit
    /// number stops the save at that step with an error message and leaves the button enabled.
    void saveFilter();

private:
    bool differsFromSaved() const;
    void commitEdits();
    /// Enter in a field, or Ctrl+S: saves when the form differs and both budgets hold numbers.
    void saveFromKeyboard();
    void createFields();
    void layOutFields();
    void connectFields();
    void setCurrency(const QString& text);
    void commitCurrency();
    void setKeywords(const QString& text);
    void commitKeywords();
    void save();

    harvest::SharedState& m_state;
    NumberEdit* m_budgetFrom = nullptr;
    NumberEdit* m_budgetTo = nullptr;
    QComboBox* m_currency = nullptr;
    QToolButton* m_clearButton = nullptr;
    QCheckBox* m_withoutBudget = nullptr;
    QToolButton* m_saveButton = nullptr;
    QLineEdit* m_keywords = nullptr;
    QLineEdit* m_excludeWords = nullptr;
    QString m_committedCurrency; ///< the currency box's committed text
    QString m_committedKeywords; ///< the keyword field's committed text
};

} // namespace kestrova::ui
