/*
 * Fuzz entry points feed arbitrary bytes to the feed reader, budget extraction and filter, feed
 * date parser, settings file, list splitter and version answer reader, then check properties of
 * the results. check throws FuzzFailure naming the broken property and an optional detail.
 * InputReader turns the front of the input into integers and a flag byte, with the remaining bytes
 * as UTF-8 text. The settings entry writes the input to a file in a static temporary folder, loads
 * every value, saves, reloads and compares the values under the writer's rules, then saves again
 * to check the file stays the same. HarvestError and SettingsError are caught where the code
 * refuses an input.
 */
#include "fuzz/FuzzEntries.h"

#include "base/ProgramFolder.h"
#include "harvest/BudgetFilter.h"
#include "harvest/FeedDate.h"
#include "harvest/FeedItem.h"
#include "harvest/FeedReader.h"
#include "harvest/HarvestError.h"
#include "harvest/SplitList.h"
#include "harvest/Text.h"
#include "harvest/VersionCheck.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsError.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QPoint>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <optional>

namespace kestrova::fuzz {

namespace {

using namespace Qt::StringLiterals;

void check(bool holds, const char* property, const QString& detail = {})
{
    // The message is the property, followed by ": " and the detail only when a detail was given.
    if (!holds)
        throw FuzzFailure(std::string(property) +
                          (detail.isEmpty() ? std::string() : ": " + detail.toStdString()));
}

QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

/// A text in a failure message, with its control characters visible.
QString shown(const QString& text)
{
    QString out = u"\""_s;
    // Characters below 32 are shown as \x and two hex digits, so a newline reads \x0a and a tab
    // \x09; all others are kept as they are.
    for (const QChar c : text)
        out += c.unicode() < 32 ? u"\\x%1"_s.arg(int(c.unicode()), 2, 16, QChar(u'0')) : QString(c);
    return out + u'"';
}

/// Takes values from the front of the input; past its end, zeros.
class InputReader
{
public:
    InputReader(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {}

    // Past the end it yields 0, so short inputs still give every value.
    uint8_t takeByte() { return m_at < m_size ? m_data[m_at++] : 0; }

    // Bytes are taken least significant first: 01 00 00 00 gives 1, and ff ff ff ff gives -1 after
    // the cast.
    qint32 takeInt32()
    {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value |= quint32(takeByte()) << (8 * i);
        return qint32(value);
    }

    // Does not advance, and is empty once the input is used up.
    QByteArray rest() const { return m_at < m_size ? bytesOf(m_data + m_at, m_size - m_at) : QByteArray(); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Counts code points: a surrogate pair counts once because only its low half is skipped.
qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    for (const QChar c : text)
        count += !c.isLowSurrogate();
    return count;
}

// ---- Settings file -----------------------------------------------------------------------------

/// Every value the program loads from its settings file.
struct LoadedSettings
{
    settings::VersionNotice notice;
    settings::WindowPlacement placement;
    settings::SavedFilter filter;
    settings::AutoUpdateSettings autoUpdate;
    settings::NetworkSettings network;
    QString exchangeName;
    settings::ListOrders orders;
};

/// Where the window is when the settings are read: the default of "Left" and "Top".
constexpr QPoint kWindowPosition(12, 34);

LoadedSettings loadAll(const settings::IniFile& ini)
{
    // The braces follow LoadedSettings' member order, so the loads must stay in that order.
    return {settings::loadVersionNotice(ini), settings::loadWindowPlacement(ini, kWindowPosition),
            settings::loadSavedFilter(ini),   settings::loadAutoUpdate(ini),
            settings::loadNetwork(ini),       settings::loadExchangeName(ini),
            settings::loadListOrders(ini)};
}

void saveAll(settings::IniFile& ini, const LoadedSettings& values)
{
    // The notice is saved with its own lastCheck, both here and in saveVersionNotice. Network
    // settings and the exchange name are not saved, which is why the reload checks them as
    // unchanged.
    settings::saveMainWindow(ini, values.filter, values.notice.lastCheck, values.placement, values.orders);
    settings::saveAutoUpdate(ini, values.autoUpdate);
    settings::saveVersionNotice(ini, values.notice, values.notice.lastCheck);
}

/// What a key written with `value` reads as: the value itself, its line breaks made blanks (the
/// file holds one line per key) and cut at 2047 characters. Blanks around it and outer quotes
/// survive: the writer puts such a value in quotes.
QString readBack(QString value)
{
    // E.g. "a\r\nb" reads back as "a  b", with two blanks; the result is then cut to its first
    // 2047 characters.
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    return value.left(2047);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void checkSame(const QString& read, const QString& expected, const char* key)
{
    check(read == expected, key, shown(read) + u" read back for "_s + shown(expected));
}

void checkSame(qint64 read, qint64 expected, const char* key)
{
    check(read == expected, key, u"%1 read back for %2"_s.arg(read).arg(expected));
}

} // namespace

void fuzzFeedReader(const uint8_t* data, size_t size)
{
    const harvest::FeedDocument document = harvest::readFeed(bytesOf(data, size));
    check(document.wellFormed == document.error.isEmpty(), "a feed fails with a reason, and only then");
    check(document.wellFormed || document.items.isEmpty(), "a failed feed gives no items");

    settings::SavedFilter everything;
    // Accepting items without a budget; the filter's result below is discarded.
    everything.acceptWithoutBudget = true;
    for (const harvest::RawFeedItem& raw : document.items) {
        check(harvest::cleanFeedText(raw.title).size() <= raw.title.size(),
              "cleaning never lengthens a text");
        harvest::FeedItem item;
        try {
            // makeFeedItem throws for items the run skips; every item it does return must meet the
            // checks that follow.
            item = harvest::makeFeedItem(raw);
        } catch (const harvest::HarvestError&) {
            continue; // the run skips such an item
        }
        check(raw.fault.isEmpty(), "an item with a fault is refused");
        check(!harvest::trimBlanks(item.guid).isEmpty(), "every item taken has a key", shown(item.guid));
        // The 255 limit counts code points through characterCount, not UTF-16 units.
        check(characterCount(item.guid) <= 255, "a key fits the guid column");
        check(item.dateCreate.isValid(), "every item taken has a date");
        check(!item.title.contains(u'"') && !item.description.contains(u'"'),
              "double quotes become apostrophes");
        // Only runs the filter on every item made; its answer is not checked.
        static_cast<void>(harvest::acceptItem(item, everything));
    }
}

void fuzzBudgetFilter(const uint8_t* data, size_t size)
{
    static const std::array<QString, 4> kFilterCurrencies = {u"USD"_s, u"Евро"_s, u"Руб"_s, u"FM"_s};

    // Bounds and flags first, then lines of UTF-8: title, description, keywords, a currency name.
    InputReader input(data, size);
    settings::SavedFilter filter;
    // Layout: 4 bytes of begin, 4 of end, a flag byte, then UTF-8 lines.
    filter.budgetBegin = input.takeInt32();
    filter.budgetEnd = input.takeInt32();
    const uint8_t flags = input.takeByte();
    filter.acceptWithoutBudget = (flags & 1) != 0;
    const QStringList lines = QString::fromUtf8(input.rest()).split(u'\n');
    const size_t currency = size_t(flags >> 1) % (kFilterCurrencies.size() + 1);
    filter.currency = currency < kFilterCurrencies.size() ? kFilterCurrencies[currency] : lines.value(3);
    // A missing line gives an empty string.
    filter.keywords = lines.value(2);

    const QString title = lines.value(0);
    harvest::FeedItem item;
    item.title = title;
    item.description = lines.value(1);
    harvest::extractBudget(item);
    // The marker is looked for in the title before extraction; without it extractBudget must leave
    // the title, budget and currency alone.
    const qsizetype marker = title.indexOf(u"(Бюджет:"_s);
    if (marker < 0) {
        check(item.title == title && item.budget == 0 && item.currency.isEmpty(),
              "without the marker nothing changes");
    } else {
        check(item.title == title.left(marker), "the title is cut before the marker", shown(item.title));
    }
    check(item.currency == harvest::trimBlanks(item.currency), "the currency has no blanks around it",
          shown(item.currency));
    // A second extraction on the result must change nothing.
    harvest::FeedItem again = item;
    harvest::extractBudget(again);
    check(again.title == item.title && again.budget == item.budget && again.currency == item.currency,
          "a cut title has no budget left to take");

    const bool accepted = harvest::acceptItem(item, filter);
    if (!harvest::trimBlanks(filter.keywords).isEmpty()) {
        settings::SavedFilter other = filter;
        // Every bound, the flag and the currency are flipped; with non-blank keywords the answer
        // must stay the same.
        other.budgetBegin = ~filter.budgetBegin;
        other.budgetEnd = ~filter.budgetEnd;
        other.acceptWithoutBudget = !filter.acceptWithoutBudget;
        other.currency = filter.currency == u"Евро"_s ? u"Руб"_s : u"Евро"_s;
        check(harvest::acceptItem(item, other) == accepted, "with keywords, the keywords alone decide");
    } else if (item.budget == 0) {
        check(accepted == filter.acceptWithoutBudget,
              "an item without a budget is taken when zero-cost items are");
    }
}

void fuzzFeedDate(const uint8_t* data, size_t size)
{
    static const std::array<QString, 12> kMonthNames = {u"Jan"_s, u"Feb"_s, u"Mar"_s, u"Apr"_s,
                                                        u"May"_s, u"Jun"_s, u"Jul"_s, u"Aug"_s,
                                                        u"Sep"_s, u"Oct"_s, u"Nov"_s, u"Dec"_s};
    const QString text = QString::fromUtf8(bytesOf(data, size));
    QDateTime local;
    try {
        // A HarvestError means the text is refused, and nothing is checked.
        local = harvest::parseFeedDate(text);
    } catch (const harvest::HarvestError&) {
        return;
    }
    check(local.isValid() && local.timeSpec() == Qt::LocalTime, "a date read is a valid local time");

    // The same moment, written as the exchange writes it, reads as the same local time.
    const QDateTime utc = local.toUTC();
    const QDate date = utc.date();
    // The weekday is a fixed placeholder, so the reread also holds the parser to not depending on
    // it; day and year are zero-padded, e.g. 3 March 987 becomes "Xxx, 03 Mar 0987 …".
    const QString written = u"Xxx, %1 %2 %3 %4 GMT"_s.arg(date.day(), 2, 10, QChar(u'0'))
                                .arg(kMonthNames[size_t(date.month() - 1)])
                                .arg(date.year(), 4, 10, QChar(u'0'))
                                .arg(utc.time().toString(u"HH:mm:ss"_s));
    QDateTime reread;
    try {
        reread = harvest::parseFeedDate(written);
    } catch (const harvest::HarvestError&) {
        // check(false) throws, so the comparison below never sees an unset reread.
        check(false, "the moment read, written again, reads", shown(written));
    }
    check(reread == local && reread.timeSpec() == Qt::LocalTime,
          "the moment read, written again, reads the same", shown(written));
}

void fuzzSettingsFile(const uint8_t* data, size_t size)
{
    // The folder is shared by all calls; each call truncates and rewrites the file.
    static const QTemporaryDir dir;
    check(dir.isValid(), "a temporary folder for the settings file");
    const QString path = dir.filePath(kIniFileName);
    const QByteArray original = bytesOf(data, size);
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                  file.write(original) == original.size(),
              "the input written as a settings file");
    }

