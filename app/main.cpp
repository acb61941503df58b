// The program block: creates the windows in their order, runs the message loop, and releases
// the windows in the reverse order, each save before the next.

#include "app/InstanceGuard.h"
#include "app/TerminationSignals.h"
#include "ui/main/Skin.h"
#include "ui/main/uMain.h"

#include <QApplication>
#include <QDir>

#include <memory>

using namespace kestrova;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kestrova"));
    // Closing a dialog while the main window sits in the tray must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::applyDarkSkin(app);

    app::InstanceGuard guard;

    ui::StartupOptions options;
    options.programDir = QCoreApplication::applicationDirPath();
    options.currentDir = QDir::currentPath();
    options.instanceGuard = [&guard] {
        return guard.acquire();
    };

    // 1. fMain: its creation runs the start-up sequence.
    auto fMain = std::make_unique<ui::TfMain>(options);
    QObject::connect(&guard, &app::InstanceGuard::activationRequested, fMain.get(),
                     &ui::TfMain::miTrayOpenClick);
    // The session ending (or `kill`) ends the program as "Выход" does, nothing unsaved.
    app::TerminationSignals termination;
    QObject::connect(&termination, &app::TerminationSignals::received, fMain.get(),
                     &ui::TfMain::btnExitClick);
    // Logging out may end the process without a signal: what the end would write is written now.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, fMain.get(), &ui::TfMain::saveSettings);

    // 2. fSettings (TfSettings): created here once it exists; it reads "AutoUpdate", sets the
    //    toggle and the timer through fMain (ui::AutoUpdateControls), becomes the period source
    //    (setPeriodSource) and the toggle's OK action (setAutoUpdateOkAction).
    // 3. fAbout (TfAbout): created here.
    // 4. fNewVersion (TfNewVersion): created here, with fMain's version notice; it takes the
    //    texts of later notices from fMain->updateThread()'s versionNoticeStored.
    //    Then fMain->setDialogs(fSettings, fAbout, fNewVersion) and fMain->setFilterBar(...).

    // The message loop, unless start-up asked to end: then it ends at its first turn.
    int code = 0;
    if (!fMain->endRequested()) {
        fMain->show();
        code = QApplication::exec();
    }

    // Release in reverse order of creation: fNewVersion, fAbout, fSettings (its release writes
    // "AutoUpdate"), then fMain (its release writes the rest and waits for a run in progress).
    fMain.reset();
    return code;
}
