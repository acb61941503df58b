#include "ui/ErrorReport.h"

#include "settings/SettingsError.h"
#include "store/StoreError.h"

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
        throw;
    } catch (const store::StoreError& e) {
        return e.message();
    } catch (const settings::SettingsError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

} // namespace kestrova::ui
