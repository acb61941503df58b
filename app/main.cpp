// The program block: creates the windows in their order, runs the message loop, and releases
// the windows in the reverse order, each save before the next.

#include "app/InstanceGuard.h"
#include "app/Program.h"
#include "app/RuntimeFolder.h"
#include "app/Startup.h"
#include "app/StartupOptions.h"
#include "app/TerminationSignals.h"
#include "base/Logging.h"
#include "settings/DataFolders.h"
#include "settings/SettingsError.h"
#include "ui/Translations.h"
#include "ui/main/MainWindow.h"
#include "ui/settings/Autostart.h"
#include "ui/widgets/Skin.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

using namespace kestrova;

int main(int argc, char** argv)
{
    app::ensureRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kestrova"));
    // Closing a dialog while the main window sits in the tray must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // The session's autostart entry starts the program with --hidden; it may be typed too.
    QCommandLineParser arguments;
    arguments.setApplicationDescription(QStringLiteral("Kestrova: проекты биржи фриланса по вашим разделам"));
    arguments.addHelpOption();
    arguments.addVersionOption();
    const QCommandLineOption hidden(ui::Autostart::kHiddenOption.mid(2),
                                    QStringLiteral("Запуститься в трее, не показывая окна (где нет трея, "
                                                   "окно показывается)."));
    arguments.addOption(hidden);
    arguments.process(app);

    ui::applyDarkSkin(app);
    ui::installRussianQtTexts(app);

    // The folder decides where the data lives: one that can't be named ends the program, no
    // other (the current directory) stands in for it.
    app::StartupOptions options;
    try {
        options.programDir = settings::DataFolders::programFolder();
    } catch (const settings::SettingsError& error) {
        qCCritical(ui::log).noquote() << error.message();
        QMessageBox::critical(nullptr, app::Startup::kErrorCaption, error.message());
        return 1;
    }

    app::InstanceGuard guard;
    options.startHidden = arguments.isSet(hidden);
    options.instanceGuard = [&guard, startHidden = options.startHidden] {
        return guard.acquire(!startHidden);
    };

    // The start-up sequence, then the windows in their order.
    app::Program program(options);
    ui::MainWindow& mainWindow = program.mainWindow();
    QObject::connect(&guard, &app::InstanceGuard::activationRequested, &mainWindow,
                     &ui::MainWindow::bringToFront);
    // The session ending (or `kill`) ends the program as "Выход" does, nothing unsaved.
    app::TerminationSignals termination;
    QObject::connect(&termination, &app::TerminationSignals::received, &mainWindow,
                     &ui::MainWindow::exitProgram);
    // Logging out may end the process without a signal: what the end would write is written now.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainWindow, &ui::MainWindow::saveSettings);

    // The message loop, unless start-up asked to end: then it ends at its first turn.
    int code = 0;
    if (!mainWindow.endRequested()) {
        mainWindow.showAtStart();
        code = QApplication::exec();
    }

    // The windows are released in the reverse order when `program` goes.
    return code;
}
