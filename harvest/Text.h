#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

namespace kestrova::harvest {

/// `text` without the blanks and control characters (codes up to 32) at both ends. Unlike
/// QString::trimmed, other Unicode spaces (a no-break space) are kept.
inline QString trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin).toString();
}

/// Whether `text` holds `pattern` (ASCII, in small letters) at `at`, letter case ignored as
/// QString ignores it: besides the ASCII letters, the long s and the Kelvin sign fold to "s"
/// and "k".
inline bool matchesCaselessAt(QStringView text, qsizetype at, QLatin1StringView pattern)
{
    if (text.size() - at < pattern.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        char16_t c = text[at + i].unicode();
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        else if (c == u'\u017f')
            c = u's';
        else if (c == u'\u212a')
            c = u'k';
        if (c != char16_t(pattern[i].unicode()))
            return false;
    }
    return true;
}

/// `text` with every occurrence of `pattern` replaced by `replacement`, left to right, letter
/// case ignored: what QString::replace does with Qt::CaseInsensitive, without its cost on short
/// texts. `pattern` is ASCII in small letters and starts with a character that isn't a letter.
inline QString replacedCaseless(const QString& text, QLatin1StringView pattern, QStringView replacement)
{
    const QStringView source(text);
    const QChar first = QLatin1Char(pattern.front());
    QString replaced;
    qsizetype from = 0; // the start of what is still to be copied as it is
    for (qsizetype at = source.indexOf(first); at >= 0;) {
        if (matchesCaselessAt(source, at, pattern)) {
            replaced.append(source.sliced(from, at - from)).append(replacement);
            from = at + pattern.size();
            at = source.indexOf(first, from);
        } else {
            at = source.indexOf(first, at + 1);
        }
    }
    if (from == 0)
        return text; // nothing found
    return replaced.append(source.sliced(from));
}

} // namespace kestrova::harvest