    settings::IniFile ini(path);
    const LoadedSettings loaded = loadAll(ini);
    // A SettingsError must leave the file's bytes exactly as they were written.
    try {
        saveAll(ini, loaded);
    } catch (const settings::SettingsError&) {
        // Only a file that can't be read is refused, and then it stays as it was.
        check(fileBytes(path) == original, "a refused write leaves the file as it was");
        return;
    }

    const LoadedSettings reloaded = loadAll(ini);
    // What was saved reads back.
    checkSame(reloaded.filter.budgetBegin, loaded.filter.budgetBegin, "Filter/BudgetBegin");
    checkSame(reloaded.filter.budgetEnd, loaded.filter.budgetEnd, "Filter/BudgetEnd");
    // Texts are compared after readBack because line breaks become blanks and values are cut;
    // numbers and flags must match exactly.
    checkSame(reloaded.filter.currency, readBack(loaded.filter.currency), "Filter/Cy");
    checkSame(reloaded.filter.keywords, readBack(loaded.filter.keywords), "Filter/Keywords");
    checkSame(reloaded.filter.acceptWithoutBudget, loaded.filter.acceptWithoutBudget, "Filter/ZeroCost");
    checkSame(reloaded.filter.excludeKeywords, readBack(loaded.filter.excludeKeywords),
              "Filter/ExcludeKeywords");
    check(reloaded.orders == loaded.orders, "FormMain", u"list orders changed"_s);
    checkSame(reloaded.notice.number, readBack(loaded.notice.number), "NewVersion/Version");
    // The notice text goes through toOneLine before writing and fromOneLine after reading, so the
    // expected value takes the same path.
    checkSame(reloaded.notice.text, settings::fromOneLine(readBack(settings::toOneLine(loaded.notice.text))),
              "NewVersion/Text");
    checkSame(reloaded.notice.path, readBack(loaded.notice.path), "NewVersion/Path");
    check(reloaded.notice.lastCheck == loaded.notice.lastCheck, "NewVersion/LastUpdate",
          reloaded.notice.lastCheck.toString(Qt::ISODate) + u" read back for "_s +
              loaded.notice.lastCheck.toString(Qt::ISODate));
    check(reloaded.placement == loaded.placement, "WindowPos");
    checkSame(reloaded.autoUpdate.period, loaded.autoUpdate.period, "AutoUpdate/Period");
    checkSame(reloaded.autoUpdate.active, loaded.autoUpdate.active, "AutoUpdate/Active");
    // Keys that weren't written read as before.
    checkSame(reloaded.network.exchangeHost, loaded.network.exchangeHost, "Exchange/Host");
    checkSame(reloaded.network.versionHost, loaded.network.versionHost, "Network/VersionHost");
    checkSame(reloaded.network.caFile, loaded.network.caFile, "Network/CaFile");
    checkSame(reloaded.network.timeoutSeconds, loaded.network.timeoutSeconds, "Network/Timeout");
    checkSame(reloaded.exchangeName, loaded.exchangeName, "Exchange/Name");

