#pragma once

#include "ui/version/HeaderDialog.h"

#include <QUrl>

class QLabel;
class QLineEdit;

namespace kestrova::ui {

/// The About dialog "О программе": the program's name and version, the maker's web site and
/// e-mail address as links, and two account numbers for support of the project, selectable so
/// they can be copied. Reads and stores nothing. The maker's values live in MakerContacts.h.
class TfAbout : public HeaderDialog
{
    Q_OBJECT

public:
    explicit TfAbout(QWidget* parent = nullptr);

    /// Opens the web site, the address the label shows, with the desktop's browser.
    void cxLabel4Click();
    /// Starts a message to the maker with the subject "Kestrova" in the desktop's mail program.
    void cxLabel3Click();

    /// The addresses that the two links open.
    static QUrl siteUrl();
    static QUrl mailUrl();

    QLabel* cxLabel2 = nullptr;
    QLabel* cxLabel4 = nullptr;
    QLabel* cxLabel3 = nullptr;
    QLabel* cxLabel5 = nullptr;
    QLabel* cxLabel6 = nullptr;
    QLineEdit* cxTextEdit1 = nullptr;
    QLabel* cxLabel7 = nullptr;
    QLineEdit* cxTextEdit2 = nullptr;
};

} // namespace kestrova::ui
