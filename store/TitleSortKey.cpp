#include "store/TitleSortKey.h"

#include <algorithm>

namespace kestrova::store {

namespace {
/// A run of digits' length, written before it in this many digits: longer numbers sort after
/// shorter ones, and equally long ones digit by digit.
constexpr int kLengthDigits = 2;
constexpr qsizetype kLongestNumber = 99;
} // namespace

QString titleSortKey(const QString& title)
{
    // Case folding makes "Ё" an "ё" first.
    QString folded = title.toCaseFolded();
    folded.replace(u'ё', u'е');
    QString key;
    key.reserve(folded.size() + 8);
    for (qsizetype i = 0; i < folded.size();) {
        if (folded[i] < u'0' || folded[i] > u'9') {
            key.append(folded[i++]);
            continue;
        }
        qsizetype end = i;
        while (end < folded.size() && folded[end] >= u'0' && folded[end] <= u'9')
            ++end;
        // "007" sorts as 7; a number longer than the length can say keeps its digits as they are.
        qsizetype first = i;
        while (first + 1 < end && folded[first] == u'0')
            ++first;
        const qsizetype length = std::min(end - first, kLongestNumber);
        key.append(QString::number(length).rightJustified(kLengthDigits, u'0'));
        key.append(QStringView(folded).mid(first, end - first));
        i = end;
    }
    return key;
}

} // namespace kestrova::store
