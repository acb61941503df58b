#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace kestrova::ui {

/// The small calculator that drops down from a number edit: digits, a decimal separator, the four
/// operations, "=" and "C". It starts from the edit's value; "=" (or Enter) finishes the
/// calculation and hands the result back through accepted(), Escape or a click elsewhere closes it
/// without a result. A division by zero shows "Ошибка" until the next key.
class Calculator : public QFrame
{
    Q_OBJECT

public:
    explicit Calculator(QWidget* parent = nullptr);

    /// Starts a new calculation showing `value`.
    void start(double value);

    /// One key: '0'..'9', '.' or ',' (the decimal separator), '+', '-', '*', '/', '=', 'C' (clear)
    /// and '\b' (erase the last digit). Anything else is ignored.
    void press(QChar key);

    /// What the display shows.
    QString display() const;

    /// The button that types `key` (see press()); null for keys without a button.
    QPushButton* button(QChar key) const;

    /// Shows the calculator as a pop-up with its top left corner at `globalPos`, kept on screen.
    void popup(const QPoint& globalPos);

signals:
    void accepted(double value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    double current() const;
    void showValue(double value);
    void showEntry();
    bool apply();

    QLabel* m_display = nullptr;
    QString m_entry;       ///< the number being typed, '.' as its separator
    bool m_typing = false; ///< m_entry is being typed; otherwise m_shown is on the display
    double m_shown = 0;
    double m_accumulator = 0;
    QChar m_operation; ///< the pending operation ('+', '-', '*', '/'), null when none
    bool m_error = false;
};

} // namespace kestrova::ui
