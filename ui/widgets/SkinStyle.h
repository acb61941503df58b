#pragma once

#include <QProxyStyle>

namespace kestrova::ui {

/// The Fusion style with the keyboard's place plain to see: a control that has the focus wears
/// a ring of skin::kFocusRing (drawFocusRing), where Fusion's own outline, in a shade of the
/// selection colour, hardly shows on the dark skin. Check boxes get it where Fusion would draw
/// its focus frame, buttons inside their bevel, a tab bar around its current tab; fields, lists,
/// combo boxes, spin boxes and sliders around their whole frame. A list's current cell wears none: the ring
/// around the list says the same and the selected row stays readable.
class SkinStyle : public QProxyStyle
{
    Q_OBJECT

public:
    SkinStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

} // namespace kestrova::ui
