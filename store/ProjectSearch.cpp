#include "store/ProjectSearch.h"

#include "store/DirectKeys.h"
#include "store/Sql.h"

#include <QStringList>

#include <algorithm>

namespace kestrova::store {

using namespace Qt::StringLiterals;

QString searchExpression(const QString& typed)
{
    const QStringList words = typed.simplified().split(u' ', Qt::SkipEmptyParts);
    const bool lastIsTyped = !typed.isEmpty() && !typed.back().isSpace();
    QStringList phrases;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString word = words[i];
        // The index's tokenizer keeps letters and digits only; a word without them finds nothing.
        if (std::none_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
            continue;
        // The index folds "ё" itself; folded here too, so the expression reads as what is found.
        word.replace(u'ё', u'е').replace(u'Ё', u'Е');
        QString phrase = u'"' + word.replace(u'"', u"\"\""_s) + u'"';
        if (i == words.size() - 1 && lastIsTyped)
            phrase += u'*';
        phrases << phrase;
    }
    return phrases.join(u' ');
}

std::vector<qint64> findProjects(const QSqlDatabase& db, const QString& expression)
{
    return readKeysDirectly(db, sql::kSelectMatchingProjectIds, ":words", expression);
}

} // namespace kestrova::store
