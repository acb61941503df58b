#pragma once

#include <QLineEdit>

namespace kestrova::ui {

/// The project's address: read-only, shown as stored; its text is selected
/// when the field is entered; a double-click or Ctrl+Enter opens it with the desktop's handler
/// for web addresses. Only http and https addresses are opened (webAddress()); when the desktop
/// can't open one, a message says so and offers to copy it.
class LinkEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit LinkEdit(QWidget* parent = nullptr);

    /// Opens the address; false when it is no web address (nothing happens then) or the desktop
    /// could not open it (a message says so).
    bool openLink();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace kestrova::ui
