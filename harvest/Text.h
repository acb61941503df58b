#pragma once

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

} // namespace kestrova::harvest
