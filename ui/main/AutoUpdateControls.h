#pragma once

#include <QString>

namespace kestrova::ui {

/// The main window's auto-update controls as the settings dialog and the ribbon toggle use
/// them: the toggle btnAutoUpdate, the timer TimerAutoUpdate and the status panel.
/// Implemented by TfMain; all calls on the window thread.
class AutoUpdateControls
{
public:
    virtual ~AutoUpdateControls() = default;
    virtual bool autoUpdateToggleDown() const = 0;
    virtual void setAutoUpdateToggleDown(bool down) = 0;
    virtual void setAutoUpdateTimerEnabled(bool enabled) = 0;
    virtual void setStatusText(const QString& text) = 0;
};

} // namespace kestrova::ui
