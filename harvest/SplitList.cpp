/*
 * Finds each separator left to right and keeps every part before it, trimmed; the trimmed rest is
 * kept only if non-empty, and an empty separator yields at most that one part.
 */
#include "harvest/SplitList.h"

#include "harvest/Text.h"

namespace kestrova::harvest {

QStringList splitList(const QString& separator, const QString& text)
{
    QStringList parts;
    const QStringView rest(text);
    qsizetype from = 0;
    if (!separator.isEmpty()) {
        for (qsizetype at; (at = rest.indexOf(separator, from)) >= 0; from = at + separator.size())
            parts << trimBlanks(rest.sliced(from, at - from));
    }
    QString last = trimBlanks(rest.sliced(from));
    if (!last.isEmpty())
        parts << last;
    return parts;
}

} // namespace kestrova::harvest
