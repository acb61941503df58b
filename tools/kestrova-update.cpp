// kestrova-update [--dir FOLDER]: one update run without a window, the program's own run, on
// FOLDER/db.mdb and FOLDER/Kestrova.ini (default: as settings/DataFolders decides).

#include "base/ProgramFolder.h"
#include "harvest/ProjectCommand.h"
#include "harvest/SharedState.h"
#include "harvest/UpdateRunner.h"
#include "settings/DataFolders.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsError.h"
#include "store/Connection.h"
#include "store/ProjectRecord.h"
#include "store/Schema.h"
#include "store/StoreError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

using namespace kestrova;

/// What scripts learn from the exit status. A stop by a signal exits with 128 + its number
/// (130 for SIGINT, 143 for SIGTERM), as a shell reports a process the signal ended.
enum ExitCode
{
    kDone = 0,        ///< every subscription's feed was read
    kNoDatabase = 1,  ///< the database can't be opened
    kUsage = 2,       ///< bad arguments
    kEndedEarly = 3,  ///< a database error ended the run, or the settings couldn't be written
    kFeedsFailed = 4, ///< the run went through, but some feeds could not be had
    kSignalBase = 128
};

std::atomic<harvest::UpdateRunner*> g_runner = nullptr;
std::atomic_int g_stopSignal = 0;

/// Ctrl+C asks the run to stop at its next feed or item; a second one ends the process.
extern "C" void requestStop(int signal)
{
    g_stopSignal = signal;
    if (harvest::UpdateRunner* runner = g_runner.load())
        runner->requestStop();
}

QString feedName(const harvest::FeedReport& report)
{
    return QStringLiteral("%1 (%2/%3)").arg(report.name).arg(report.cat).arg(report.subcat);
}

/// The end of a wait the exchange asked for, in local time.
QString waitEnd(const harvest::FeedReport& report)
{
    return report.waitUntil.toLocalTime().toString(u"dd.MM.yyyy HH:mm"_s);
}

QString feedLine(const harvest::FeedReport& report)
{
    QString line = QStringLiteral("[%1/%2] %3: ").arg(report.index).arg(report.total).arg(feedName(report));
    if (report.deferred)
        return line + u"не запрашивалась: сервер просил подождать до "_s + waitEnd(report);
    if (report.notModified)
        return line + u"без изменений с прошлого чтения"_s;
    if (!report.fetched && report.waitUntil.isValid())
        return line + u"лента не получена: "_s + report.error + u"; сервер просил подождать до "_s +
               waitEnd(report);
    if (!report.fetched)
        return line + u"лента не получена: "_s + report.error;
    line += u"элементов %1, принято %2, новых %3, обновлено %4, без изменений %5"_s.arg(report.items)
                .arg(report.accepted)
                .arg(report.inserted)
                .arg(report.updated)
                .arg(report.unchanged);
    if (report.skipped > 0)
        line += u", пропущено нечитаемых %1"_s.arg(report.skipped);
    if (!report.error.isEmpty())
        line += u"; ошибка базы данных: "_s + report.error;
    return line;
}

/// What the arguments ask for: the folder (the program's own by default) and how long to wait
/// while another process holds the database.
struct Arguments
{
    QString folder; ///< the folder given with --dir, absolute; empty without one
    std::chrono::milliseconds lockWait = store::kLockWait;
    std::chrono::milliseconds commandTimeLimit = harvest::ProjectCommand::kTimeLimit;
};

/// A number of seconds given with `option`, as milliseconds; nullopt when it is no such number.
std::optional<std::chrono::milliseconds> readSeconds(const QCommandLineParser& parser,
                                                     const QCommandLineOption& option)
{
    bool read = false;
    const double seconds = parser.value(option).toDouble(&read);
    if (!read || seconds < 0)
        return std::nullopt;
    return std::chrono::milliseconds(qRound64(seconds * 1000));
}

/// The current directory as the system names it; throws SettingsError when Qt can't name it.
QString currentFolder()
{
    QByteArray folder(PATH_MAX, '\0');
    if (::getcwd(folder.data(), folder.size()) == nullptr)
        throw settings::SettingsError(u"Не удалось определить текущую папку"_s);
    return settings::DataFolders::folderName(folder.left(folder.indexOf('\0')));
}

/// The folder given with --dir, absolute, read from the bytes the system passed (`argv`): Qt's
/// own reading of the arguments turns a name that isn't UTF-8 into another one. Throws
/// SettingsError for a folder that can't be named.
QString chosenFolder(const QString& parsed, int argc, char** argv)
{
    QString folder = parsed;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        const QString decoded = QFile::decodeName(argument);
        if (decoded == parsed) {
            folder = settings::DataFolders::folderName(argument);
            break;
        }
        if (decoded.startsWith(u'-') && decoded.endsWith(u'=' + parsed)) { // --dir=FOLDER
            folder = settings::DataFolders::folderName(argument.mid(argument.indexOf('=') + 1));
            break;
        }
    }
    return QDir::isAbsolutePath(folder) ? QDir::cleanPath(folder)
                                        : QDir(currentFolder()).absoluteFilePath(folder);
}

