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
class NewVersionDialog : public HeaderDialog
{
    Q_OBJECT

public:
    /// Fills the texts from `notice`.
    explicit NewVersionDialog(const settings::VersionNotice& notice, QWidget* parent = nullptr);

    /// Sets the header to "            Kestrova v." + the version, the memo to the notes and the
    /// link field to the download address.
    void showNotice(const settings::VersionNotice& notice);

    QPlainTextEdit* notesMemo() const { return m_notes; }
    QLineEdit* downloadLinkEdit() const { return m_downloadLink; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Opens the download address with the desktop's web browser; only web addresses are opened.
    void openDownload();

    QPlainTextEdit* m_notes = nullptr;
    QLineEdit* m_downloadLink = nullptr;
};

} // namespace kestrova::ui
