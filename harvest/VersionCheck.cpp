/*
 * Does the once-a-day version check. dailyVersionCheck does nothing when the state's last check
 * isn't before today. Otherwise it asks the version server through the run's FeedFetcher and reads
 * the XML answer with readVersionAnswer. When isVersionNotice accepts the answer's version, the
 * notice goes into the shared state, into the settings file and to the caller's callback. Whatever
 * happens in between, the state's last-check date ends as today, so within a session a later call
 * on the same day asks nothing.
 */
#include "harvest/VersionCheck.h"

#include "base/Logging.h"
#include "harvest/FeedFetcher.h"
#include "harvest/SharedState.h"
#include "harvest/Text.h"
#include "harvest/XmlText.h"
#include "settings/IniFile.h"
#include "settings/SettingsError.h"

#include <QUrl>
#include <QXmlStreamReader>

namespace kestrova::harvest {

namespace {

using namespace Qt::StringLiterals;

/// A running version that the server still names in some answers: no notice either.
const QString kOldVersion = u"1.1"_s;

} // namespace

std::optional<VersionAnswer> readVersionAnswer(const QByteArray& body)
{
    // The first start element read is the document element; the loop below reads only its
    // children, since readNextStartElement returns false at its end tag.
    QXmlStreamReader reader(body);
    if (!reader.readNextStartElement())
        return std::nullopt;
    std::optional<QString> version;
    std::optional<QString> text;
    std::optional<QString> path;
    bool readable = true;
    while (reader.readNextStartElement()) {
        const QStringView name = reader.qualifiedName();
        // A child with any other name, or a repeat of a name already seen, is skipped whole, so
        // only the first Version, Text and Path count.
        std::optional<QString>* field = name == u"Version"_s ? &version
                                        : name == u"Text"_s  ? &text
                                        : name == u"Path"_s  ? &path
                                                             : nullptr;
        if (!field || field->has_value()) {
            reader.skipCurrentElement();
            continue;
        }
        *field = readElementText(reader);
        // A child holding an element, comment or similar isn't plain text, and the whole answer is
        // then refused.
        if (!field->has_value()) {
            readable = false;
            *field = QString(); // seen; a later element of this name is not read
        }
    }
    // Reading on to the end lets a broken tail of the document still set hasError and refuse the
    // answer.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError() || !readable || !version || !text || !path)
        return std::nullopt;
    return VersionAnswer{*version, *text, *path};
}

bool isVersionNotice(const QString& version)
{
    // Only the comparison with kOldVersion trims blanks: " 1.1 " is no notice, but the running
    // version with a blank around it is one.
    return version != settings::kRunningVersion && trimBlanks(version) != kOldVersion;
}

QString versionAddress(const QString& host)
{
    // The running version is appended as it is, without percent-encoding.
    return u"http://"_s + host + u"/kestrova/update.php?ver="_s + settings::kRunningVersion;
}

void dailyVersionCheck(SharedState& state, FeedFetcher& fetcher, const QString& versionHost,
                       const QString& iniFileName, QDate today,
                       const std::function<void(const settings::VersionNotice&)>& stored)
{
    const settings::VersionNotice current = state.versionNotice();
    // Kept apart because the notice written below still carries the previous check's day, not
    // today.
    const QDate previousCheck = current.lastCheck;
    if (previousCheck >= today)
        return;

    try {
        const FetchResult answer = fetcher.get(QUrl(versionAddress(versionHost)));
        const std::optional<VersionAnswer> version =
            answer.ok() ? readVersionAnswer(answer.body) : std::nullopt;
        if (!answer.ok())
            qCWarning(log) << "version server not reached:" << answer.error;
        else if (!version)
            qCWarning(log) << "version answer not read";
        if (version && isVersionNotice(version->version)) {
            // Every line end is a break; the settings file keeps the notes on one line.
            QString notes = version->text;
            // CR LF is replaced first, so it becomes one line feed rather than two.
            notes.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
            settings::VersionNotice notice;
            notice.number = version->version;
            // The round trip through the one-line form gives the text the shape a later read of
            // the settings file would give it.
            notice.text = settings::fromOneLine(settings::toOneLine(notes));
            notice.path = version->path;
            notice.lastCheck = previousCheck;
            state.setVersionNotice(notice);
            try {
                settings::IniFile ini(iniFileName);
                settings::saveVersionNotice(ini, notice, previousCheck);
            } catch (const settings::SettingsError& error) {
                // The notice stays known for this session; the next day's check writes it again.
                qCWarning(log) << "version notice not written:" << error.message();
            }
            // Only the copy handed to `stored` carries today's date.
            notice.lastCheck = today;
            if (stored)
                stored(notice);
        }
    } catch (const std::exception& error) {
        // Whatever the check meets, the run's remaining duties follow.
        qCWarning(log) << "version check:" << error.what();
    } catch (...) {
        qCWarning(log) << "version check failed";
    }

    // Read again, since the notice branch above may have replaced the state's notice.
    settings::VersionNotice checked = state.versionNotice();
    checked.lastCheck = today;
    state.setVersionNotice(checked);
}

} // namespace kestrova::harvest
