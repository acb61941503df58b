#pragma once

#include "settings/Settings.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace kestrova::harvest {

class FeedFetcher;
class SharedState;

/// The version server's answer: the texts of the document element's first "Version", "Text"
/// and "Path" children.
struct VersionAnswer
{
    QString version;
    QString text; ///< line breaks as the parser gives them (line feeds)
    QString path;
};

/// Reads an answer. nullopt when it isn't well-formed XML or lacks one of the three elements
/// or can't read one as text: such an answer is no notice.
std::optional<VersionAnswer> readVersionAnswer(const QByteArray& body);

/// Whether an answer's version is a notice: anything but the running version exactly, and but
/// "1.1" with or without blanks around it.
bool isVersionNotice(const QString& version);

/// The version server's address for `host`.
QString versionAddress(const QString& host);

/// The daily version check, on the update run's thread. Does its work only when the state's
/// last check lies before `today`: asks the server once; when the answer is a notice, puts it
/// into the state, writes it to the settings file `iniFileName` (with "LastUpdate" still the
/// previous check's day) and hands it to `stored` (its text with CR LF line breaks). After
/// every outcome the state's last check becomes `today`. Never throws.
void dailyVersionCheck(SharedState& state, FeedFetcher& fetcher, const QString& versionHost,
                       const QString& iniFileName, QDate today,
                       const std::function<void(const settings::VersionNotice&)>& stored);

} // namespace kestrova::harvest
