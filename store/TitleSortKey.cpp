#include "store/TitleSortKey.h"

namespace kestrova::store {

QString titleSortKey(const QString& title)
{
    // Case folding makes "Ё" an "ё" first.
    QString key = title.toCaseFolded();
    key.replace(u'ё', u'е');
    return key;
}

} // namespace kestrova::store
