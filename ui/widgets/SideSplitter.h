#pragma once

#include <QSplitter>

namespace kestrova::ui {

/// A horizontal splitter of a main pane and a side pane (the details panel) in which the side
/// pane keeps its share of the width: a narrower window narrows both, a wider one widens both.
/// The share is what the user last set by dragging, or what setSideWidth gave at the width the
/// splitter had then.
class SideSplitter : public QSplitter
{
    Q_OBJECT

public:
    explicit SideSplitter(QWidget* parent = nullptr);

    /// The side pane `width` pixels wide at the splitter's present width (once it has one), and
    /// its share from then on.
    void setSideWidth(int width);
    int sideWidth() const;
    /// The side pane's share of the room beside the handle, 0 to 1.
    double sideShare() const { return m_share; }
    /// True once the user has dragged the handle.
    bool draggedByUser() const { return m_dragged; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int room() const;
    void applyShare();

    double m_share = -1; ///< none yet: the width asked for waits for a width to take a share of
    int m_pendingWidth = -1;
    bool m_dragged = false;
};

} // namespace kestrova::ui
