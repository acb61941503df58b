#include "ui/widgets/Calculator.h"

#include "ui/widgets/NumberText.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace kestrova::ui {

namespace {

const QString kErrorText = QStringLiteral("Ошибка");
constexpr int kMaxDigits = 15;
constexpr int kKeyWidth = 34;
constexpr int kKeyHeight = 24;

struct Key
{
    QChar key;
    QString caption; ///< empty: the locale's decimal separator
    int row;
    int column;
    int columnSpan = 1;
};

// Each key's character is what press() receives and what button() uses to find the button by
// object name. Grid rows start at 1 because row 0 holds the display.
const Key kKeys[] = {
    {u'7', QStringLiteral("7"), 1, 0},    {u'8', QStringLiteral("8"), 1, 1},
    {u'9', QStringLiteral("9"), 1, 2},    {u'/', QStringLiteral("÷"), 1, 3},
    {u'4', QStringLiteral("4"), 2, 0},    {u'5', QStringLiteral("5"), 2, 1},
    {u'6', QStringLiteral("6"), 2, 2},    {u'*', QStringLiteral("×"), 2, 3},
    {u'1', QStringLiteral("1"), 3, 0},    {u'2', QStringLiteral("2"), 3, 1},
    {u'3', QStringLiteral("3"), 3, 2},    {u'-', QStringLiteral("−"), 3, 3},
    {u'0', QStringLiteral("0"), 4, 0},    {u'.', QString(), 4, 1},
    {u'C', QStringLiteral("C"), 4, 2},    {u'+', QStringLiteral("+"), 4, 3},
    {u'=', QStringLiteral("="), 5, 0, 4},
};

bool isOperation(QChar key)
{
    return key == u'+' || key == u'-' || key == u'*' || key == u'/';
}

} // namespace

Calculator::Calculator(QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_WindowPropagation);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    m_display = new QLabel(this);
    m_display->setObjectName(QStringLiteral("display"));
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_display->setFrameShape(QFrame::StyledPanel);
    m_display->setFrameShadow(QFrame::Sunken);
    m_display->setAutoFillBackground(true);
    m_display->setBackgroundRole(QPalette::Base);
    m_display->setMargin(2);
    m_display->setMinimumHeight(22);
    layout->addWidget(m_display, 0, 0, 1, 4);

    const QString separator = QLocale().decimalPoint();
    for (const Key& key : kKeys) {
        auto* button = new QPushButton(key.caption.isEmpty() ? separator : key.caption, this);
        button->setObjectName(QStringLiteral("key_") + key.key);
        // No key takes focus, so keyboard input keeps arriving at the frame's keyPressEvent.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        // The style's minimum button width would make a calculator wider than the field it serves.
        button->setMinimumSize(kKeyWidth, kKeyHeight);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(button, &QPushButton::clicked, this, [this, k = key.key] { press(k); });
        layout->addWidget(button, key.row, key.column, 1, key.columnSpan);
    }
    start(0);
}

void Calculator::start(double value)
{
    m_operation = QChar();
    m_accumulator = 0;
    m_error = false;
    showValue(value);
}

QString Calculator::display() const
{
    return m_display->text();
}

QPushButton* Calculator::button(QChar key) const
{
    if (key == u',')
        key = u'.';
    return findChild<QPushButton*>(QStringLiteral("key_") + key, Qt::FindDirectChildrenOnly);
}

double Calculator::current() const
{
    return m_typing ? m_entry.toDouble() : m_shown;
}

void Calculator::showValue(double value)
{
    m_typing = false;
    m_shown = value;
    m_display->setText(formatNumber(value));
}

void Calculator::showEntry()
{
    QString text = m_entry;
    m_display->setText(text.replace(u'.', QLocale().decimalPoint()));
}

bool Calculator::apply()
{
    const double operand = current();
    double result = m_accumulator;
    switch (m_operation.unicode()) {
    case u'+':
        result += operand;
        break;
    case u'-':
        result -= operand;
        break;
    case u'*':
        result *= operand;
        break;
    case u'/':
        // Division by zero produces NAN explicitly, so it ends in the error branch below like any
        // other non-finite result.
        result = operand == 0 ? NAN : result / operand;
        break;
    default:
        // With no pending operation, the operand becomes the accumulator, as when the first number
        // is followed by an operation.
        result = operand;
        break;
    }
    m_operation = QChar();
    // Infinity from an overflowing product also lands here. The pending operation has already been
    // dropped, so the next key starts afresh.
    if (!std::isfinite(result)) {
        m_error = true;
        m_typing = false;
        m_display->setText(kErrorText);
        return false;
    }
    m_accumulator = result;
    showValue(result);
    return true;
}

void Calculator::press(QChar key)
{
    if (key == u',')
        key = u'.';
    if (key == u'C' || key == u'c') {
        start(0);
        return;
    }
    if (m_error) {
        // The next key after an error starts afresh; an operation then works on 0.
        start(0);
    }
    if (key.isDigit()) {
        // A lone "0" is replaced rather than extended so no leading zeros appear, but "0." is
        // kept.
        if (!m_typing || m_entry == QStringLiteral("0"))
            m_entry.clear();
        const auto digits =
            std::count_if(m_entry.cbegin(), m_entry.cend(), [](QChar c) { return c.isDigit(); });
        // Only digits count towards the 15. An entry that already has 15 digits and a separator
        // ignores further digits but is still redrawn.
        if (digits < kMaxDigits)
            m_entry += key;
        m_typing = true;
        showEntry();
    } else if (key == u'.') {
        if (!m_typing)
            m_entry = QStringLiteral("0");
        if (!m_entry.contains(u'.'))
            m_entry += u'.';
        m_typing = true;
        showEntry();
    } else if (key == u'\b') {
        if (m_typing) {
            m_entry.chop(1);
            if (m_entry.isEmpty())
                m_entry = QStringLiteral("0");
            showEntry();
        }
    } else if (isOperation(key)) {
        // A second operation in a row only replaces the first.
        if (m_operation.isNull() || m_typing) {
            if (!apply())
                return;
        }
        m_operation = key;
    } else if (key == u'=') {
        // Without a pending operation, '=' accepts the number shown or typed as it stands.
        if (!m_operation.isNull() && !apply())
            return;
        const double value = current();
        hide();
        emit accepted(value);
    }
}

void Calculator::popup(const QPoint& globalPos)
{
    adjustSize();
    QPoint pos = globalPos;
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the range valid when the popup is wider than the screen area, in
        // which case it sits at the area's left edge.
        pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() - width())));
        // Example: with the area's bottom at 1079, a 200 px tall popup requested at y 950 opens at
        // 750, above the point.
        if (pos.y() + height() > area.bottom())
            pos.setY(std::max(area.top(), pos.y() - height()));
    }
    move(pos);
    show();
    // Focus goes to the frame so its keyPressEvent receives the keys.
    setFocus(Qt::PopupFocusReason);
}

void Calculator::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        hide();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        press(u'=');
        return;
    case Qt::Key_Backspace:
        press(u'\b');
        return;
    case Qt::Key_Delete:
        press(u'C');
        return;
    default:
        break;
    }
    // Matching on the typed character rather than the key code lets '*', '+' and '=' work
    // whichever keys produce them.
    const QString text = event->text();
    if (text.size() == 1) {
        const QChar key = text.at(0);
        if (key.isDigit() || key == u'.' || key == u',' || isOperation(key) || key == u'=' || key == u'c' ||
            key == u'C') {
            press(key);
            return;
        }
    }
    QFrame::keyPressEvent(event);
}

} // namespace kestrova::ui
