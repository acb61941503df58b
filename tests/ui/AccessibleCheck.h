#pragma once

// What a screen reader learns of a window: through QAccessible (as AT-SPI asks it), every
// control the keyboard reaches has a name and a role.

#include <QAccessible>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

namespace kestrova::test {

/// The role a control of this kind is to report; NoRole for a widget that is no control.
inline QAccessible::Role expectedRole(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
        return QAccessible::EditableText;
    if (qobject_cast<const QComboBox*>(widget))
        return QAccessible::ComboBox;
    if (qobject_cast<const QTabBar*>(widget))
        return QAccessible::PageTabList;
    if (qobject_cast<const QSlider*>(widget))
        return QAccessible::Slider;
    if (qobject_cast<const QAbstractItemView*>(widget))
        return QAccessible::Table; // lists of rows with columns, or a list
    if (qobject_cast<const QAbstractButton*>(widget))
        return QAccessible::Button; // check boxes report CheckBox: see below
    return QAccessible::NoRole;
}

/// The controls of `root` that the keyboard reaches, each without an accessible name or with
/// another role than its kind has.
inline QStringList unnamedControls(QWidget* root)
{
    QStringList problems;
    const auto widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        // A combo box's line edit is read through the combo box; a viewport through its view.
        if (qobject_cast<QComboBox*>(widget->parentWidget()) ||
            qobject_cast<QAbstractItemView*>(widget->parentWidget()))
            continue;
        const QAccessible::Role kind = expectedRole(widget);
        if (kind == QAccessible::NoRole)
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        const QString what = QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                                             QString::fromLatin1(widget->metaObject()->className()));
        if (!accessible) {
            problems << what + QStringLiteral(": not accessible");
            continue;
        }
        QString name = accessible->text(QAccessible::Name).trimmed();
        if (name.isEmpty())
            problems << what + QStringLiteral(": no name");
        const QAccessible::Role role = accessible->role();
        const bool matches = role == kind || (kind == QAccessible::Button &&
                                              (role == QAccessible::CheckBox || role == QAccessible::RadioButton ||
                                               role == QAccessible::ButtonMenu || role == QAccessible::ButtonDropDown)) ||
                             (kind == QAccessible::Table && (role == QAccessible::List || role == QAccessible::Tree));
        if (!matches)
            problems << what + QStringLiteral(": role %1").arg(int(role));
    }
    return problems;
}

} // namespace kestrova::test
