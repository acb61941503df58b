#include "ui/main/FilterBar.h"

#include "harvest/SharedState.h"
#include "ui/ErrorReport.h"
#include "ui/main/NumberEdit.h"
#include "ui/version/DialogIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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
const QStringList kCurrencies = {QStringLiteral("USD"), QStringLiteral("Евро"), QStringLiteral("Руб"),
                                 QStringLiteral("FM")};
const QString kClearHint = QStringLiteral("Очистить форму");
const QString kZeroCostCaption = QStringLiteral("В том числе проекты с бюджетом «по договорённости» ");
const QString kSaveHint = QStringLiteral("Сохранить параметры фильтра");
const QString kKeywordsCaption = QStringLiteral("Ключевые слова");
const QString kKeywordsHint =
    QStringLiteral("Список слов разделенных \";\", которые должен содержать проект");

// The fields as the error messages name them.
const QString kBudgetBeginField = QStringLiteral("Бюджет от");
const QString kBudgetEndField = QStringLiteral("Бюджет до");
const QString kNoNumberError = QStringLiteral("В поле «%1» нет числа. Введите сумму, например 0.");
const QString kOutOfRangeError =
    QStringLiteral("Сумма в поле «%1» слишком велика: допустимы целые числа от %2 до %3.");

// The clear button's values.
constexpr double kClearBudget = 0;
const QString kClearCy = QStringLiteral("USD");
constexpr bool kClearZeroCost = true;

constexpr int kBudgetWidth = 85;
constexpr int kCyWidth = 60;
constexpr int kKeywordsWidth = 262;
constexpr int kGapWidth = 6;