/// The arguments; nullopt when they are bad, which has been told on `err`. Throws SettingsError
/// for a folder that can't be named.
std::optional<Arguments> readArguments(const QCoreApplication& app, int argc, char** argv, QTextStream& err)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Одно обновление проектов Kestrova без окна."_s);
    parser.addHelpOption();
    const QCommandLineOption dirOption(
        QStringLiteral("dir"),
        u"Папка с db.mdb и Kestrova.ini (по умолчанию папка программы, если в ней есть db.mdb, "
        "иначе ~/.local/share/kestrova и ~/.config/kestrova)."_s,
        QStringLiteral("FOLDER"));
    parser.addOption(dirOption);
    // How long the start waits while another process holds the database (tests give a short one).
    QCommandLineOption lockWaitOption(QStringLiteral("lock-wait"), QString(), QStringLiteral("SECONDS"));
    lockWaitOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(lockWaitOption);
    // How long the command for a new project may run (tests give a short one).
    QCommandLineOption commandLimitOption(QStringLiteral("command-time-limit"), QString(),
                                          QStringLiteral("SECONDS"));
    commandLimitOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(commandLimitOption);
    if (!parser.parse(app.arguments()) || !parser.positionalArguments().isEmpty()) {
        err << "kestrova-update: "
            << (parser.errorText().isEmpty() ? u"лишние аргументы"_s : parser.errorText()) << '\n'
            << u"Запуск: kestrova-update [--dir ПАПКА]"_s << '\n';
        return std::nullopt;
    }
    Arguments arguments;
    for (const auto& [option, value] : {std::pair{&lockWaitOption, &arguments.lockWait},
                                        std::pair{&commandLimitOption, &arguments.commandTimeLimit}}) {
        if (!parser.isSet(*option))
            continue;
        const std::optional<std::chrono::milliseconds> seconds = readSeconds(parser, *option);
        if (!seconds) {
            err << u"kestrova-update: неверное время ожидания: %1"_s.arg(parser.value(*option)) << '\n';
            return std::nullopt;
        }
        *value = *seconds;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(kDone);
    if (parser.isSet(dirOption))
        arguments.folder = chosenFolder(parser.value(dirOption), argc, argv);
    return arguments;
}

/// Whether the database opens, brought up to date; when it doesn't, that has been told on `err`.
bool databaseOpens(const QString& databasePath, std::chrono::milliseconds lockWait, QTextStream& err)
{
    // A database that can't be opened is told plainly before any request is sent.
    if (!QFileInfo::exists(databasePath)) {
        err << u"kestrova-update: нет файла базы данных %1"_s.arg(databasePath) << '\n';
        return false;
    }
    try {
        // Both waits are bounded: a compaction holding the lock file, another process's upgrade of
        // the same older file.
        store::Connection probe;
        probe.openFile(databasePath, lockWait);
        // A file that an older version left gets what this one's runs write, as at the program's
        // start.
        // An older file's upgrade takes seconds on a large archive: each step and its progress is
        // told as it goes, so that the wait doesn't look like a hang.
        int lastPercent = -10;
        store::UpgradeHooks hooks;
        hooks.step = [&err, &lastPercent](store::UpgradeStep step) {
            lastPercent = -10;
            if (step == store::UpgradeStep::Waiting)
                err << u"kestrova-update: база данных занята другим процессом, ожидание…"_s << Qt::endl;
            else
                err << u"kestrova-update: обновление базы данных: %1…"_s.arg(store::upgradeStepText(step))
                    << Qt::endl;
        };
        hooks.rows = [&err, &lastPercent](qint64 done, qint64 total) {
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            if (percent / 10 == lastPercent / 10 && percent != 100)
                return; // a line per tenth
            lastPercent = percent;
            err << u"kestrova-update:   %1 из %2 (%3 %)"_s.arg(done).arg(total).arg(percent) << Qt::endl;
        };
        store::upgradeSchema(probe.database(), hooks);
    } catch (const store::StoreError& error) {
        err << u"kestrova-update: не удалось открыть базу данных %1: %2"_s.arg(databasePath, error.message())
            << '\n';
        return false;
    }
    return true;
}

void printSummary(const harvest::RunSummary& summary, QTextStream& out)
{
    out << u"Лент прочитано: %1, не получено: %2. Элементов: %3, принято: %4, новых: %5, "
           "обновлено: %6, без изменений: %7."_s.arg(summary.feedsRead)
               .arg(summary.feedsFailed)
               .arg(summary.items)
               .arg(summary.accepted)
               .arg(summary.inserted)
               .arg(summary.updated)
               .arg(summary.unchanged)
        << Qt::endl;
    if (summary.skipped > 0)
        out << u"Пропущено нечитаемых элементов: %1."_s.arg(summary.skipped) << Qt::endl;
    for (const harvest::FeedReport& failed : summary.failedFeeds)
        out << u"Не получена лента %1: %2"_s.arg(feedName(failed), failed.error) << Qt::endl;
    // A wait the exchange asked for is no failure: the exit status stays as it is.
    for (const harvest::FeedReport& waiting : summary.deferredFeeds)
        out << u"Лента %1 не запрашивалась: сервер просил подождать до %2"_s.arg(feedName(waiting),
                                                                                 waitEnd(waiting))
            << Qt::endl;
    if (summary.stopped)
        out << u"Обновление остановлено."_s << Qt::endl;
}

