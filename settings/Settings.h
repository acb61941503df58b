#pragma once

// The program's settings as plain values, and their load and save; the windows only place them.

#include "settings/IniFile.h"
#include "settings/SettingsKeys.h"

#include <QDate>
#include <QPoint>
#include <QString>

namespace kestrova::settings {

/// The filter that update runs apply (the filter bar saves it). An upper bound of 0 or less
/// means none; with keywords set, the keywords alone decide; an item holding one of the
/// exclude words is never taken.
struct SavedFilter
{
    qint32 budgetBegin = keys::kBudgetBegin.defaultValue;
    qint32 budgetEnd = keys::kBudgetEnd.defaultValue;
    QString currency = keys::kCurrency.defaultValue;
    QString keywords = keys::kKeywords.defaultValue;
    bool acceptWithoutBudget = keys::kAcceptWithoutBudget.defaultValue; ///< items without a budget are taken
    QString excludeKeywords = keys::kExcludeKeywords.defaultValue;      ///< words separated by ";"

    friend bool operator==(const SavedFilter&, const SavedFilter&) = default;
};

/// The last notice of a newer release, and the day the version server was last asked.
/// `text` holds its line breaks as carriage return and line feed.
struct VersionNotice
{
    QString number = keys::kNoticeVersion.defaultValue;
    QString text;
    QString path;
    QDate lastCheck = keys::kLastVersionCheck.defaultValue;

    friend bool operator==(const VersionNotice&, const VersionNotice&) = default;
};

/// The main window's place. When `maximized` was read as true, the bounds were not read and
/// hold the defaults.
struct WindowPlacement
{
    bool maximized = keys::kWindowMaximized.defaultValue;
    int left = 0;
    int top = 0;
    int width = keys::kWindowWidth.defaultValue;
    int height = keys::kWindowHeight.defaultValue;
    int panelWidth = keys::kDetailsPanelWidth.defaultValue;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

/// How one list of the main window is sorted. `column`: 0 the date, 1 the title, 2 the budget.
struct ListOrder
{
    int column = keys::kDefaultSortColumn;
    bool descending = keys::kDefaultSortDescending;

    friend bool operator==(const ListOrder&, const ListOrder&) = default;
};

struct ListOrders
{
    ListOrder recent;
    ListOrder archive;
    ListOrder favourite;

    friend bool operator==(const ListOrders&, const ListOrders&) = default;
};

/// Where the user left the lists: the page in view and each page's current project by its key
/// (0: none kept, the first row).
struct ListPlace
{
    int page = 0;
    qint64 recentProject = 0;
    qint64 archiveProject = 0;
    qint64 favouriteProject = 0;

    friend bool operator==(const ListPlace&, const ListPlace&) = default;
};

struct AutoUpdateSettings
{
    int period = keys::kPeriod.defaultValue; ///< minutes, as stored (the dialog's slider clamps it to 5..60)
    bool active = keys::kActive.defaultValue;
};

/// Where the update run and the version check go.
struct NetworkSettings
{
    QString exchangeHost = keys::kExchangeHost.defaultValue;
    QString versionHost = keys::kVersionHost.defaultValue;
    QString caFile = keys::kCaFile.defaultValue;
    int timeoutSeconds = keys::kTimeout.defaultValue;
};

/// Multi-line texts are stored on one line: a line feed (with the carriage return before it)
/// becomes the two characters "\r" ...
QString toOneLine(const QString& text);
/// ... and every "\r" becomes a carriage return and a line feed again.
QString fromOneLine(const QString& text);

// Each load reads the file once.
VersionNotice loadVersionNotice(const IniFile& ini);
/// Left and top default to `currentPosition`.
WindowPlacement loadWindowPlacement(const IniFile& ini, QPoint currentPosition);
SavedFilter loadSavedFilter(const IniFile& ini);
/// A list whose stored column is not one of its columns is sorted as by default.
ListOrders loadListOrders(const IniFile& ini);
ListPlace loadListPlace(const IniFile& ini);
AutoUpdateSettings loadAutoUpdate(const IniFile& ini);
/// A timeout of 0 or less gives the default, one above keys::kTimeoutMaxSeconds gives that.
NetworkSettings loadNetwork(const IniFile& ini);
QString loadExchangeName(const IniFile& ini);

// Each save replaces the file once with all its keys; a failed save throws "Unable to write to
// <path>" and writes none of them.

/// The main window's save at exit, in this order (so a new file lists them so): the filter, the
/// last version check, the placement, the lists' orders.
void saveMainWindow(IniFile& ini, const SavedFilter& filter, QDate lastVersionCheck,
                    const WindowPlacement& placement, const ListOrders& orders);
/// The page in view, then each page's current project.
void saveListPlace(IniFile& ini, const ListPlace& place);
/// "Period" then "Active".
void saveAutoUpdate(IniFile& ini, const AutoUpdateSettings& autoUpdate);
/// A notice the version server sent: "Version", "Text" (one-line form of notice.text),
/// "Path", and "LastUpdate" := `previousCheck`.
void saveVersionNotice(IniFile& ini, const VersionNotice& notice, QDate previousCheck);

} // namespace kestrova::settings
