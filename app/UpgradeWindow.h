#pragma once

#include "store/Schema.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace kestrova::app {

/// The small window that the start shows while an older database file is brought up to date
/// on a worker thread: the step under way, and how far it is (rows done of the step's total, or
/// a busy bar where the step tells no rows). It can't be closed: the upgrade ends on its own.
/// Window thread only; the worker's hooks reach it queued.
class UpgradeWindow : public QWidget
{
    Q_OBJECT

public:
    static const QString kCaption;

    explicit UpgradeWindow(QWidget* parent = nullptr);

    /// What it shows: the step's text and the figure beside it ("45 %", or empty).
    QString stepText() const;
    QString figureText() const;

public slots:
    void showStep(kestrova::store::UpgradeStep step);
    void showRows(qint64 done, qint64 total);

signals:
    /// What it shows changed.
    void changed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_step;
    QLabel* m_figure;
    QProgressBar* m_bar;
};

} // namespace kestrova::app
