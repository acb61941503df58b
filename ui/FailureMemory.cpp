#include "ui/FailureMemory.h"

#include "harvest/RunTypes.h"

#include <QSet>
#include <QStringList>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

namespace {

/// The key of an error that ended a run, beside the feeds' keys (a feed's cat is never negative).
const std::pair<int, int> kRunErrorKey{-1, -1};
constexpr int kFields = 5;

} // namespace

bool FailureMemory::tell(const Key& key, FailureKind kind, int httpStatus, const QDateTime& now)
{
    const auto told = m_told.constFind(key);
    const bool news = told == m_told.cend() || told->kind != kind || told->httpStatus != httpStatus ||
                      !told->at.isValid() || told->at.secsTo(now) >= kTellAgainAfterSecs ||
                      told->at > now; // a clock set back
    if (news)
        m_told.insert(key, {kind, httpStatus, now});
    return news;
}

QList<harvest::FeedReport> FailureMemory::takeNews(const harvest::RunSummary& summary, const QDateTime& now,
                                                   bool* runError)
{
    QList<harvest::FeedReport> news;
    QSet<Key> failing;
    for (const harvest::FeedReport& failed : summary.failedFeeds) {
        const Key key{failed.cat, failed.subcat};
        failing.insert(key);
        if (tell(key, failed.errorKind, failed.httpStatus, now))
            news.append(failed);
    }
    const bool wholeRun = summary.error.isEmpty() && !summary.stopped;
    if (runError)
        *runError = !summary.error.isEmpty() && tell(kRunErrorKey, summary.errorKind, 0, now);
    if (summary.error.isEmpty())
        m_told.remove(kRunErrorKey);
    // A feed the run read (or left alone as asked) fails anew next time; a cut-short run read
    // only some of them, so it forgets nothing.
    if (wholeRun) {
        for (const harvest::FeedReport& waiting : summary.deferredFeeds)
            failing.insert({waiting.cat, waiting.subcat});
        for (auto told = m_told.begin(); told != m_told.end();)
            told = told.key() != kRunErrorKey && !failing.contains(told.key()) ? m_told.erase(told) : ++told;
    }
    return news;
}

FailureKind FailureMemory::kindOf(int cat, int subcat) const
{
    return m_told.value({cat, subcat}).kind;
}

int FailureMemory::httpStatusOf(int cat, int subcat) const
{
    return m_told.value({cat, subcat}).httpStatus;
}

QString FailureMemory::toText() const
{
    QStringList entries;
    for (auto told = m_told.cbegin(); told != m_told.cend(); ++told)
        entries << u"%1,%2,%3,%4,%5"_s.arg(told.key().first)
                       .arg(told.key().second)
                       .arg(int(told->kind))
                       .arg(told->httpStatus)
                       .arg(told->at.toUTC().toString(Qt::ISODate));
    entries.sort(); // the same memory, the same text
    return entries.join(u';');
}

FailureMemory FailureMemory::fromText(const QString& text)
{
    FailureMemory memory;
    for (const QString& entry : text.split(u';', Qt::SkipEmptyParts)) {
        const QStringList fields = entry.split(u',');
        if (fields.size() != kFields)
            continue; // not ours: forgotten, so the failure is told once more
        const int kind = fields[2].toInt();
        if (kind < int(FailureKind::None) || kind > int(FailureKind::Other))
            continue;
        memory.m_told.insert(
            {fields[0].toInt(), fields[1].toInt()},
            {FailureKind(kind), fields[3].toInt(), QDateTime::fromString(fields[4], Qt::ISODate)});
    }
    return memory;
}

} // namespace kestrova::ui