    // The same values saved again change nothing. (Not the values read back: those the rules
    // changed are saved as they now are.)
    const QByteArray saved = fileBytes(path);
    // Saves the loaded values again, not the reloaded ones, and the file must not change.
    saveAll(ini, loaded);
    check(fileBytes(path) == saved, "saving the same values again leaves the file as it is");
}

void fuzzSplitList(const uint8_t* data, size_t size)
{
    InputReader input(data, size);
    // The separator is the first 0 to 3 characters of the text: a first byte of 6 gives 2. A
    // shorter text gives a shorter separator, and the text is whatever follows it.
    const qsizetype separatorLength = input.takeByte() % 4;
    const QString all = QString::fromUtf8(input.rest());
    const QString separator = all.left(separatorLength);
    const QString text = all.mid(separator.size());
    const QStringList parts = harvest::splitList(separator, text);

    // A part before each separator, and the rest when it isn't blank.
    qsizetype separators = 0;
    qsizetype from = 0;
    if (!separator.isEmpty()) {
        // Counts non-overlapping occurrences from left to right; from ends just past the last one.
        for (qsizetype at; (at = text.indexOf(separator, from)) >= 0; from = at + separator.size())
            ++separators;
    }
    // E.g. separator "," in "a, b,,  " counts 3 separators and a blank rest, so 3 parts are
    // expected. With an empty separator, only the whole text can be a part.
    const bool restKept = !harvest::trimBlanks(QStringView(text).sliced(from)).isEmpty();
    check(parts.size() == separators + (restKept ? 1 : 0), "a part per separator, and the rest unless blank",
          shown(separator) + u" in "_s + shown(text));
    for (const QString& part : parts) {
        check(part == harvest::trimBlanks(part), "parts are trimmed", shown(part));
        check(separator.isEmpty() || !part.contains(separator), "no part holds the separator", shown(part));
    }
}

void fuzzVersionAnswer(const uint8_t* data, size_t size)
{
    const std::optional<harvest::VersionAnswer> answer = harvest::readVersionAnswer(bytesOf(data, size));
    // Checks no property; it only runs the reader and, on an answer, isVersionNotice, and discards
    // both results.
    if (answer)
        static_cast<void>(harvest::isVersionNotice(answer->version));
}

} // namespace kestrova::fuzz
