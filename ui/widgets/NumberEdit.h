#pragma once

#include <QLineEdit>

#include <optional>

namespace kestrova::ui {

class Calculator;

/// A number field that takes fractions and drops down a Calculator (its button, F4 or Alt+Down).
/// The typed text becomes the field's value only when it is committed: Enter, leaving the field,
/// or a result of the calculator. valueChanged() reports a commit or a setValue() that changed the
/// value, never one that left it as it was. A field whose text holds no number has no value.
class NumberEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit NumberEdit(QWidget* parent = nullptr);

    /// The committed value; empty when the field holds no number.
    std::optional<double> value() const { return m_value; }

    /// Sets the value (and the text) as the program does.
    void setValue(std::optional<double> value);

    /// Takes what is typed as the value.
    void commit();

    void showCalculator();

    /// The drop-down calculator; null until it was first shown.
    Calculator* calculator() const { return m_calculator; }

signals:
    void valueChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void takeValue(std::optional<double> value);

    std::optional<double> m_value = 0.0;
    Calculator* m_calculator = nullptr;
};

} // namespace kestrova::ui