/// The end of the run: its summary told, the day of the last version check written as the
/// program writes it when it ends; the exit status.
int finishRun(const harvest::RunSummary& summary, const harvest::SharedState& state, settings::IniFile& ini,
              QTextStream& out, QTextStream& err)
{
    printSummary(summary, out);
    int exitCode = kDone;
    if (!summary.failedFeeds.isEmpty())
        exitCode = kFeedsFailed;
    if (!summary.error.isEmpty()) {
        err << u"kestrova-update: обновление прервано: %1"_s.arg(summary.error) << Qt::endl;
        exitCode = kEndedEarly;
    }
    try {
        settings::write(ini, settings::keys::kLastVersionCheck, state.versionNotice().lastCheck);
    } catch (const settings::SettingsError& error) {
        err << "kestrova-update: " << error.message() << Qt::endl;
        exitCode = kEndedEarly;
    }
    if (const int signal = g_stopSignal.load())
        exitCode = kSignalBase + signal;
    return exitCode;
}

/// Runs the user's command once for each project the run stored new and waits for them all
/// (each within its time limit); each failure is told on `err`. They change no exit status: the
/// projects are stored whatever the command does.
void runProjectCommands(const QString& command, const QList<qint64>& projects, const QString& databasePath,
                        const Arguments& arguments, QTextStream& err)
{
    if (command.trimmed().isEmpty() || projects.isEmpty())
        return;
    QList<store::ProjectRecord> records;
    try {
        store::Connection connection;
        connection.openFile(databasePath, arguments.lockWait);
        records = store::readProjectRecords(connection.database(), projects);
    } catch (const store::StoreError& error) {
        err << u"kestrova-update: команда для новых проектов не запущена: %1"_s.arg(error.message())
            << Qt::endl;
        return;
    }
    harvest::ProjectCommand commands(arguments.commandTimeLimit);
    QObject::connect(
        &commands, &harvest::ProjectCommand::finished, &commands,
        [&err](const harvest::CommandOutcome& outcome) {
            if (outcome.succeeded())
                return;
            QString line = u"kestrova-update: команда для проекта «%1»: %2"_s.arg(outcome.title.simplified(),
                                                                                  outcome.text());
            if (outcome.end != harvest::CommandOutcome::End::NotStarted && !outcome.detail.isEmpty())
                line += u": "_s + outcome.detail.split(u'\n').constLast().simplified();
            err << line << Qt::endl;
        });
    for (const store::ProjectRecord& record : records)
        commands.run(command, record);
    commands.waitUntilIdle();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    // The folder given, the program's own when it holds a database, else the user's folders,
    // which the first start fills from the shipped database. A folder that can't be named ends
    // the run: no other folder stands in for it.
    std::optional<Arguments> arguments;
    std::optional<settings::DataFolders> located;
    try {
        arguments = readArguments(app, argc, argv, err);
        if (!arguments)
            return kUsage;
        located = settings::DataFolders::locate(
            arguments->folder.isEmpty() ? settings::DataFolders::programFolder() : QString(),
            arguments->folder);
        located->prepare();
    } catch (const settings::SettingsError& error) {
        err << "kestrova-update: " << error.message() << '\n';
        return kNoDatabase;
    }
    const settings::DataFolders& folders = *located;
    const QString databasePath = folders.databasePath();
    const QString iniFileName = folders.settingsPath();
    if (!databaseOpens(databasePath, arguments->lockWait, err))
        return kNoDatabase;

    harvest::SharedState state;
    settings::IniFile ini(iniFileName);
    state.setSavedFilter(settings::loadSavedFilter(ini));
    state.setVersionNotice(settings::loadVersionNotice(ini));

    harvest::UpdateRunner runner(&state);
    QObject::connect(&runner, &harvest::UpdateRunner::feedFinished, &app,
                     [&](const harvest::FeedReport& report) { out << feedLine(report) << Qt::endl; });
    QObject::connect(&runner, &harvest::UpdateRunner::versionNoticeStored, &app,
                     [&](const settings::VersionNotice& notice) {
                         out << u"Доступна новая версия: %1 %2"_s.arg(notice.number, notice.path) << Qt::endl;
                     });
    QObject::connect(&runner, &harvest::UpdateRunner::runFinished, &app,
                     [&](const harvest::RunSummary& summary) {
                         const int code = finishRun(summary, state, ini, out, err);
                         runProjectCommands(settings::read(ini, settings::keys::kProjectCommand),
                                            summary.newProjectIds, databasePath, *arguments, err);
                         QCoreApplication::exit(code);
                     });

    g_runner = &runner;
    struct sigaction action = {};
    action.sa_handler = requestStop;
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    runner.start({databasePath, iniFileName});
    const int code = app.exec();
    g_runner = nullptr;
    return code;
}
