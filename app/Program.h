#pragma once

#include "ui/main/StartupOptions.h"

#include <memory>

namespace kestrova::ui {
class TfAbout;
class TfMain;
class TfNewVersion;
class TfSettings;
} // namespace kestrova::ui

namespace kestrova::app {

/// The program's four windows, created in their order and wired to each other: fMain (its
/// creation runs the start-up sequence), fSettings (which sets the auto-update toggle and timer
/// and becomes the countdown's period and the toggle's OK action), fAbout, fNewVersion (which
/// takes the notices of the daily check). Destroying it releases them in the reverse order, so
/// the settings dialog writes "AutoUpdate" before the main window writes the rest and waits for
/// a run in progress. Window thread only.
class Program
{
public:
    explicit Program(ui::StartupOptions options);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    ui::TfMain& fMain() const { return *m_main; }
    ui::TfSettings& fSettings() const { return *m_settings; }
    ui::TfAbout& fAbout() const { return *m_about; }
    ui::TfNewVersion& fNewVersion() const { return *m_newVersion; }

private:
    std::unique_ptr<ui::TfMain> m_main;
    std::unique_ptr<ui::TfSettings> m_settings;
    std::unique_ptr<ui::TfAbout> m_about;
    std::unique_ptr<ui::TfNewVersion> m_newVersion;
};

} // namespace kestrova::app
