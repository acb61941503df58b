#pragma once

// Every section, key and default of "Kestrova.ini", in one place.

#include "settings/IniFile.h"

#include <QDate>
#include <QString>

namespace kestrova::settings {

/// The running version, as the version server and the settings know it: the project's version
/// in CMakeLists.txt, which the build passes as KESTROVA_VERSION.
inline const QString kRunningVersion = QStringLiteral(KESTROVA_VERSION);

template <typename T> struct Key
{
    QString section;
    QString name;
    T defaultValue;
};

namespace keys {

inline const QString kWindowPos = QStringLiteral("WindowPos");
inline const QString kFilter = QStringLiteral("Filter");
inline const QString kNewVersion = QStringLiteral("NewVersion");
inline const QString kAutoUpdate = QStringLiteral("AutoUpdate");
inline const QString kExchange = QStringLiteral("Exchange");
inline const QString kNetwork = QStringLiteral("Network");
inline const QString kFormMain = QStringLiteral("FormMain");
inline const QString kRunReport = QStringLiteral("RunReport");
inline const QString kNotify = QStringLiteral("Notify");

inline const Key<bool> kWindowMaximized{kWindowPos, QStringLiteral("WindowMaximized"), false};
/// Left and Top default to where the window is when the settings are read.
inline const Key<int> kWindowLeft{kWindowPos, QStringLiteral("Left"), 0};
inline const Key<int> kWindowTop{kWindowPos, QStringLiteral("Top"), 0};
inline const Key<int> kWindowWidth{kWindowPos, QStringLiteral("Width"), 1060};
inline const Key<int> kWindowHeight{kWindowPos, QStringLiteral("Height"), 680};
inline const Key<int> kDetailsPanelWidth{kWindowPos, QStringLiteral("PanelProjectInfo"), 355};

inline const Key<int> kBudgetBegin{kFilter, QStringLiteral("BudgetBegin"), 0};
inline const Key<int> kBudgetEnd{kFilter, QStringLiteral("BudgetEnd"), 0};
inline const Key<QString> kCurrency{kFilter, QStringLiteral("Cy"), QStringLiteral("USD")};
inline const Key<QString> kKeywords{kFilter, QStringLiteral("Keywords"), QString()};
inline const Key<bool> kAcceptWithoutBudget{kFilter, QStringLiteral("ZeroCost"), true};
/// Words separated by ";": an item holding one of them is never stored.
inline const Key<QString> kExcludeKeywords{kFilter, QStringLiteral("ExcludeKeywords"), QString()};

inline const Key<QString> kNoticeVersion{kNewVersion, QStringLiteral("Version"), kRunningVersion};
/// Several lines, stored on one line with each break written as the two characters "\r".
inline const Key<QString> kNoticeText{kNewVersion, QStringLiteral("Text"), QString()};
inline const Key<QString> kNoticePath{kNewVersion, QStringLiteral("Path"), QString()};
inline const Key<QDate> kLastVersionCheck{kNewVersion, QStringLiteral("LastUpdate"), QDate(2012, 10, 1)};

inline const Key<int> kPeriod{kAutoUpdate, QStringLiteral("Period"), 5};
inline const Key<bool> kActive{kAutoUpdate, QStringLiteral("Active"), true};

/// The exchange's host (may carry a port) and its display name.
inline const Key<QString> kExchangeHost{kExchange, QStringLiteral("Host"),
                                        QStringLiteral("freelance.example")};
inline const Key<QString> kExchangeName{kExchange, QStringLiteral("Name"), QStringLiteral("биржи")};
/// The version server's host (may carry a port).
inline const Key<QString> kVersionHost{kNetwork, QStringLiteral("VersionHost"),
                                       QStringLiteral("kestrova.example")};
/// Extra trusted certificates (PEM), added to the system's.
inline const Key<QString> kCaFile{kNetwork, QStringLiteral("CaFile"), QString()};
/// Seconds without progress before a request fails; a request never lasts longer than four times that.
/// 0 or less means not set; more than an hour is cut to an hour, so four times it in milliseconds
/// stays well within an int.
inline const Key<int> kTimeout{kNetwork, QStringLiteral("Timeout"), 30};
inline constexpr int kTimeoutMaxSeconds = 3600;

/// How each list of the main window is sorted: the column (0 the date, 1 the title, 2 the
/// budget) and whether it is sorted descending. Newest first until the user sorts otherwise.
inline constexpr int kDefaultSortColumn = 0;
inline constexpr bool kDefaultSortDescending = true;
inline const Key<int> kRecentSortColumn{kFormMain, QStringLiteral("RecentSortColumn"), kDefaultSortColumn};
inline const Key<bool> kRecentSortDescending{kFormMain, QStringLiteral("RecentSortDescending"),
                                             kDefaultSortDescending};
inline const Key<int> kArchiveSortColumn{kFormMain, QStringLiteral("ArchiveSortColumn"), kDefaultSortColumn};
inline const Key<bool> kArchiveSortDescending{kFormMain, QStringLiteral("ArchiveSortDescending"),
                                              kDefaultSortDescending};
inline const Key<int> kFavouriteSortColumn{kFormMain, QStringLiteral("FavouriteSortColumn"),
                                           kDefaultSortColumn};
inline const Key<bool> kFavouriteSortDescending{kFormMain, QStringLiteral("FavouriteSortDescending"),
                                                kDefaultSortDescending};
/// The place the user left: the page in view (0 "Недавние", 1 "Архив", 2 "Избранное") and each
/// page's current project by its key (0: none kept, the first row).
inline const Key<int> kCurrentPage{kFormMain, QStringLiteral("CurrentPage"), 0};
inline const Key<QString> kRecentCurrentProject{kFormMain, QStringLiteral("RecentCurrentProject"), QString()};
inline const Key<QString> kArchiveCurrentProject{kFormMain, QStringLiteral("ArchiveCurrentProject"),
                                                 QString()};
inline const Key<QString> kFavouriteCurrentProject{kFormMain, QStringLiteral("FavouriteCurrentProject"),
                                                   QString()};

/// When the window's last run ended (ISO 8601, UTC); empty: never. A start-up after more than a
/// period since runs at once.
inline const Key<QString> kLastRun{kAutoUpdate, QStringLiteral("LastRun"), QString()};

/// The last run's report of what went wrong, as the status bar showed it (text, then its tooltip
/// on one line, see toOneLine), kept until the next run ends.
inline const Key<QString> kReportText{kRunReport, QStringLiteral("Text"), QString()};
inline const Key<QString> kReportDetails{kRunReport, QStringLiteral("Details"), QString()};
/// The failures the user was told of and when: "cat,subcat,kind,status,time" entries separated
/// by ";". A failure is told again when it changes, or a day later while it lasts.
inline const Key<QString> kToldFailures{kRunReport, QStringLiteral("Told"), QString()};

/// The shell command run once for each new project a run stores (empty: none), with the project
/// in KESTROVA_* environment variables.
inline const Key<QString> kProjectCommand{kNotify, QStringLiteral("Command"), QString()};

/// The columns a list can be sorted by: a stored column outside 0 .. kSortColumns - 1 counts
/// as not set.
inline constexpr int kSortColumns = 3;

} // namespace keys

/// Reads from an IniFile (one load per key) or from one IniFile::Snapshot.
template <typename Ini> QString read(const Ini& ini, const Key<QString>& key)
{
    return ini.readString(key.section, key.name, key.defaultValue);
}
template <typename Ini> int read(const Ini& ini, const Key<int>& key)
{
    return ini.readInteger(key.section, key.name, key.defaultValue);
}
template <typename Ini> bool read(const Ini& ini, const Key<bool>& key)
{
    return ini.readBool(key.section, key.name, key.defaultValue);
}
template <typename Ini> QDate read(const Ini& ini, const Key<QDate>& key)
{
    return ini.readDate(key.section, key.name, key.defaultValue);
}

inline void write(IniFile& ini, const Key<QString>& key, const QString& value)
{
    ini.writeString(key.section, key.name, value);
}
inline void write(IniFile& ini, const Key<int>& key, int value)
{
    ini.writeInteger(key.section, key.name, value);
}
inline void write(IniFile& ini, const Key<bool>& key, bool value)
{
    ini.writeBool(key.section, key.name, value);
}
inline void write(IniFile& ini, const Key<QDate>& key, QDate value)
{
    ini.writeDate(key.section, key.name, value);
}

inline void write(IniFile::Changes& changes, const Key<QString>& key, const QString& value)
{
    changes.setString(key.section, key.name, value);
}
inline void write(IniFile::Changes& changes, const Key<int>& key, int value)
{
    changes.setInteger(key.section, key.name, value);
}
inline void write(IniFile::Changes& changes, const Key<bool>& key, bool value)
{
    changes.setBool(key.section, key.name, value);
}
inline void write(IniFile::Changes& changes, const Key<QDate>& key, QDate value)
{
    changes.setDate(key.section, key.name, value);
}

} // namespace kestrova::settings
