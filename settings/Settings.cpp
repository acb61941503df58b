/*
 * Turns the settings file's keys into plain structs and back. Each load takes one snapshot through
 * IniFile::read and pulls every key from it with the read overloads, which fall back to the key's
 * default. Each save gathers its keys in one IniFile::Changes and hands it to IniFile::write once,
 * so the file is replaced with all of them together. The order in which a save writes its keys is
 * the order in which a new file lists them. Multi-line notice text passes through toOneLine on its
 * way to its key and through fromOneLine on its way back.
 */
#include "settings/Settings.h"

#include <algorithm>

namespace kestrova::settings {

namespace {
// Both kinds of line break in a stored text are written as this two-character escape.
const QString kEscapedBreak = QStringLiteral("\\r");
const QString kBreak = QStringLiteral("\r\n");
} // namespace

QString toOneLine(const QString& text)
{
    QString line = text;
    // CR LF is replaced first, so it becomes one escape rather than a CR followed by an escape; a
    // lone CR is left as it is. For example, "a", CR LF, "b", LF, "c" becomes a\rb\rc.
    line.replace(kBreak, kEscapedBreak).replace(u'\n', kEscapedBreak);
    return line;
}

QString fromOneLine(const QString& text)
{
    QString lines = text;
    // Each escape comes back as CR LF, so a text that had only LF breaks returns with CR LF
    // breaks.
    return lines.replace(kEscapedBreak, kBreak);
}

VersionNotice loadVersionNotice(const IniFile& ini)
{
    const IniFile::Snapshot values = ini.read();
    VersionNotice notice;
    notice.number = read(values, keys::kNoticeVersion);
    notice.text = fromOneLine(read(values, keys::kNoticeText));
    notice.path = read(values, keys::kNoticePath);
    notice.lastCheck = read(values, keys::kLastVersionCheck);
    return notice;
}

WindowPlacement loadWindowPlacement(const IniFile& ini, QPoint currentPosition)
{
    const IniFile::Snapshot values = ini.read();
    WindowPlacement placement;
    placement.left = currentPosition.x();
    placement.top = currentPosition.y();
    // When maximized, left and top keep currentPosition, and width and height keep their key
    // defaults.
    placement.maximized = read(values, keys::kWindowMaximized);
    if (!placement.maximized) {
        // The current position, not the key's default of 0, is the fallback, so a missing key
        // leaves the window where it is.
        placement.left =
            values.readInteger(keys::kWindowLeft.section, keys::kWindowLeft.name, currentPosition.x());
        placement.top =
            values.readInteger(keys::kWindowTop.section, keys::kWindowTop.name, currentPosition.y());
        placement.width = read(values, keys::kWindowWidth);
        placement.height = read(values, keys::kWindowHeight);
    }
    placement.panelWidth = read(values, keys::kDetailsPanelWidth);
    return placement;
}

SavedFilter loadSavedFilter(const IniFile& ini)
{
    const IniFile::Snapshot values = ini.read();
    SavedFilter filter;
    filter.budgetBegin = read(values, keys::kBudgetBegin);
    filter.budgetEnd = read(values, keys::kBudgetEnd);
    filter.currency = read(values, keys::kCurrency);
    filter.keywords = read(values, keys::kKeywords);
    filter.acceptWithoutBudget = read(values, keys::kAcceptWithoutBudget);
    filter.excludeKeywords = read(values, keys::kExcludeKeywords);
    return filter;
}

ListOrders loadListOrders(const IniFile& ini)
{
    const IniFile::Snapshot values = ini.read();
    const auto order = [&values](const Key<int>& column, const Key<bool>& descending) {
        const ListOrder stored{read(values, column), read(values, descending)};
        // An out-of-range column discards the stored direction too. For example, a stored column
        // of 3 with descending false gives column 0, descending true.
        if (stored.column < 0 || stored.column >= keys::kSortColumns)
            return ListOrder{column.defaultValue, descending.defaultValue};
        return stored;
    };
    return {order(keys::kRecentSortColumn, keys::kRecentSortDescending),
            order(keys::kArchiveSortColumn, keys::kArchiveSortDescending),
            order(keys::kFavouriteSortColumn, keys::kFavouriteSortDescending)};
}

ListPlace loadListPlace(const IniFile& ini)
{
    const IniFile::Snapshot values = ini.read();
    // The project keys are stored as strings; toLongLong gives 0 for an empty or non-numeric
    // value, which is the "none kept" case.
    return {read(values, keys::kCurrentPage), read(values, keys::kRecentCurrentProject).toLongLong(),
            read(values, keys::kArchiveCurrentProject).toLongLong(),
            read(values, keys::kFavouriteCurrentProject).toLongLong()};
}

AutoUpdateSettings loadAutoUpdate(const IniFile& ini)
{
    const IniFile::Snapshot values = ini.read();
    return {read(values, keys::kPeriod), read(values, keys::kActive)};
}

NetworkSettings loadNetwork(const IniFile& ini)
{
    const IniFile::Snapshot values = ini.read();
    NetworkSettings network;
    network.exchangeHost = read(values, keys::kExchangeHost);
    network.versionHost = read(values, keys::kVersionHost);
    network.caFile = read(values, keys::kCaFile);
    network.timeoutSeconds = read(values, keys::kTimeout);
    // For example, a stored -5 gives the default 30, and a stored 7200 is then cut to 3600.
    if (network.timeoutSeconds <= 0)
        network.timeoutSeconds = keys::kTimeout.defaultValue;
    network.timeoutSeconds = std::min(network.timeoutSeconds, keys::kTimeoutMaxSeconds);
    return network;
}

QString loadExchangeName(const IniFile& ini)
{
    return read(ini.read(), keys::kExchangeName);
}

void saveMainWindow(IniFile& ini, const SavedFilter& filter, QDate lastVersionCheck,
                    const WindowPlacement& placement, const ListOrders& orders)
{
    // The keys are written in the order that a new file lists them: filter, last check, placement,
    // then orders.
    IniFile::Changes changes;
    write(changes, keys::kBudgetBegin, filter.budgetBegin);
    write(changes, keys::kBudgetEnd, filter.budgetEnd);
    write(changes, keys::kCurrency, filter.currency);
    write(changes, keys::kKeywords, filter.keywords);
    write(changes, keys::kAcceptWithoutBudget, filter.acceptWithoutBudget);
    write(changes, keys::kExcludeKeywords, filter.excludeKeywords);
    write(changes, keys::kLastVersionCheck, lastVersionCheck);
    write(changes, keys::kWindowLeft, placement.left);
    write(changes, keys::kWindowTop, placement.top);
    write(changes, keys::kWindowWidth, placement.width);
    write(changes, keys::kWindowHeight, placement.height);
    write(changes, keys::kWindowMaximized, placement.maximized);
    write(changes, keys::kDetailsPanelWidth, placement.panelWidth);
    write(changes, keys::kRecentSortColumn, orders.recent.column);
    write(changes, keys::kRecentSortDescending, orders.recent.descending);
    write(changes, keys::kArchiveSortColumn, orders.archive.column);
    write(changes, keys::kArchiveSortDescending, orders.archive.descending);
    write(changes, keys::kFavouriteSortColumn, orders.favourite.column);
    write(changes, keys::kFavouriteSortDescending, orders.favourite.descending);
    ini.write(changes);
}

void saveListPlace(IniFile& ini, const ListPlace& place)
{
    IniFile::Changes changes;
    write(changes, keys::kCurrentPage, place.page);
    // Written as decimal text, so loadListPlace can read it back with toLongLong.
    write(changes, keys::kRecentCurrentProject, QString::number(place.recentProject));
    write(changes, keys::kArchiveCurrentProject, QString::number(place.archiveProject));
    write(changes, keys::kFavouriteCurrentProject, QString::number(place.favouriteProject));
    ini.write(changes);
}

void saveAutoUpdate(IniFile& ini, const AutoUpdateSettings& autoUpdate)
{
    IniFile::Changes changes;
    write(changes, keys::kPeriod, autoUpdate.period);
    write(changes, keys::kActive, autoUpdate.active);
    ini.write(changes);
}

void saveVersionNotice(IniFile& ini, const VersionNotice& notice, QDate previousCheck)
{
    IniFile::Changes changes;
    write(changes, keys::kNoticeVersion, notice.number);
    write(changes, keys::kNoticeText, toOneLine(notice.text));
    write(changes, keys::kNoticePath, notice.path);
    // The day stored is previousCheck, not notice.lastCheck.
    write(changes, keys::kLastVersionCheck, previousCheck);
    ini.write(changes);
}

} // namespace kestrova::settings
