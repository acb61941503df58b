/*
 * Keeps the second pane's width as a fraction of the splitter's room, its width minus the handle.
 * A drag records the fraction, setSideWidth turns a pixel width into one once the splitter is
 * visible and sized, and every resize applies it again.
 */
#include "ui/widgets/SideSplitter.h"

#include <algorithm>
#include <cmath>

namespace kestrova::ui {

SideSplitter::SideSplitter(QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
{
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, [this] {
        m_dragged = true;
        if (room() > 0)
            m_share = double(sizes().value(1)) / room();
    });
}

int SideSplitter::room() const
{
    return width() - handleWidth();
}

void SideSplitter::setSideWidth(int width)
{
    m_pendingWidth = width;
    m_share = -1;
    applyShare();
}

int SideSplitter::sideWidth() const
{
    // Without a share yet, this reports the width asked for, so it can be read back before the
    // splitter has a size.
    if (m_share < 0 || room() <= 0)
        return m_pendingWidth >= 0 ? m_pendingWidth : sizes().value(1);
    return sizes().value(1);
}

void SideSplitter::applyShare()
{
    if (count() < 2 || room() <= 0 || !isVisible())
        return;
    if (m_share < 0) {
        if (m_pendingWidth < 0)
            return;
        // For example, 300 asked for in a room of 1200 gives a share of 0.25; the side pane is
        // then 200 when the room shrinks to 800.
        m_share = std::clamp(double(m_pendingWidth) / room(), 0.0, 1.0);
    }
    const int side = int(std::lround(m_share * room()));
    // The main pane keeps at least 1 pixel, even with a share of 1.
    setSizes({std::max(1, room() - side), side});
}

void SideSplitter::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // A maximised window keeps the width it was given (it was saved so) until the user drags.
    if (!m_dragged && m_pendingWidth >= 0 && window()->isMaximized())
        m_share = -1;
    applyShare();
}

} // namespace kestrova::ui
