#include "ui/widgets/NumberEdit.h"

#include "ui/widgets/Calculator.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/NumberText.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace kestrova::ui {

namespace {

const QString kCalculatorHint = QStringLiteral("Калькулятор (F4)");
// Enough for any 32-bit budget with a fraction, and for numbers beyond that range to be reported
// as such rather than cut off.
constexpr int kMaxLength = 24;

} // namespace

NumberEdit::NumberEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaxLength(kMaxLength);
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[+-]?[0-9]*([.,][0-9]*)?")), this));
    setText(formatNumber(*m_value));

    QAction* calculator =
        addAction(dialogIcon(QStringLiteral("number-calculator")), QLineEdit::TrailingPosition);
    calculator->setToolTip(kCalculatorHint);
    connect(calculator, &QAction::triggered, this, &NumberEdit::showCalculator);
}

void NumberEdit::setValue(std::optional<double> value)
{
    setText(value ? formatNumber(*value) : QString());
    takeValue(value);
}

void NumberEdit::commit()
{
    const std::optional<double> typed = parseNumber(text());
    // Show the number as it was understood ("007," becomes "7"); a text without one is cleared.
    const QString shown = typed ? formatNumber(*typed) : QString();
    if (shown != text())
        setText(shown);
    takeValue(typed);
}

void NumberEdit::takeValue(std::optional<double> value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
}

void NumberEdit::showCalculator()
{
    if (!m_calculator) {
        m_calculator = new Calculator(this);
        connect(m_calculator, &Calculator::accepted, this, [this](double result) {
            setText(formatNumber(result));
            setFocus(Qt::PopupFocusReason);
            commit();
        });
    }
    m_calculator->setFont(font());
    m_calculator->start(parseNumber(text()).value_or(0));
    m_calculator->popup(mapToGlobal(rect().bottomLeft()));
}

void NumberEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commit();
    } else if (event->key() == Qt::Key_F4 ||
               (event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier))) {
        showCalculator();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumberEdit::focusOutEvent(QFocusEvent* event)
{
    // Opening the calculator takes the focus away for a while; that is no commit.
    if (event->reason() != Qt::PopupFocusReason)
        commit();
    QLineEdit::focusOutEvent(event);
}

} // namespace kestrova::ui
