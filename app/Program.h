#pragma once

#include "app/StartupOptions.h"

#include <memory>

namespace kestrova::ui {
class AboutDialog;
class MainWindow;
class NewVersionDialog;
class SettingsDialog;
} // namespace kestrova::ui

namespace kestrova::app {

/// The start-up sequence, then the program's four windows, created in their order and wired to
/// each other: the main window (on the workspace start-up opened), the settings dialog (which
/// switches the main window's auto-update as the settings say and sets its period), the About
/// dialog, the new-version dialog (which takes the notices of the daily check). Destroying it
/// releases them in the reverse order, so the settings dialog writes "AutoUpdate" before the main
/// window writes the rest and waits for a run in progress. Window thread only.
class Program
{
public:
    explicit Program(const StartupOptions& options);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    ui::MainWindow& mainWindow() const { return *m_main; }
    ui::SettingsDialog& settingsDialog() const { return *m_settings; }
    ui::AboutDialog& aboutDialog() const { return *m_about; }
    ui::NewVersionDialog& newVersionDialog() const { return *m_newVersion; }

private:
    std::unique_ptr<ui::MainWindow> m_main;
    std::unique_ptr<ui::SettingsDialog> m_settings;
    std::unique_ptr<ui::AboutDialog> m_about;
    std::unique_ptr<ui::NewVersionDialog> m_newVersion;
};

} // namespace kestrova::app
