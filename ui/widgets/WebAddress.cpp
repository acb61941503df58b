/*
 * Checks and opens web addresses. webAddress accepts only http or https with a host.
 * openWebAddress opens such an address in the desktop's browser; when that fails, it shows a
 * warning that offers copyToClipboard.
 */
#include "ui/widgets/WebAddress.h"

#include "base/Logging.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kestrova::ui {

namespace {

using namespace Qt::StringLiterals;

const QString kCaption = u"Kestrova"_s;
const QString kOpenFailed = u"Не удалось открыть адрес в браузере:\n%1\n\n"
                            "Проверьте, что в системе выбран браузер по умолчанию, "
                            "или скопируйте адрес и откройте его сами."_s;
const QString kCopy = u"Копировать ссылку"_s;
const QString kClose = u"Закрыть"_s;

} // namespace

QUrl webAddress(const QString& text)
{
    // StrictMode rejects malformed text instead of repairing it. The scheme is lowercased, so
    // "HTTPS" is accepted too.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return url;
}

bool openWebAddress(QWidget* parent, const QString& text)
{
    const QUrl url = webAddress(text);
    if (!url.isValid()) {
        qCWarning(log) << "not opened, no web address:" << text;
        return false;
    }
    if (QDesktopServices::openUrl(url))
        return true;

    // The message shows the text as given.
    QMessageBox box(QMessageBox::Warning, kCaption, kOpenFailed.arg(text), QMessageBox::NoButton, parent);
    QPushButton* copy = box.addButton(kCopy, QMessageBox::ActionRole);
    // Close doubles as the escape button; after Esc, clickedButton is not `copy`, so nothing is
    // copied.
    box.setEscapeButton(box.addButton(kClose, QMessageBox::RejectRole));
    box.exec();
    if (box.clickedButton() == copy)
        copyToClipboard(text);
    return false;
}

void copyToClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace kestrova::ui
