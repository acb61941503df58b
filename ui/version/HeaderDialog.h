#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kestrova::ui {

/// The frame that the About and the new-version dialogs share: a fixed 394 × 272 dialog with a
/// grey header across the top, the program's picture over its left end, a panel in the window
/// colour below it for the dialog's own controls, and "Закрыть", which closes the dialog.
class HeaderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HeaderDialog(const QString& caption, QWidget* parent = nullptr);

    /// "            Kestrova v." + `version`: the header's text.
    static QString headerText(const QString& version);

    QLabel* headerLabel() const { return m_header; }
    QWidget* panel() const { return m_panel; }
    QPushButton* closeButton() const { return m_closeButton; }

protected:
    /// A label on the panel at the design's `left`, `top` (grown with the font), sized to its
    /// text; bold when asked.
    QLabel* panelLabel(const QString& text, int left, int top, bool bold);

    QLabel* m_header = nullptr;
    QLabel* m_picture = nullptr;
    QWidget* m_panel = nullptr;
    QPushButton* m_closeButton = nullptr;
};

} // namespace kestrova::ui
