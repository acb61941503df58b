#pragma once

#include <QHeaderView>

namespace kestrova::ui {

/// The narrow column left of a grid's rows: a small arrow marks the current row.
class RowIndicatorHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit RowIndicatorHeader(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

} // namespace kestrova::ui
