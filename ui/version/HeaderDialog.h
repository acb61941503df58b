#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kestrova::ui {

/// The frame that the About and the new-version dialogs share: a fixed 394 × 272 dialog with a
/// grey header across the top (cxLabel1), the program's picture over its left end (cxImage1), a
/// panel in the window colour below it (Panel1) for the dialog's own controls, and "Закрыть"
/// (btnOk), which closes the dialog.
class HeaderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HeaderDialog(const QString& caption, QWidget* parent = nullptr);

    /// "            Kestrova v." + `version`: the header's text.
    static QString headerText(const QString& version);

    QLabel* cxLabel1 = nullptr;
    QLabel* cxImage1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* btnOk = nullptr;

    /// "Закрыть": closes the dialog.
    void btnOkClick();

protected:
    /// A label on the panel at `left`, `top`, sized to its text; bold when asked.
    QLabel* panelLabel(const QString& text, int left, int top, bool bold);
};

} // namespace kestrova::ui
