#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace kestrova::ui {

class RibbonButton;

/// One captioned group of the ribbon: its commands in a row, the caption underneath. A ribbon
/// without room collapses it to one large button named by its caption, which drops its commands
/// down in a panel below it (the very same controls, so their state and connections stay).
class RibbonGroup : public QFrame
{
    Q_OBJECT

public:
    explicit RibbonGroup(const QString& caption, QWidget* parent = nullptr);

    QString caption() const;

    /// A large button (RibbonButton): a 32-pixel image over its caption, whose hint is the
    /// caption too. The first one's image is the collapsed group's image.
    QToolButton* addLargeButton(const QString& name, const QString& caption, const QIcon& icon);
    /// A small button (16-pixel image, caption beside it); small buttons stack three to a column.
    QToolButton* addSmallButton(const QString& name, const QString& caption, const QIcon& icon);
    void addWidget(QWidget* widget);
    /// Takes `widget` out of the group (it is not deleted).
    void removeWidget(QWidget* widget);

    /// Shows the commands, or only the button that drops them down.
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }
    /// The width the group takes expanded and collapsed, whichever it is now.
    int expandedWidth() const;
    int collapsedWidth() const;
    /// The button that stands for the collapsed group, and the panel it drops down.
    QToolButton* collapsedButton() const;
    QWidget* dropDown() const { return m_dropDown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDropDown();
    int frameExtra() const;

    QWidget* m_body;
    QHBoxLayout* m_content;
    QVBoxLayout* m_column = nullptr; ///< the small buttons' column being filled
    QLabel* m_captionLabel;
    RibbonButton* m_collapsedButton;
    QWidget* m_dropDown;
    bool m_collapsed = false;
};

} // namespace kestrova::ui
