#include "ui/widgets/SkinStyle.h"

#include "ui/widgets/Skin.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace kestrova::ui {

namespace {

bool hasFocus(const QStyleOption* option)
{
    return option && option->state.testFlag(QStyle::State_HasFocus);
}

/// The field inside a spin box or an editable combo box.
bool partOfAnotherControl(const QWidget* widget)
{
    const QWidget* parent = widget ? widget->parentWidget() : nullptr;
    return qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent);
}

} // namespace

SkinStyle::SkinStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    switch (element) {
    case PE_FrameFocusRect:
        // Instead of Fusion's faint outline; a list's cell has the list's ring instead.
        if (hasFocus(option) && !qobject_cast<const QAbstractItemView*>(widget))
            drawFocusRing(*painter, option->rect);
        return;
    case PE_PanelLineEdit:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // A spin box's or a combo box's own field: its control wears the ring.
        if (hasFocus(option) && !partOfAnotherControl(widget))
            drawFocusRing(*painter, option->rect);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void SkinStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    switch (element) {
    case CE_ShapedFrame:
        // A list's or a text field's frame: the viewport covers the rest of the ring.
        if (hasFocus(option) && qobject_cast<const QAbstractScrollArea*>(widget))
            drawFocusRing(*painter, option->rect);
        return;
    case CE_PushButton:
        // Fusion marks a focused button only by a shade of its outline.
        if (hasFocus(option))
            drawFocusRing(*painter, subElementRect(SE_PushButtonFocusRect, option, widget));
        return;
    case CE_TabBarTab:
        // The current tab of a focused tab bar: the one that the arrow keys move from.
        if (widget && widget->hasFocus() && option->state.testFlag(State_Selected))
            drawFocusRing(*painter, option->rect);
        return;
    default:
        return;
    }
}

void SkinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                   QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if ((control == CC_ComboBox || control == CC_SpinBox || control == CC_Slider) && hasFocus(option))
        drawFocusRing(*painter, option->rect);
}

} // namespace kestrova::ui
