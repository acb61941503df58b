#include "settings/Settings.h"

#include <algorithm>

namespace kestrova::settings {

namespace {
const QString kEscapedBreak = QStringLiteral("\\r");
const QString kBreak = QStringLiteral("\r\n");
} // namespace

QString toOneLine(const QString& text)
{
    QString line = text;
    line.replace(kBreak, kEscapedBreak).replace(u'\n', kEscapedBreak);
    return line;
}

QString fromOneLine(const QString& text)
{
    QString lines = text;
    return lines.replace(kEscapedBreak, kBreak);
}

VersionNotice loadVersionNotice(const IniFile& ini)
{
    const IniFile::Snapshot values = ini.read();
    VersionNotice notice;
    notice.number = read(values, keys::kVersion);
    notice.text = fromOneLine(read(values, keys::kVersionText));
    notice.path = read(values, keys::kVersionPath);
    notice.lastCheck = read(values, keys::kLastUpdate);
    return notice;
}

WindowPlacement loadWindowPlacement(const IniFile& ini, QPoint currentPosition)
{
    const IniFile::Snapshot values = ini.read();
    WindowPlacement placement;
    placement.left = currentPosition.x();
    placement.top = currentPosition.y();
    placement.maximized = read(values, keys::kWindowMaximized);
    if (!placement.maximized) {
        placement.left =
            values.readInteger(keys::kWindowLeft.section, keys::kWindowLeft.name, currentPosition.x());
        placement.top =
            values.readInteger(keys::kWindowTop.section, keys::kWindowTop.name, currentPosition.y());
        placement.width = read(values, keys::kWindowWidth);
        placement.height = read(values, keys::kWindowHeight);
    }
    placement.panelWidth = read(values, keys::kPanelProjectInfo);
    return placement;
}

SavedFilter loadSavedFilter(const IniFile& ini)
{
    const IniFile::Snapshot values = ini.read();
    SavedFilter filter;
    filter.budgetBegin = read(values, keys::kBudgetBegin);
    filter.budgetEnd = read(values, keys::kBudgetEnd);
    filter.cy = read(values, keys::kCy);
    filter.keywords = read(values, keys::kKeywords);
    filter.zeroCost = read(values, keys::kZeroCost);
    return filter;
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
                    const WindowPlacement& placement)
{
    IniFile::Changes changes;
    write(changes, keys::kBudgetBegin, filter.budgetBegin);
    write(changes, keys::kBudgetEnd, filter.budgetEnd);
    write(changes, keys::kCy, filter.cy);
    write(changes, keys::kKeywords, filter.keywords);
    write(changes, keys::kZeroCost, filter.zeroCost);
    write(changes, keys::kLastUpdate, lastVersionCheck);
    write(changes, keys::kWindowLeft, placement.left);
    write(changes, keys::kWindowTop, placement.top);
    write(changes, keys::kWindowWidth, placement.width);
    write(changes, keys::kWindowHeight, placement.height);
    write(changes, keys::kWindowMaximized, placement.maximized);
    write(changes, keys::kPanelProjectInfo, placement.panelWidth);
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
    write(changes, keys::kVersion, notice.number);
    write(changes, keys::kVersionText, toOneLine(notice.text));
    write(changes, keys::kVersionPath, notice.path);
    write(changes, keys::kLastUpdate, previousCheck);
    ini.write(changes);
}

} // namespace kestrova::settings
