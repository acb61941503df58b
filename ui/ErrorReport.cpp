/*
 * Shows a caught error in a critical message box titled with the application's display name, and
 * turns the exception in flight into its text.
 */
#include "ui/ErrorReport.h"

#include "base/Error.h"

#include <QApplication>
#include <QMessageBox>

namespace kestrova::ui {

void showError(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
}

QString currentErrorText()
{
    try {
        // Rethrows the active exception to sort it by type; with none active, std::terminate is
        // called.
        throw;
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

} // namespace kestrova::ui
