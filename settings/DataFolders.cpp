/*
 * Decides where the database and the settings file live and, for a per-user layout, puts them
 * there. locate picks one of three layouts. A folder chosen by the caller holds both files;
 * failing that, a program folder that already holds the database holds both; otherwise XDG data
 * and config folders are used, with the shipped database, found relative to the program folder, as
 * the source. prepare acts only for that last layout: it makes the folders for the owner alone and
 * copies the shipped database in through a temporary file renamed at the end.
 */
#include "settings/DataFolders.h"

#include "base/ProgramFolder.h"
#include "settings/SettingsError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <climits>
#include <unistd.h>

namespace kestrova::settings {

using namespace Qt::StringLiterals;

// Relative to the program folder: for a program in /opt/k/bin, locate resolves it to
// /opt/k/share/kestrova/shipped/db.mdb.
const QString DataFolders::kShippedDatabase = u"../share/kestrova/shipped/db.mdb"_s;

namespace {

const QString kAppFolder = u"kestrova"_s;
/// SQLite's companions of a database that belong to its content.
const QStringList kContentCompanions = {u"-wal"_s, u"-shm"_s, u"-journal"_s};
// 1 MiB per read while copying the database.
constexpr qint64 kCopyChunk = 1 << 20;

/// An XDG base directory: the variable when it holds an absolute path, else HOME + `fallback`.
QString baseDirectory(const QProcessEnvironment& environment, const QString& variable,
                      const QString& fallback)
{
    const QString value = environment.value(variable);
    // A relative value is ignored, as the XDG base directory rules require: XDG_DATA_HOME=data
    // gives HOME + "/.local/share".
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    QString home = environment.value(u"HOME"_s);
    // An unset or empty HOME falls back to the home path Qt finds.
    if (home.isEmpty())
        home = QDir::homePath();
    return QDir::cleanPath(home + u'/' + fallback);
}

/// Makes `path` and its missing parents, each one for the user alone.
void makeFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    QString partial;
    // Checks each ancestor in turn: /home/u/.config/kestrova tries /home, /home/u,
    // /home/u/.config, then the folder itself.
    for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
        partial += u'/' + part;
        if (QFileInfo(partial).isDir())
            continue;
        // The owner-only mode applies only to folders made here; a failed mkdir is no error when
        // the folder exists after all, for example made meanwhile by another process.
        if (!QDir().mkdir(partial,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) &&
            !QFileInfo(partial).isDir())
            throw SettingsError(u"Не удалось создать папку %1"_s.arg(partial));
    }
}

void copyContent(QFile& from, QFileDevice& to)
{
    while (!from.atEnd()) {
        const QByteArray chunk = from.read(kCopyChunk);
        // An empty chunk before atEnd means a read error, and a short write means a write error;
        // the message takes the error text of the side that failed.
        if (chunk.isEmpty() || to.write(chunk) != chunk.size())
            throw SettingsError(u"Не удалось скопировать базу данных %1 в %2: %3"_s.arg(
                from.fileName(), to.fileName(), chunk.isEmpty() ? from.errorString() : to.errorString()));
    }
}

} // namespace

QString DataFolders::programFolder()
{
    // readlink doesn't end the name with a zero byte; a result as long as the buffer may be cut
    // off, so only a shorter one is used.
    QByteArray executable(PATH_MAX, '\0');
    const ssize_t size = ::readlink("/proc/self/exe", executable.data(), executable.size());
    if (size > 0 && size < executable.size()) {
        executable.truncate(size);
        const qsizetype slash = executable.lastIndexOf('/');
        // A slash at index 0 means the program sits in the root folder, which becomes "/".
        return folderName(slash > 0 ? executable.left(slash) : QByteArray("/"));
    }
    // Without /proc Qt finds the program by its name; it gives no name it can't decode.
    const QString folder = QCoreApplication::applicationDirPath();
    if (folder.isEmpty())
        throw SettingsError(u"Не удалось определить папку программы"_s);
    return folder;
}

