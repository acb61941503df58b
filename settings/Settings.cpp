#include "settings/Settings.h"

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
    VersionNotice notice;
    notice.number = read(ini, keys::kVersion);
    notice.text = fromOneLine(read(ini, keys::kVersionText));
    notice.path = read(ini, keys::kVersionPath);
    notice.lastCheck = read(ini, keys::kLastUpdate);
    return notice;
}

WindowPlacement loadWindowPlacement(const IniFile& ini, QPoint currentPosition)
{
    WindowPlacement placement;
    placement.left = currentPosition.x();
    placement.top = currentPosition.y();
    placement.maximized = read(ini, keys::kWindowMaximized);
    if (!placement.maximized) {
        placement.left = ini.readInteger(keys::kWindowLeft.section, keys::kWindowLeft.name, currentPosition.x());
        placement.top = ini.readInteger(keys::kWindowTop.section, keys::kWindowTop.name, currentPosition.y());
        placement.width = read(ini, keys::kWindowWidth);
        placement.height = read(ini, keys::kWindowHeight);
    }
    placement.panelWidth = read(ini, keys::kPanelProjectInfo);
    return placement;
}

SavedFilter loadSavedFilter(const IniFile& ini)
{
    SavedFilter filter;
    filter.budgetBegin = read(ini, keys::kBudgetBegin);
    filter.budgetEnd = read(ini, keys::kBudgetEnd);
    filter.cy = read(ini, keys::kCy);
    filter.keywords = read(ini, keys::kKeywords);
    filter.zeroCost = read(ini, keys::kZeroCost);
    return filter;
}

AutoUpdateSettings loadAutoUpdate(const IniFile& ini)
{
    return {read(ini, keys::kPeriod), read(ini, keys::kActive)};
}

NetworkSettings loadNetwork(const IniFile& ini)
{
    NetworkSettings network;
    network.exchangeHost = read(ini, keys::kExchangeHost);
    network.versionHost = read(ini, keys::kVersionHost);
    network.caFile = read(ini, keys::kCaFile);
    network.timeoutSeconds = read(ini, keys::kTimeout);
    if (network.timeoutSeconds <= 0)
        network.timeoutSeconds = keys::kTimeout.defaultValue;
    return network;
}

QString loadExchangeName(const IniFile& ini) { return read(ini, keys::kExchangeName); }

void saveMainWindow(IniFile& ini, const SavedFilter& filter, QDate lastVersionCheck, const WindowPlacement& placement)
{
    write(ini, keys::kBudgetBegin, filter.budgetBegin);
    write(ini, keys::kBudgetEnd, filter.budgetEnd);
    write(ini, keys::kCy, filter.cy);
    write(ini, keys::kKeywords, filter.keywords);
    write(ini, keys::kZeroCost, filter.zeroCost);
    write(ini, keys::kLastUpdate, lastVersionCheck);
    write(ini, keys::kWindowLeft, placement.left);
    write(ini, keys::kWindowTop, placement.top);
    write(ini, keys::kWindowWidth, placement.width);
    write(ini, keys::kWindowHeight, placement.height);
    write(ini, keys::kWindowMaximized, placement.maximized);
    write(ini, keys::kPanelProjectInfo, placement.panelWidth);
}

void saveAutoUpdate(IniFile& ini, const AutoUpdateSettings& autoUpdate)
{
    write(ini, keys::kPeriod, autoUpdate.period);
    write(ini, keys::kActive, autoUpdate.active);
}

void saveVersionNotice(IniFile& ini, const VersionNotice& notice, QDate previousCheck)
{
    write(ini, keys::kVersion, notice.number);
    write(ini, keys::kVersionText, toOneLine(notice.text));
    write(ini, keys::kVersionPath, notice.path);
    write(ini, keys::kLastUpdate, previousCheck);
}

} // namespace kestrova::settings
