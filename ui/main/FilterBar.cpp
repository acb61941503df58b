/*
 * Builds the filter form and lets it edit the saved filter held by the shared state. The
 * constructor creates, lays out and then connects the fields, so the starting values set during
 * creation reach no slot. The budgets, the check box and the exclude words go straight to
 * updateSaveButton; the currency and keywords first pass through setCurrency and setKeywords,
 * which keep the committed copies that differsFromSaved compares with the saved filter. Enter,
 * Ctrl+S, the save button and saveEdits can all end in save, which commits pending text, writes
 * the filter through a scope guard and disables the button only when every step succeeded.
 */
#include "ui/main/FilterBar.h"

#include "harvest/SharedState.h"
#include "ui/ErrorReport.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/NumberEdit.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/TwoLineCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kestrova::ui {

namespace {

const QString kBudgetBeginCaption = QStringLiteral("Бюджет от");
const QString kBudgetEndCaption = QStringLiteral("до");
// The currency box offers these, but it is editable, so any typed text can become the committed
// currency.
const QStringList kCurrencies = {QStringLiteral("USD"), QStringLiteral("Евро"), QStringLiteral("Руб"),
                                 QStringLiteral("FM")};
const QString kClearHint = QStringLiteral("Очистить форму");
const QString kWithoutBudgetCaption = QStringLiteral("В том числе проекты с бюджетом «по договорённости» ");
const QString kSaveHint = QStringLiteral("Сохранить параметры фильтра");
const QString kKeywordsCaption = QStringLiteral("Ключевые слова");
const QString kKeywordsHint =
    QStringLiteral("Список слов разделенных \";\", которые должен содержать проект");
const QString kExcludeWordsCaption = QStringLiteral("Исключить слова");
const QString kExcludeWordsHint = QStringLiteral("Список слов разделенных \";\": проект, в заголовке или "
                                                 "описании которого есть одно из них, не загружается");

// The fields as the error messages name them.
const QString kBudgetBeginField = QStringLiteral("Бюджет от");
const QString kBudgetEndField = QStringLiteral("Бюджет до");
const QString kCurrencyName = QStringLiteral("Валюта");
const QString kUnsavedQuestion = QStringLiteral("Параметры фильтра изменены, но не сохранены. Сохранить их?");
const QString kSaveAnswer = QStringLiteral("Сохранить");
const QString kDiscardAnswer = QStringLiteral("Не сохранять");
const QString kCancelAnswer = QStringLiteral("Отмена");
const QString kNoNumberError = QStringLiteral("В поле «%1» нет числа. Введите сумму, например 0.");
const QString kOutOfRangeError =
    QStringLiteral("Сумма в поле «%1» слишком велика: допустимы целые числа от %2 до %3.");

// The clear button's values.
constexpr double kClearBudget = 0;
// Also the committed currency a new bar starts with, set in the constructor.
const QString kClearCurrency = QStringLiteral("USD");
constexpr bool kClearWithoutBudget = true;

constexpr int kBudgetWidth = 60;
constexpr int kCurrencyWidth = 60;
/// The word fields start this narrow and take the room the ribbon has beyond it.
constexpr int kWordsMinimumWidth = 40;
constexpr int kGapWidth = 6;

/// The saved bound for a budget edit: its value rounded to the nearest whole number, a half going
/// to the even neighbour (2.5 gives 2, 3.5 gives 4, -2.5 gives -2). Throws when the edit holds no
/// number or the result lies outside the signed 32-bit range.
qint32 wholeBudget(const NumberEdit* edit, const QString& field)
{
    const std::optional<double> value = edit->value();
    if (!value)
        throw std::runtime_error(kNoNumberError.arg(field).toStdString());
    // std::round sends halves away from zero (2.5 to 3, 7.4 to 7, -7.6 to -8). A tie is found as a
    // fractional part of exactly 0.5 and redone as twice the rounded half, 2 * round(1.25) = 2.
    double whole = std::round(*value);
    if (std::fabs(*value - std::trunc(*value)) == 0.5)
        whole = 2.0 * std::round(*value / 2.0);
    constexpr auto lowest = std::numeric_limits<qint32>::min();
    constexpr auto highest = std::numeric_limits<qint32>::max();
    // The check is on the rounded value, so 2147483647.4 passes as 2147483647 while 2147483647.6
    // rounds to 2147483648 and throws.
    if (whole < lowest || whole > highest)
        throw std::runtime_error(kOutOfRangeError.arg(field).arg(lowest).arg(highest).toStdString());
    return static_cast<qint32>(whole);
}

bool sameNumber(std::optional<double> value, qint32 saved)
{
    return value && *value == saved;
}

QToolButton* smallButton(const QString& icon, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(dialogIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    // Strong focus lets the tab order set in layOutFields reach the tool buttons.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    return button;
}

QLabel* caption(const QString& text, const QString& hint, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setToolTip(hint);
    label->setBuddy(buddy);
    return label;
}

} // namespace

FilterBar::FilterBar(harvest::SharedState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_committedCurrency(kClearCurrency)
{
    // Layout needs the widgets, and connecting last keeps the starting values (check box,
    // currency) from calling updateSaveButton during construction.
    createFields();
    layOutFields();
    connectFields();
}

void FilterBar::createFields()
{
    m_budgetFrom = new NumberEdit(this);
    m_budgetFrom->setObjectName(QStringLiteral("budgetFromEdit"));
    m_budgetFrom->setToolTip(kBudgetBeginCaption);
    m_budgetFrom->setFixedWidth(scaled(kBudgetWidth));

    m_budgetTo = new NumberEdit(this);
    m_budgetTo->setObjectName(QStringLiteral("budgetToEdit"));
    m_budgetTo->setToolTip(kBudgetEndCaption);
    m_budgetTo->setFixedWidth(scaled(kBudgetWidth));
    m_budgetFrom->setAccessibleName(kBudgetBeginField);
    m_budgetTo->setAccessibleName(kBudgetEndField);

    m_currency = new QComboBox(this);
    m_currency->setObjectName(QStringLiteral("currencyCombo"));
    // Typed text is never added to the list; it counts only once commitCurrency copies it into
    // m_committedCurrency.
    m_currency->setEditable(true);
    m_currency->setInsertPolicy(QComboBox::NoInsert);
    m_currency->addItems(kCurrencies);
    m_currency->setCurrentText(m_committedCurrency);
    m_currency->setFixedWidth(scaled(kCurrencyWidth));
    m_currency->setAccessibleName(kCurrencyName);

    m_clearButton = smallButton(QStringLiteral("filter-clear"), kClearHint, this);
    m_clearButton->setObjectName(QStringLiteral("clearButton"));

    // In two lines: the group's widest row would be this caption otherwise.
    m_withoutBudget = new TwoLineCheckBox(kWithoutBudgetCaption, this);
    m_withoutBudget->setObjectName(QStringLiteral("withoutBudgetCheck"));
    m_withoutBudget->setToolTip(kWithoutBudgetCaption);
    m_withoutBudget->setChecked(kClearWithoutBudget);

    m_saveButton = smallButton(QStringLiteral("filter-save"), kSaveHint, this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    // It stays disabled until updateSaveButton or a key release in the keyword field enables it.
    m_saveButton->setEnabled(false);

    m_keywords = new QLineEdit(this);
    m_keywords->setObjectName(QStringLiteral("keywordsEdit"));
    m_keywords->setToolTip(kKeywordsHint);
    m_keywords->setAccessibleName(kKeywordsCaption);
    m_keywords->setAccessibleDescription(kKeywordsHint);
    m_keywords->setMinimumWidth(scaled(kWordsMinimumWidth));
    // Together with the stretch factors in layOutFields, the two word fields split the bar's spare
    // width equally and never shrink below the minimum.
    m_keywords->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_excludeWords = new QLineEdit(this);
    m_excludeWords->setObjectName(QStringLiteral("excludeWordsEdit"));
    m_excludeWords->setToolTip(kExcludeWordsHint);
    m_excludeWords->setAccessibleName(kExcludeWordsCaption);
    m_excludeWords->setAccessibleDescription(kExcludeWordsHint);
    m_excludeWords->setMinimumWidth(scaled(kWordsMinimumWidth));
    m_excludeWords->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FilterBar::layOutFields()
{
    // Three short rows, so that the group leaves the ribbon room for its neighbours: the budget,
    // the check box (its caption in two lines) with the form's two buttons, and the words, whose
    // fields grow with the window.
    auto* budgetRow = new QHBoxLayout;
    budgetRow->setSpacing(4);
    budgetRow->addWidget(caption(kBudgetBeginCaption, kBudgetBeginCaption, m_budgetFrom, this));
    budgetRow->addWidget(m_budgetFrom);
    budgetRow->addWidget(caption(kBudgetEndCaption, kBudgetEndCaption, m_budgetTo, this));
    budgetRow->addWidget(m_budgetTo);
    budgetRow->addWidget(m_currency);
    budgetRow->addStretch();

    auto* zeroCostRow = new QHBoxLayout;
    zeroCostRow->setSpacing(4);
    zeroCostRow->addWidget(m_withoutBudget);
    zeroCostRow->addSpacing(scaled(kGapWidth));
    zeroCostRow->addWidget(m_clearButton, 0, Qt::AlignVCenter);
    zeroCostRow->addWidget(m_saveButton, 0, Qt::AlignVCenter);
    zeroCostRow->addStretch();

    auto* keywordsRow = new QHBoxLayout;
    keywordsRow->setSpacing(4);
    keywordsRow->addWidget(caption(kKeywordsCaption, kKeywordsHint, m_keywords, this));
    // Stretch 1 on both word fields: they share the extra width of this row equally.
    keywordsRow->addWidget(m_keywords, 1);
    keywordsRow->addSpacing(scaled(kGapWidth));
    keywordsRow->addWidget(caption(kExcludeWordsCaption, kExcludeWordsHint, m_excludeWords, this));
    keywordsRow->addWidget(m_excludeWords, 1);

    // Constructed with this as parent, so it becomes the bar's layout and adopts the three rows.
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(3);
    rows->addLayout(budgetRow);
    rows->addLayout(zeroCostRow);
    rows->addLayout(keywordsRow);

    // The keyboard goes through the fields as they read, then to the form's buttons.
    setTabOrder(m_budgetFrom, m_budgetTo);
    setTabOrder(m_budgetTo, m_currency);
    setTabOrder(m_currency, m_withoutBudget);
    setTabOrder(m_withoutBudget, m_keywords);
    setTabOrder(m_keywords, m_excludeWords);
    setTabOrder(m_excludeWords, m_clearButton);
    setTabOrder(m_clearButton, m_saveButton);
}

void FilterBar::connectFields()
{
    // The budgets, the check box and the exclude words re-evaluate the button on each change.
    // Currency and keywords do so only through setCurrency and setKeywords, once committed.
    connect(m_budgetFrom, &NumberEdit::valueChanged, this, &FilterBar::updateSaveButton);
    connect(m_budgetTo, &NumberEdit::valueChanged, this, &FilterBar::updateSaveButton);
    // The currency commits on a choice from the list, on Return, or on focus-out (eventFilter).
    // Typing alone does not commit it.
    connect(m_currency, &QComboBox::activated, this, &FilterBar::commitCurrency);
    connect(m_currency->lineEdit(), &QLineEdit::returnPressed, this, &FilterBar::commitCurrency);
    connect(m_withoutBudget, &QCheckBox::toggled, this, &FilterBar::updateSaveButton);
    connect(m_keywords, &QLineEdit::returnPressed, this, &FilterBar::commitKeywords);
    connect(m_excludeWords, &QLineEdit::textChanged, this, &FilterBar::updateSaveButton);
    connect(m_clearButton, &QToolButton::clicked, this, &FilterBar::clearFilter);
    connect(m_saveButton, &QToolButton::clicked, this, &FilterBar::saveFilter);
    // Enter and focus-out are handled in eventFilter. Both the combo and its line edit are
    // watched, because key input to an editable combo goes to its line edit.
    m_currency->installEventFilter(this);
    m_currency->lineEdit()->installEventFilter(this);
    m_keywords->installEventFilter(this);
    m_budgetFrom->installEventFilter(this);
    m_budgetTo->installEventFilter(this);
    m_excludeWords->installEventFilter(this);

    // Ctrl+S saves wherever the keyboard is in the form (also in a collapsed group's panel).
    auto* saveKeys = new QShortcut(QKeySequence::Save, this, this, &FilterBar::saveFromKeyboard,
                                   Qt::WidgetWithChildrenShortcut);
    saveKeys->setObjectName(QStringLiteral("saveShortcut"));
}

void FilterBar::showSavedFilter()
{
    // setCurrency and setKeywords replace the committed copies as well as the widgets' text, so
    // the compared values follow the saved filter.
    const settings::SavedFilter filter = m_state.savedFilter();
    m_budgetFrom->setValue(filter.budgetBegin);
    m_budgetTo->setValue(filter.budgetEnd);
    setCurrency(filter.currency);
    setKeywords(filter.keywords);
    m_withoutBudget->setChecked(filter.acceptWithoutBudget);
    m_excludeWords->setText(filter.excludeKeywords);
}

bool FilterBar::differsFromSaved() const
{
    const settings::SavedFilter saved = m_state.savedFilter();
    // Currency and keywords are compared by their committed copies, not by what their fields show.
    // The exclude words and the check box are compared as they stand.
    return !sameNumber(m_budgetFrom->value(), saved.budgetBegin) ||
           !sameNumber(m_budgetTo->value(), saved.budgetEnd) || saved.currency != m_committedCurrency ||
           saved.keywords != m_committedKeywords || saved.acceptWithoutBudget != m_withoutBudget->isChecked() ||
           saved.excludeKeywords != m_excludeWords->text();
}

void FilterBar::updateSaveButton()
{
    m_saveButton->setEnabled(differsFromSaved());
}

void FilterBar::commitEdits()
{
    // Pending text in all four committed fields is taken in first. The last two may each call
    // updateSaveButton.
    m_budgetFrom->commit();
    m_budgetTo->commit();
    commitCurrency();
    commitKeywords();
}

bool FilterBar::hasUnsavedEdits()
{
    // Committing is a side effect: it can change the committed copies and the save button's state
    // even when the caller only asks.
    commitEdits();
    return differsFromSaved();
}

bool FilterBar::saveEdits()
{
    return guarded(this, [this] { save(); });
}

bool FilterBar::settleBeforeExit()
{
    if (!hasUnsavedEdits())
        return true;
    // Default Save answers Enter; the escape button makes Escape and closing the box count as
    // Cancel.
    QMessageBox question(QMessageBox::Question, window()->windowTitle(), kUnsavedQuestion,
                         QMessageBox::NoButton, window());
    question.setObjectName(QStringLiteral("unsavedFilterQuestion"));
    QPushButton* saveButton = question.addButton(kSaveAnswer, QMessageBox::AcceptRole);
    QPushButton* discardButton = question.addButton(kDiscardAnswer, QMessageBox::DestructiveRole);
    QPushButton* cancelButton = question.addButton(kCancelAnswer, QMessageBox::RejectRole);
    question.setDefaultButton(saveButton);
    question.setEscapeButton(cancelButton);
    question.exec();
    // Only Discard and a successful save let the end go on; every other outcome returns false.
    if (question.clickedButton() == discardButton)
        return true;
    if (question.clickedButton() == saveButton)
        return saveEdits();
    return false;
}

void FilterBar::saveFromKeyboard()
{
    // Enter in a field saves what the form holds once it differs; a budget that holds no number
    // only shows what was understood of it (the save button still tells it apart).
    commitEdits();
    // A budget without a number would make save throw and show an error, so here nothing is saved
    // and no message appears.
    if (differsFromSaved() && m_budgetFrom->value() && m_budgetTo->value())
        saveFilter();
}

void FilterBar::clearFilter()
{
    // Each setter reports only real changes, so the save button follows through the same slots as
    // user edits.
    m_budgetFrom->setValue(kClearBudget);
    m_budgetTo->setValue(kClearBudget);
    setCurrency(kClearCurrency);
    setKeywords(QString());
    m_withoutBudget->setChecked(kClearWithoutBudget);
    m_excludeWords->clear();
}

void FilterBar::saveFilter()
{
    // guarded shows the error; its result is dropped here, while saveEdits returns it.
    guarded(this, [this] { save(); });
}

void FilterBar::save()
{
    // What is still being typed counts: a click on the button leaves the field's text
    // uncommitted.
    commitEdits();

    // Each step takes effect on its own: a failing budget keeps the steps before it.
    settings::SavedFilter filter = m_state.savedFilter();
    // The guard runs on every exit, including a throw from wholeBudget. The copy then holds the
    // saved values plus the steps already done.
    const auto store = qScopeGuard([&] { m_state.setSavedFilter(filter); });
    // From 10 and To "abc": budgetBegin becomes 10, the error names "Бюджет до", and everything
    // after keeps its saved value when the guard stores the copy.
    filter.budgetBegin = wholeBudget(m_budgetFrom, kBudgetBeginField);
    filter.budgetEnd = wholeBudget(m_budgetTo, kBudgetEndField);
    filter.currency = m_committedCurrency;
    filter.keywords = m_committedKeywords;
    filter.acceptWithoutBudget = m_withoutBudget->isChecked();
    filter.excludeKeywords = m_excludeWords->text();
    // Reached only when no step threw, so a failed save leaves the button enabled.
    m_saveButton->setEnabled(false);
}

void FilterBar::setCurrency(const QString& text)
{
    // The edit text is always reset, even when the committed value is unchanged.
    m_currency->setEditText(text);
    // An unchanged value returns here, so re-committing the same text does not re-evaluate the
    // button.
    if (text == m_committedCurrency)
        return;
    m_committedCurrency = text;
    updateSaveButton();
}

void FilterBar::commitCurrency()
{
    setCurrency(m_currency->currentText());
}

void FilterBar::setKeywords(const QString& text)
{
    // The field is rewritten only when its text differs, so a commit from the field itself leaves
    // its text untouched.
    if (m_keywords->text() != text)
        m_keywords->setText(text);
    if (text == m_committedKeywords)
        return;
    m_committedKeywords = text;
    updateSaveButton();
}

void FilterBar::commitKeywords()
{
    setKeywords(m_keywords->text());
}

bool FilterBar::eventFilter(QObject* watched, QEvent* event)
{
    // The cast is only read after the event type has been checked as a key press or release.
    const auto* key = static_cast<QKeyEvent*>(event);
    // Plain or keypad Enter only: Shift, Ctrl or Alt with Enter is not caught here.
    const bool enter = (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
                       (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                       !(key->modifiers() & ~Qt::KeypadModifier);
    if (enter) {
        if (event->type() == QEvent::KeyPress)
            saveFromKeyboard();
        // Press and release are both consumed, so the field never sees Enter. saveFromKeyboard
        // commits the edits itself.
        return true;
    }
    // A release while Ctrl is held, or of Ctrl itself, belongs to a shortcut.
    const bool shortcutKey = (event->type() == QEvent::KeyRelease) &&
                             ((key->modifiers() & Qt::ControlModifier) || key->key() == Qt::Key_Control);
    if (event->type() == QEvent::KeyRelease && watched == m_keywords && !shortcutKey) {
        // Any key released in the keyword field enables the save button, changed or not (not a
        // shortcut such as Ctrl+S that has just saved).
        m_saveButton->setEnabled(true);
    } else if (event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // A focus change to the combo's popup list is skipped (the condition above), so opening
        // the list does not commit. A choice in it commits through activated.
        if (watched == m_keywords)
            commitKeywords();
        else if (watched == m_currency || watched == m_currency->lineEdit())
            commitCurrency();
    }
    // Every other event goes on to the watched widget unchanged.
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrova::ui
