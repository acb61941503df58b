#pragma once

#include <QSqlDatabase>

struct sqlite3;

namespace kestrova::store {

/// The name under which the search index finds its tokenizer (see registerSearchTokenizer).
inline constexpr char kSearchTokenizerName[] = "kestrova";

/// Registers the search index's tokenizer on `db`, which every connection must do before it
/// touches projects_search (the triggers on projects touch it too). It cuts texts into words of
/// letters and digits, folds letter case in every alphabet, "ё" into "е" and the accents of
/// Latin letters, and reduces every word to its stem (Snowball's Russian stemmer for Cyrillic
/// words, its English one for Latin words; words of both or with digits are kept whole), so that
/// every form of a word finds the others. A word of several parts written without a blank
/// ("интернет-магазин", "1С-программирование") is also indexed as one term of its parts'
/// stems, which is what a query for such a word asks. Registers the function
/// kestrova_search_deferred() that the index's triggers ask too (see sql::kDeferSearchIndexing).
/// Throws StoreError when SQLite lacks FTS5.
void registerSearchTokenizer(sqlite3* db);
/// The same on the SQLite connection under `db` (the QSQLITE driver's handle).
void registerSearchTokenizer(const QSqlDatabase& db);

} // namespace kestrova::store
