#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace kestrova::settings {

/// Where a Kestrova program keeps its database "db.mdb" (with its companions beside it: the lock
/// file "db.mdb.lock" and SQLite's "-wal" and "-shm" files) and its settings file "Kestrova.ini":
/// - a folder given with --dir holds both, as it is;
/// - else the program's own folder holds both when a db.mdb lies there: a build's bin/ folder,
///   or a copy kept in one folder of its own;
/// - else (the installed program: /usr/bin holds no database) the user's folders of the XDG base
///   directories: the database in $XDG_DATA_HOME/kestrova (~/.local/share/kestrova), the
///   settings in $XDG_CONFIG_HOME/kestrova (~/.config/kestrova). prepare() makes them at the
///   first start and puts a copy of the shipped database, installed in
///   <program folder>/../share/kestrova/shipped/, there.
/// Deciding touches nothing; only prepare() writes.
class DataFolders
{
public:
    enum class Kind
    {
        Chosen,  ///< the folder given with --dir
        Program, ///< the program's own folder, which holds db.mdb
        User     ///< the user's data and configuration folders
    };

    /// The shipped database, relative to the program's folder.
    static const QString kShippedDatabase;

    /// The folder of the running program's executable, from the bytes the system gives for it
    /// (/proc/self/exe). Throws SettingsError when it can't be had or named (see folderName), so
    /// that no caller takes an empty name for the current directory.
    static QString programFolder();
    /// The name of the folder whose path the system gives as `path`. File names are UTF-8 to
    /// Qt: other bytes would decode to another name, one of a folder that doesn't exist or,
    /// worse, another one. Throws SettingsError, saying so, for such a path and an empty one.
    static QString folderName(const QByteArray& path);

    /// The folders of the program whose executable lies in `programFolder` (absolute). `chosenFolder` is
    /// the folder given with --dir (empty: none). XDG_DATA_HOME, XDG_CONFIG_HOME and HOME are
    /// read from `environment`; an XDG variable that is unset, empty or not an absolute path
    /// counts as unset, as the XDG base directory rules say.
    static DataFolders
    locate(const QString& programFolder, const QString& chosenFolder = {},
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    Kind kind() const { return m_kind; }
    /// The folder of db.mdb; the process may make it its current directory.
    QString databaseFolder() const { return m_databaseFolder; }
    QString settingsFolder() const { return m_settingsFolder; }
    /// Absolute paths of db.mdb and Kestrova.ini.
    QString databasePath() const;
    QString settingsPath() const;
    /// The database copied at the first start (Kind::User); empty for the other kinds.
    QString shippedDatabasePath() const { return m_shippedDatabasePath; }

    /// For the user's folders: makes the missing folders (only the user may enter the ones it
    /// makes) and, when there is no db.mdb yet, copies the shipped database there. A "-wal" or
    /// "-shm" file left beside a removed db.mdb belongs to that file and goes first. The copy is
    /// written under another name and then given the database's name only if that name is
    /// still free, so an existing database is never replaced, and a crash never leaves half a
    /// file under it. Returns true when it copied. Does nothing for the other kinds.
    /// Throws SettingsError with a readable message when a folder can't be made, the shipped
    /// database is missing or the copy fails.
    bool prepare() const;

private:
    Kind m_kind = Kind::Program;
    QString m_databaseFolder;
    QString m_settingsFolder;
    QString m_shippedDatabasePath;
};

} // namespace kestrova::settings
