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

/// The three rows of the ribbon group "Фильтр": they edit the saved filter that update runs apply
/// to every item. An edit counts once it is saved (dxBarButton2); until then update runs go on
/// with the saved values. The bar never narrows the project lists.
///
/// The edits report a change when a value is committed (Enter or leaving a field; the check box
/// and a choice from the currency list at once) or when the program sets a different value; each
/// change re-evaluates the save button against the saved filter (eBudgetBeginChange).
///
/// Lives on the window thread; `state` is owned by the main window and outlives the bar.
class FilterBar : public QWidget
{
    Q_OBJECT

public:
    FilterBar(harvest::SharedState& state, QWidget* parent = nullptr);

    /// Puts the saved filter into the edits, in the start-up order eBudgetBegin, eBudgetEnd,
    /// cbCy, eKeywords, chZeroCost. The save button ends disabled.
    void showSavedFilter();

    /// Enables the save button exactly when an edit differs from the saved filter.
    void eBudgetBeginChange();
    /// A key released in the keyword field enables the save button, changed or not.
    void eKeywordsKeyUp();
    /// Clears the form to 0, 0, "USD", no keywords, projects without a budget taken. Saves nothing.
    void dxBarButton1Click();
    /// Saves the edits as the saved filter, step by step; a budget edit without a whole 32-bit
    /// number stops the save at that step with an error message and leaves the button enabled.
    void dxBarButton2Click();

    NumberEdit* eBudgetBegin = nullptr;
    NumberEdit* eBudgetEnd = nullptr;
    QComboBox* cbCy = nullptr;
    QLabel* cxBarEditItem5 = nullptr;
    QToolButton* dxBarButton1 = nullptr;
    QCheckBox* chZeroCost = nullptr;
    QToolButton* dxBarButton2 = nullptr;
    QLineEdit* eKeywords = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCy(const QString& text);
    void commitCy();
    void setKeywords(const QString& text);
    void commitKeywords();
    void save();

    harvest::SharedState& m_state;
    QString m_cy;       ///< cbCy's committed text
    QString m_keywords; ///< eKeywords' committed text
};

} // namespace kestrova::ui
