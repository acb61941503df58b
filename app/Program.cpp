#include "app/Program.h"

#include "app/Startup.h"
#include "harvest/UpdateRunner.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProjectBrowser.h"
#include "ui/main/ProjectDetailsPanel.h"
#include "ui/main/Workspace.h"
#include "ui/settings/NotifyPage.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/version/AboutDialog.h"
#include "ui/version/NewVersionDialog.h"

namespace kestrova::app {

Program::Program(const StartupOptions& options)
    : m_main(std::make_unique<ui::MainWindow>(Startup::run(options), options))
{
    ui::MainWindow* main = m_main.get();
    m_settings = std::make_unique<ui::SettingsDialog>(*main->autoUpdate(), main->iniFileName(),
                                                      main->connection().database(), main);
    ui::SettingsDialog* settings = m_settings.get();
    QObject::connect(main, &ui::MainWindow::subscriptionSettingsRequested, settings,
                     [settings] { settings->showPage(ui::SettingsDialog::Page::Subscriptions); });
    // "Проверить" runs the command for new projects on the project the window shows.
    settings->notifyPage()->setCurrentProject([main] { return main->browser()->details()->projectId(); });

    m_about = std::make_unique<ui::AboutDialog>(main);

    m_newVersion = std::make_unique<ui::NewVersionDialog>(main->sharedState().versionNotice(), main);
    QObject::connect(main->updateRunner(), &harvest::UpdateRunner::versionNoticeStored, m_newVersion.get(),
                     &ui::NewVersionDialog::showNotice);
    // The subscriptions' grid shows how each feed fared in the last run.
    QObject::connect(main->updateRunner(), &harvest::UpdateRunner::runFinished, settings,
                     &ui::SettingsDialog::refreshSubscriptions);

    main->setDialogs(settings, m_about.get(), m_newVersion.get());
}

Program::~Program()
{
    m_newVersion.reset();
    m_about.reset();
    m_settings.reset(); // writes "AutoUpdate" through OK
    m_main.reset();     // writes the rest, stops and waits for a run in progress
}

} // namespace kestrova::app