/// The saved bound for a budget edit: its value rounded to the nearest whole number, a half going
/// to the even neighbour (2.5 gives 2, 3.5 gives 4, -2.5 gives -2). Throws when the edit holds no
/// number or the result lies outside the signed 32-bit range.
qint32 wholeBudget(const NumberEdit* edit, const QString& field)
{
    const std::optional<double> value = edit->value();
    if (!value)
        throw std::runtime_error(kNoNumberError.arg(field).toStdString());
    double whole = std::round(*value);
    if (std::fabs(*value - std::trunc(*value)) == 0.5)
        whole = 2.0 * std::round(*value / 2.0);
    constexpr auto lowest = std::numeric_limits<qint32>::min();
    constexpr auto highest = std::numeric_limits<qint32>::max();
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
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(hint);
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
    , m_cy(kClearCy)
{
    eBudgetBegin = new NumberEdit(this);
    eBudgetBegin->setObjectName(QStringLiteral("eBudgetBegin"));
    eBudgetBegin->setToolTip(kBudgetBeginCaption);
    eBudgetBegin->setFixedWidth(kBudgetWidth);

    eBudgetEnd = new NumberEdit(this);
    eBudgetEnd->setObjectName(QStringLiteral("eBudgetEnd"));
    eBudgetEnd->setToolTip(kBudgetEndCaption);
    eBudgetEnd->setFixedWidth(kBudgetWidth);

    cbCy = new QComboBox(this);
    cbCy->setObjectName(QStringLiteral("cbCy"));
    cbCy->setEditable(true);
    cbCy->setInsertPolicy(QComboBox::NoInsert);
    cbCy->addItems(kCurrencies);
    cbCy->setCurrentText(m_cy);
    cbCy->setFixedWidth(kCyWidth);

    cxBarEditItem5 = new QLabel(this);
    cxBarEditItem5->setFixedWidth(kGapWidth);

    dxBarButton1 = smallButton(QStringLiteral("filter-clear"), kClearHint, this);
    dxBarButton1->setObjectName(QStringLiteral("dxBarButton1"));

    chZeroCost = new QCheckBox(kZeroCostCaption, this);
    chZeroCost->setObjectName(QStringLiteral("chZeroCost"));
    chZeroCost->setToolTip(kZeroCostCaption);
    chZeroCost->setChecked(kClearZeroCost);

    dxBarButton2 = smallButton(QStringLiteral("filter-save"), kSaveHint, this);
    dxBarButton2->setObjectName(QStringLiteral("dxBarButton2"));
    dxBarButton2->setEnabled(false);

    eKeywords = new QLineEdit(this);
    eKeywords->setObjectName(QStringLiteral("eKeywords"));
    eKeywords->setToolTip(kKeywordsHint);
    eKeywords->setFixedWidth(kKeywordsWidth);

    auto* budgetRow = new QHBoxLayout;
    budgetRow->setSpacing(4);
    budgetRow->addWidget(caption(kBudgetBeginCaption, kBudgetBeginCaption, eBudgetBegin, this));
    budgetRow->addWidget(eBudgetBegin);
    budgetRow->addWidget(caption(kBudgetEndCaption, kBudgetEndCaption, eBudgetEnd, this));
    budgetRow->addWidget(eBudgetEnd);
    budgetRow->addWidget(cbCy);
    budgetRow->addWidget(cxBarEditItem5);
    budgetRow->addWidget(dxBarButton1);
    budgetRow->addStretch();

    auto* zeroCostRow = new QHBoxLayout;
    zeroCostRow->setSpacing(4);
    zeroCostRow->addWidget(chZeroCost);
    zeroCostRow->addWidget(dxBarButton2);
    zeroCostRow->addStretch();

    auto* keywordsRow = new QHBoxLayout;
    keywordsRow->setSpacing(4);
    keywordsRow->addWidget(caption(kKeywordsCaption, kKeywordsHint, eKeywords, this));
    keywordsRow->addWidget(eKeywords);
    keywordsRow->addStretch();

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(3);
    rows->addLayout(budgetRow);
    rows->addLayout(zeroCostRow);
    rows->addLayout(keywordsRow);

    connect(eBudgetBegin, &NumberEdit::valueChanged, this, &FilterBar::eBudgetBeginChange);
    connect(eBudgetEnd, &NumberEdit::valueChanged, this, &FilterBar::eBudgetBeginChange);
    connect(cbCy, &QComboBox::activated, this, &FilterBar::commitCy);
    connect(cbCy->lineEdit(), &QLineEdit::returnPressed, this, &FilterBar::commitCy);
    connect(chZeroCost, &QCheckBox::toggled, this, &FilterBar::eBudgetBeginChange);
    connect(eKeywords, &QLineEdit::returnPressed, this, &FilterBar::commitKeywords);
    connect(dxBarButton1, &QToolButton::clicked, this, &FilterBar::dxBarButton1Click);
    connect(dxBarButton2, &QToolButton::clicked, this, &FilterBar::dxBarButton2Click);
    cbCy->installEventFilter(this);
    cbCy->lineEdit()->installEventFilter(this);
    eKeywords->installEventFilter(this);
}

void FilterBar::showSavedFilter()
{
    const settings::SavedFilter filter = m_state.savedFilter();
    eBudgetBegin->setValue(filter.budgetBegin);
    eBudgetEnd->setValue(filter.budgetEnd);
    setCy(filter.currency);
    setKeywords(filter.keywords);
    chZeroCost->setChecked(filter.acceptWithoutBudget);
}

void FilterBar::eBudgetBeginChange()
{
    const settings::SavedFilter saved = m_state.savedFilter();
    const bool differs = !sameNumber(eBudgetBegin->value(), saved.budgetBegin) ||
                         !sameNumber(eBudgetEnd->value(), saved.budgetEnd) || saved.currency != m_cy ||
                         saved.keywords != m_keywords || saved.acceptWithoutBudget != chZeroCost->isChecked();
    dxBarButton2->setEnabled(differs);
}

void FilterBar::eKeywordsKeyUp()
{
    dxBarButton2->setEnabled(true);
}

void FilterBar::dxBarButton1Click()
{
    eBudgetBegin->setValue(kClearBudget);
    eBudgetEnd->setValue(kClearBudget);
    setCy(kClearCy);
    setKeywords(QString());
    chZeroCost->setChecked(kClearZeroCost);
}

void FilterBar::dxBarButton2Click()
{
    guarded(this, [this] { save(); });
}

void FilterBar::save()
{
    // What is still being typed counts: the button takes no focus, so the field would otherwise
    // keep its text uncommitted.
    eBudgetBegin->commit();
    eBudgetEnd->commit();
    commitCy();
    commitKeywords();

    // Each step takes effect on its own: a failing budget keeps the steps before it.
    settings::SavedFilter filter = m_state.savedFilter();
    const auto store = qScopeGuard([&] { m_state.setSavedFilter(filter); });
    filter.budgetBegin = wholeBudget(eBudgetBegin, kBudgetBeginField);
    filter.budgetEnd = wholeBudget(eBudgetEnd, kBudgetEndField);
    filter.currency = m_cy;
    filter.keywords = m_keywords;
    filter.acceptWithoutBudget = chZeroCost->isChecked();
    dxBarButton2->setEnabled(false);
}

void FilterBar::setCy(const QString& text)
{
    cbCy->setEditText(text);
    if (text == m_cy)
        return;
    m_cy = text;
    eBudgetBeginChange();
}

void FilterBar::commitCy()
{
    setCy(cbCy->currentText());
}

void FilterBar::setKeywords(const QString& text)
{
    if (eKeywords->text() != text)
        eKeywords->setText(text);
    if (text == m_keywords)
        return;
    m_keywords = text;
    eBudgetBeginChange();
}

void FilterBar::commitKeywords()
{
    setKeywords(eKeywords->text());
}

bool FilterBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && watched == eKeywords) {
        eKeywordsKeyUp();
    } else if (event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == eKeywords)
            commitKeywords();
        else
            commitCy();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrova::ui
