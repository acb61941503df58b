#pragma once

#include "settings/Settings.h"
#include "ui/version/HeaderDialog.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kestrova::ui {

/// The new-version dialog "Доступна новая версия программы": the notice's version in the header,
/// its release notes and its download address. Created once at start-up from the notice loaded
/// from the settings file, refilled by showNotice() whenever the daily check stores a notice, and
/// shown modally from the main window's notice button. Window thread only.
class TfNewVersion : public HeaderDialog
{
    Q_OBJECT

public:
    /// FormCreate: fills the texts from `notice`.
    explicit TfNewVersion(const settings::VersionNotice& notice, QWidget* parent = nullptr);

    /// Sets the header to "            Kestrova v." + the version, the memo to the notes and the
    /// link field to the download address.
    void showNotice(const settings::VersionNotice& notice);

    /// Opens the download address with the desktop's web browser; only web addresses are opened.
    void openDownload();

    QPlainTextEdit* Memo1 = nullptr;
    QLabel* cxLabel5 = nullptr;
    QLineEdit* cxHyperLinkEdit1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kestrova::ui
