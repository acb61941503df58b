#include "ui/widgets/LinkEdit.h"

#include "ui/widgets/WebAddress.h"

#include <QKeyEvent>
#include <QTimer>

namespace kestrova::ui {

LinkEdit::LinkEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    QPalette link = palette();
    link.setColor(QPalette::Text, link.color(QPalette::Link));
    setPalette(link);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
}

bool LinkEdit::openLink()
{
    return openWebAddress(this, text());
}

void LinkEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // After the click that gave the focus has placed the cursor. Not when a menu of its own
    // (Copy, Select all) gives the focus back: the user's selection stays.
    if (event->reason() != Qt::PopupFocusReason)
        QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void LinkEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        openLink();
        event->accept();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

void LinkEdit::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & Qt::ControlModifier)) {
        openLink();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace kestrova::ui
