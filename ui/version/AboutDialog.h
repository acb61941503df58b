#pragma once

#include "ui/version/HeaderDialog.h"

#include <QUrl>

class QLabel;
class QLineEdit;

namespace kestrova::ui {

/// The About dialog "О программе": the program's name and version, the maker's web site and
/// e-mail address as links, and two account numbers for support of the project, selectable so
/// they can be copied. Reads and stores nothing. The maker's values live in MakerContacts.h.
class AboutDialog : public HeaderDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    /// The addresses that the two links open.
    static QUrl siteUrl();
    static QUrl mailUrl();

    QLabel* siteLink() const { return m_siteLink; }
    QLabel* mailLink() const { return m_mailLink; }
    QLineEdit* yandexMoneyAccount() const { return m_yandexMoneyAccount; }
    QLineEdit* webMoneyAccount() const { return m_webMoneyAccount; }

private slots:
    /// Opens the web site, the address the label shows, with the desktop's browser.
    void openSite();
    /// Starts a message to the maker with the subject "Kestrova" in the desktop's mail program.
    void writeMail();

private:
    QLabel* m_siteLink = nullptr;
    QLabel* m_mailLink = nullptr;
    QLineEdit* m_yandexMoneyAccount = nullptr;
    QLineEdit* m_webMoneyAccount = nullptr;
};

} // namespace kestrova::ui
