#pragma once

#include <QFrame>

class QHBoxLayout;
class QToolButton;

namespace kestrova::ui {

/// One captioned group of the ribbon: its commands in a row, the caption underneath.
class RibbonGroup : public QFrame
{
    Q_OBJECT

public:
    explicit RibbonGroup(const QString& caption, QWidget* parent = nullptr);

    QString caption() const;

    /// A large button (RibbonButton): a 32-pixel image over its caption, whose hint is the
    /// caption too.
    QToolButton* addLargeButton(const QString& name, const QString& caption, const QIcon& icon);
    void addWidget(QWidget* widget);
    /// Takes `widget` out of the group (it is not deleted).
    void removeWidget(QWidget* widget);

private:
    QHBoxLayout* m_content;
    QWidget* m_captionLabel;
};

} // namespace kestrova::ui
