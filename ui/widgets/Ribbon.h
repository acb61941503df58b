#pragma once

#include <QWidget>

class QHBoxLayout;

namespace kestrova::ui {

class RibbonGroup;

/// The ribbon: one page of captioned groups from the left, without tab headers or an
/// application button, and room at the right end (the new-version notice).
class Ribbon : public QWidget
{
    Q_OBJECT

public:
    explicit Ribbon(QWidget* parent = nullptr);

    RibbonGroup* addGroup(const QString& caption);
    /// Puts `widget` at the right end.
    void addTrailingWidget(QWidget* widget);

private:
    QHBoxLayout* m_layout;
    int m_groups = 0;
};

} // namespace kestrova::ui
