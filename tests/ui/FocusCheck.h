#pragma once

// What a keyboard user sees of the focus: the control that has it paints otherwise than
// without it, wearing the skin's focus ring.

#include "ui/widgets/Skin.h"

#include <QImage>
#include <QString>
#include <QTest>
#include <QWidget>

namespace kestrova::test {

using namespace Qt::StringLiterals;

/// Grabs `control` with the focus on `elsewhere` (in the same active window), then with the
/// focus on it, as Tab moves it. Empty when the two differ and the focused one shows the ring's
/// colour in a line at least as long as its shorter side; else what is wrong.
inline QString focusRingProblem(QWidget* control, QWidget* elsewhere)
{
    elsewhere->setFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([&] { return !control->hasFocus(); }))
        return u"the focus stays on the control"_s;
    const QImage without = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([&] { return control->hasFocus(); }))
        return u"the control takes no focus"_s;
    const QImage with = control->grab().toImage();
    if (with == without)
        return u"the control paints alike with the focus and without"_s;
    int ring = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x)
            ring += QColor(with.pixel(x, y)) == ui::skin::kFocusRing;
    }
    if (ring < std::min(with.width(), with.height()))
        return u"%1 pixels of the ring in %2x%3"_s.arg(ring).arg(with.width()).arg(with.height());
    return {};
}

} // namespace kestrova::test
