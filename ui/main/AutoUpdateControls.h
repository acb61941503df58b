#pragma once

namespace kestrova::ui {

/// The main window's auto-update controls as the settings dialog and the ribbon toggle use
/// them: the toggle, the countdown timer and the status bar's auto-update state. Implemented by
/// MainWindow; all calls on the window thread.
class AutoUpdateControls
{
public:
    virtual ~AutoUpdateControls() = default;
    virtual bool autoUpdateToggleDown() const = 0;
    virtual void setAutoUpdateToggleDown(bool down) = 0;
    virtual void setAutoUpdateTimerEnabled(bool enabled) = 0;
    /// The status bar says that auto-update is off.
    virtual void showAutoUpdateOff() = 0;
};

} // namespace kestrova::ui