QString DataFolders::folderName(const QByteArray& path)
{
    const QString name = QFile::decodeName(path);
    if (path.isEmpty())
        throw SettingsError(u"Не задана папка"_s);
    // A name whose bytes don't decode cleanly encodes back to other bytes, and such a folder is
    // refused.
    if (QFile::encodeName(name) != path)
        throw SettingsError(u"Имя папки %1 не в кодировке UTF-8, Kestrova не может с ней работать: "
                            "переименуйте папку"_s.arg(name));
    return name;
}

DataFolders DataFolders::locate(const QString& programFolder, const QString& chosenFolder,
                                const QProcessEnvironment& environment)
{
    DataFolders folders;
    if (!chosenFolder.isEmpty()) {
        folders.m_kind = Kind::Chosen;
        // A relative chosen folder is taken from the current directory.
        folders.m_databaseFolder = QDir(chosenFolder).absolutePath();
        folders.m_settingsFolder = folders.m_databaseFolder;
        return folders;
    }
    const QDir program(programFolder);
    if (QFileInfo(program.filePath(kDatabaseFileName)).isFile()) {
        folders.m_kind = Kind::Program;
        folders.m_databaseFolder = program.absolutePath();
        folders.m_settingsFolder = folders.m_databaseFolder;
        return folders;
    }
    folders.m_kind = Kind::User;
    folders.m_databaseFolder =
        baseDirectory(environment, u"XDG_DATA_HOME"_s, u".local/share"_s) + u'/' + kAppFolder;
    folders.m_settingsFolder =
        baseDirectory(environment, u"XDG_CONFIG_HOME"_s, u".config"_s) + u'/' + kAppFolder;
    folders.m_shippedDatabasePath = QDir::cleanPath(program.absoluteFilePath(kShippedDatabase));
    return folders;
}

QString DataFolders::databasePath() const
{
    return QDir(m_databaseFolder).filePath(kDatabaseFileName);
}

QString DataFolders::settingsPath() const
{
    return QDir(m_settingsFolder).filePath(kIniFileName);
}

bool DataFolders::prepare() const
{
    // True only when the shipped database was copied; every other layout leaves its files as they
    // are.
    if (m_kind != Kind::User)
        return false;
    makeFolder(m_settingsFolder);
    makeFolder(m_databaseFolder);
    const QString database = databasePath();
    // An existing database is never replaced.
    if (QFileInfo::exists(database))
        return false;

    QFile shipped(m_shippedDatabasePath);
    if (!shipped.open(QIODevice::ReadOnly))
        throw SettingsError(
            u"Нет исходной базы данных %1: %2"_s.arg(m_shippedDatabasePath, shipped.errorString()));
    // SQLite would replay a journal left by a removed file into the new one.
    for (const QString& suffix : kContentCompanions)
        QFile::remove(database + suffix);

    // Made next to the database, so the final rename stays within one folder; QTemporaryFile fills
    // in the X's.
    QTemporaryFile copy(database + u".XXXXXX"_s);
    if (!copy.open())
        throw SettingsError(u"Не удалось скопировать базу данных %1 в %2: %3"_s.arg(
            m_shippedDatabasePath, database, copy.errorString()));
    copyContent(shipped, copy);
    // The content is on disk before the file takes the database's name.
    if (!copy.flush() || ::fsync(copy.handle()) != 0)
        throw SettingsError(u"Не удалось скопировать базу данных %1 в %2: %3"_s.arg(
            m_shippedDatabasePath, database, copy.errorString()));
    // The name is taken only while it is free: a database another process made meanwhile stays.
    if (!copy.rename(database)) {
        if (QFileInfo::exists(database))
            return false;
        throw SettingsError(u"Не удалось скопировать базу данных %1 в %2: %3"_s.arg(
            m_shippedDatabasePath, database, copy.errorString()));
    }
    // The file now is the database, so it must not be removed when `copy` goes out of scope.
    copy.setAutoRemove(false);
    return true;
}

} // namespace kestrova::settings
