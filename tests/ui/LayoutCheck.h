#pragma once

// What a reader sees of a window's captions: every one whole and clear of its neighbours.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace kestrova::test {

using namespace Qt::StringLiterals;

/// The desktop's font `scale` times its size while this lives, as a user with larger system
/// fonts has it; windows made meanwhile follow it.
class DesktopFontScale
{
public:
    explicit DesktopFontScale(double scale)
        : m_desktop(QApplication::font())
    {
        QFont larger = m_desktop;
        larger.setPointSizeF(m_desktop.pointSizeF() * scale);
        QApplication::setFont(larger);
    }
    ~DesktopFontScale() { QApplication::setFont(m_desktop); }
    DesktopFontScale(const DesktopFontScale&) = delete;
    DesktopFontScale& operator=(const DesktopFontScale&) = delete;

private:
    QFont m_desktop;
};

inline QString describe(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    return u"%1 \"%2\""_s.arg(widget->objectName().isEmpty()
                                  ? QString::fromLatin1(widget->metaObject()->className())
                                  : widget->objectName(),
                              text);
}

/// The width a captioned control needs to show its caption whole. A ribbon's tool buttons may
/// narrow and elide (their caption is their hint): not counted.
inline int neededWidth(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return button->fontMetrics().horizontalAdvance(button->text()) + icon + 8;
    }
    if (qobject_cast<const QLabel*>(widget) || qobject_cast<const QCheckBox*>(widget))
        return widget->sizeHint().width();
    return 0;
}

inline bool captioned(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty() && !label->wordWrap();
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return button && !button->text().isEmpty();
}

/// Every caption of `root` drawn whole: wide and tall enough, inside its parent, and clear of the
/// controls beside it; and every control shown has a size.
inline QStringList cutCaptions(QWidget* root)
{
    QStringList problems;
    const auto widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // Another page of a tab widget, or a part not shown: its own check.
        if (!widget->isVisible() || !widget->parentWidget())
            continue;
        if (widget->width() <= 0 || widget->height() <= 0)
            problems << describe(widget) + u" has no size"_s;
        if (!captioned(widget))
            continue;
        if (widget->width() < neededWidth(widget) || widget->height() < widget->fontMetrics().height())
            problems << u"%1 is cut: %2x%3, needs %4"_s.arg(describe(widget))
                            .arg(widget->width())
                            .arg(widget->height())
                            .arg(neededWidth(widget));
        if (!widget->parentWidget()->rect().contains(widget->geometry()))
            problems << describe(widget) + u" sticks out of its parent"_s;
        const auto siblings = widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* sibling : siblings) {
            const auto* picture = qobject_cast<QLabel*>(sibling);
            if (sibling == widget || !sibling->isVisible() || sibling->isWindow() ||
                (picture && !picture->pixmap().isNull()))
                continue;
            if (widget->geometry().intersects(sibling->geometry()))
                problems << describe(widget) + u" overlaps "_s + describe(sibling);
        }
    }
    return problems;
}

} // namespace kestrova::test
