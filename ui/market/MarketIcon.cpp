/*
 * Draws the market icon as one QIcon that holds a pixmap at each of five sizes. Each is laid out
 * on a 16-unit grid, so every size keeps the same shape.
 */
#include "ui/market/MarketIcon.h"

#include "ui/widgets/Skin.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace kestrova::ui {

QIcon marketIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // One unit is a sixteenth of the side. At 24 pixels a unit is 1.5, so the base line lies
        // at y 21 and is 1.5 pixels thick.
        const double unit = size / 16.0;
        // Three bars, the last one highest, on a base line.
        const double heights[] = {5, 8, 12};
        // Bars start at 2, 6.5 and 11 units, each 3 wide, with tops at 14 minus their height, so
        // all stand on the base line at 14.
        for (int bar = 0; bar < 3; ++bar)
            painter.fillRect(
                QRectF(unit * (2 + bar * 4.5), unit * (14 - heights[bar]), unit * 3, unit * heights[bar]),
                bar == 2 ? skin::kAccent : QApplication::palette().color(QPalette::ButtonText));
        painter.fillRect(QRectF(unit, unit * 14, unit * 14, unit),
                         QApplication::palette().color(QPalette::ButtonText));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace kestrova::ui
