#include "app/Program.h"

#include "harvest/UpdateRunner.h"
#include "ui/main/MainWindow.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/version/AboutDialog.h"
#include "ui/version/NewVersionDialog.h"

#include <QCheckBox>

namespace kestrova::app {

Program::Program(ui::StartupOptions options)
    : m_main(std::make_unique<ui::MainWindow>(std::move(options)))
{
    ui::MainWindow* main = m_main.get();
    m_settings = std::make_unique<ui::SettingsDialog>(*main, main->sharedState(), main->iniFileName(),
                                                      main->connection().database(), main);
    ui::SettingsDialog* settings = m_settings.get();
    main->setPeriodSource([settings] { return settings->period(); });
    // The toggle has already changed: its state goes into the check box, so OK writes both keys
    // and finds no change of its own to apply.
    main->setAutoUpdateOkAction([main, settings] {
        settings->autoUpdateCheck()->setChecked(main->autoUpdateToggleDown());
        settings->applyAutoUpdate();
    });

    m_about = std::make_unique<ui::AboutDialog>(main);

    m_newVersion = std::make_unique<ui::NewVersionDialog>(main->sharedState().versionNotice(), main);
    QObject::connect(main->updateThread(), &harvest::UpdateRunner::versionNoticeStored, m_newVersion.get(),
                     &ui::NewVersionDialog::showNotice);
    // The subscriptions' grid shows how each feed fared in the last run.
    QObject::connect(main->updateThread(), &harvest::UpdateRunner::runFinished, settings,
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
