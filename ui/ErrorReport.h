#pragma once

#include <QString>

#include <exception>
#include <utility>

class QWidget;

namespace kestrova::ui {

/// Shows an error that reached a window's handler the way the toolkit's standard error message
/// does: a message box with the error's own text; the program goes on.
void showError(QWidget* parent, const QString& text);

/// The text of the exception in flight (call inside a catch block).
QString currentErrorText();

/// Runs a handler's body; an exception that leaves it is shown by showError and goes no further.
/// Returns false when the body failed.
template <typename Body>
bool guarded(QWidget* parent, Body&& body)
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        showError(parent, currentErrorText());
        return false;
    }
}

} // namespace kestrova::ui
