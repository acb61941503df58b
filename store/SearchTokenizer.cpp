#include "store/SearchTokenizer.h"

#include "store/DirectKeys.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <QChar>

#include <libstemmer.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrova::store {

namespace {

using namespace Qt::StringLiterals;

/// Longer words are cut: nobody types them, and they would only bloat the index.
constexpr std::size_t kMaxWordBytes = 64;
/// A word of more parts is indexed as one term of its first parts (a link, a path).
constexpr int kMaxCompoundParts = 4;
/// The cache of stems is emptied when it grows past this many words.
constexpr std::size_t kMaxCachedStems = 200000;
/// Russian stems shorter than this many letters keep their last letter (see russianStem).
constexpr std::size_t kMinTrimmedStemLetters = 5;

/// Longest UTF-8 sequence of one code point.
constexpr std::size_t kMaxSequenceBytes = 4;

/// Writes `c` in UTF-8 at `out`; the bytes written.
std::size_t encodeUtf8(char* out, char32_t c)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

void appendUtf8(std::string& out, char32_t c)
{
    char bytes[kMaxSequenceBytes];
    out.append(bytes, encodeUtf8(bytes, c));
}

/// The rest of a sequence of three or four bytes (or a broken one) that starts with `first`,
/// `i` just past it.
char32_t longerCodePoint(unsigned char first, std::string_view text, std::size_t& i)
{
    const int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : -1;
    if (more < 0 || i + std::size_t(more) > text.size())
        return 0xFFFD;
    char32_t c = first & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return c;
}

/// The code point at `text[i]`, moving `i` past it; a broken sequence reads as U+FFFD. ASCII and
/// two bytes (every Cyrillic letter) are read here at once.
inline char32_t nextCodePoint(std::string_view text, std::size_t& i)
{
    const unsigned char first = static_cast<unsigned char>(text[i++]);
    if (first < 0x80)
        return first;
    if ((first & 0xE0) == 0xC0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        return char32_t(first & 0x1F) << 6 | (static_cast<unsigned char>(text[i++]) & 0x3F);
    return longerCodePoint(first, text, i);
}

/// How a character counts in a word.
enum class Kind
{
    Blank,
    Separator,
    Latin,
    Cyrillic,
    Other
};

struct Folded
{
    Kind kind = Kind::Separator;
    char32_t c = 0; ///< lower case, "ё" as "е", a Latin letter without its accent; 0: dropped
};

Folded fold(char32_t c)
{
    if (c < 0x80) {
        if (c >= 'A' && c <= 'Z')
            return {Kind::Latin, c + 32};
        if ((c >= 'a' && c <= 'z'))
            return {Kind::Latin, c};
        if (c >= '0' && c <= '9')
            return {Kind::Other, c};
        return {c == ' ' || (c >= 0x09 && c <= 0x0D) ? Kind::Blank : Kind::Separator, 0};
    }
    if (c >= 0x410 && c <= 0x42F) // А..Я, the commonest letters: at once
        return {Kind::Cyrillic, c + 0x20};
    if (c >= 0x430 && c <= 0x44F)
        return {Kind::Cyrillic, c};
    if (c >= 0x400 && c <= 0x4FF) {
        char32_t lower = QChar::toLower(c);
        if (lower == 0x451) // ё
            lower = 0x435;
        return {QChar::isLetter(c) ? Kind::Cyrillic : Kind::Separator, lower};
    }
    if (QChar::category(c) == QChar::Mark_NonSpacing)
        return {Kind::Other, 0}; // an accent written apart: part of the word, dropped
    if (!QChar::isLetterOrNumber(c))
        return {QChar::isSpace(c) ? Kind::Blank : Kind::Separator, 0};
    char32_t lower = QChar::toLower(c);
    if (lower < 0x250 && QChar::decompositionTag(lower) == QChar::Canonical) {
        const QString parts = QChar::decomposition(lower);
        if (!parts.isEmpty() && parts[0].unicode() < 0x80)
            return {Kind::Latin, parts[0].unicode()};
    }
    return {Kind::Other, lower};
}

bool isRussianVowel(char32_t c)
{
    return std::u32string_view(U"аеиоуыэюяь").find(c) != std::u32string_view::npos;
}

/// One tokenizer of an index on one connection: its stemmers and the stems it has made.
class Tokenizer
{
public:
    Tokenizer()
        : m_russian(sb_stemmer_new("russian", "UTF_8"), &sb_stemmer_delete)
        , m_english(sb_stemmer_new("english", "UTF_8"), &sb_stemmer_delete)
    {}
    bool isValid() const { return m_russian && m_english; }

    int tokenize(void* context, int flags, std::string_view text,
                 int (*token)(void*, int, const char*, int, int, int));

private:
    /// A word as read: its folded letters, where it stands, which alphabets it holds.
    struct Word
    {
        std::string letters;
        int start = 0;
        int end = 0;
        bool latin = false;
        bool cyrillic = false;
        bool other = false;
    };

    const std::string& stem(const Word& word);
    std::string russianStem(const std::string& letters);
    int emitRun(void* context, bool query, int (*token)(void*, int, const char*, int, int, int));

    std::unique_ptr<sb_stemmer, void (*)(sb_stemmer*)> m_russian;
    std::unique_ptr<sb_stemmer, void (*)(sb_stemmer*)> m_english;
    std::unordered_map<std::string, std::string> m_stems;
    std::vector<Word> m_run;   ///< the words of a run of characters without a blank (kept for reuse)
    std::size_t m_runSize = 0; ///< how many of m_run's words the current run has
    std::string m_compound;
};

std::string stemmed(sb_stemmer* stemmer, const std::string& letters)
{
    const sb_symbol* out =
        sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol*>(letters.data()), int(letters.size()));
    return out ? std::string(reinterpret_cast<const char*>(out), std::size_t(sb_stemmer_length(stemmer)))
               : letters;
}

/// Snowball's stem, less what it leaves of a verb's or a verbal noun's suffix: "разработать"
/// and "разработка" stem to "разработа" and "разработк", both indexed as "разработ".
std::string Tokenizer::russianStem(const std::string& letters)
{
    std::string stem = stemmed(m_russian.get(), letters);
    std::u32string wide;
    for (std::size_t i = 0; i < stem.size();)
        wide += nextCodePoint(stem, i);
    if (wide.size() < kMinTrimmedStemLetters)
        return stem;
    const char32_t last = wide.back();
    const bool afterConsonant = !isRussianVowel(wide[wide.size() - 2]);
    if (isRussianVowel(last) || (last == U'к' && afterConsonant)) {
        wide.pop_back();
        stem.clear();
        for (const char32_t c : wide)
            appendUtf8(stem, c);
    }
    return stem;
}

const std::string& Tokenizer::stem(const Word& word)
{
    if (word.other || word.latin == word.cyrillic) // digits, other alphabets, or both
        return word.letters;
    if (const auto found = m_stems.find(word.letters); found != m_stems.end())
        return found->second;
    if (m_stems.size() >= kMaxCachedStems)
        m_stems.clear();
    std::string stem = word.cyrillic ? russianStem(word.letters) : stemmed(m_english.get(), word.letters);
    return m_stems.emplace(word.letters, std::move(stem)).first->second;
}

/// Emits the words of a run without blanks: each alone (in a query only when it is the one),
/// then the compound of several.
int Tokenizer::emitRun(void* context, bool query, int (*token)(void*, int, const char*, int, int, int))
{
    if (m_runSize == 0)
        return SQLITE_OK;
    const std::size_t words = m_runSize;
    m_runSize = 0;
    const bool compound = words > 1;
    m_compound.clear();
    for (std::size_t i = 0; i < words; ++i) {
        const std::string& term = stem(m_run[i]);
        if (compound && int(i) < kMaxCompoundParts)
            m_compound.append(i == 0 ? "" : " ").append(term);
        if (compound && query)
            continue;
        if (const int rc = token(context, 0, term.data(), int(term.size()), m_run[i].start, m_run[i].end);
            rc != SQLITE_OK)
            return rc;
    }
    return compound ? token(context, 0, m_compound.data(), int(m_compound.size()), m_run.front().start,
                            m_run[words - 1].end)
                    : SQLITE_OK;
}

int Tokenizer::tokenize(void* context, int flags, std::string_view text,
                        int (*token)(void*, int, const char*, int, int, int))
{
    const bool query = (flags & FTS5_TOKENIZE_QUERY) != 0;
    m_runSize = 0;
    // The current word's letters are written straight into its buffer, sized for the longest
    // word, and cut to their length when the word ends.
    bool inWord = false;
    std::size_t length = 0;
    const auto endWord = [&] {
        if (inWord)
            m_run[m_runSize - 1].letters.resize(length);
        inWord = false;
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const Folded folded = fold(nextCodePoint(text, i));
        if (folded.kind == Kind::Blank || folded.kind == Kind::Separator) {
            endWord();
            if (folded.kind == Kind::Blank)
                if (const int rc = emitRun(context, query, token); rc != SQLITE_OK)
                    return rc;
            continue;
        }
        if (!inWord) {
            if (m_runSize == m_run.size())
                m_run.emplace_back();
            Word& word = m_run[m_runSize++];
            word.letters.resize(kMaxWordBytes + kMaxSequenceBytes);
            length = 0;
            word.start = int(at);
            word.latin = word.cyrillic = word.other = false;
            inWord = true;
        }
        Word& word = m_run[m_runSize - 1];
        word.end = int(i);
        word.latin |= folded.kind == Kind::Latin;
        word.cyrillic |= folded.kind == Kind::Cyrillic;
        word.other |= folded.kind == Kind::Other && folded.c != 0;
        if (folded.c != 0 && length < kMaxWordBytes)
            length += encodeUtf8(word.letters.data() + length, folded.c);
    }
    endWord();
    return emitRun(context, query, token);
}

int createTokenizer(void*, const char**, int, Fts5Tokenizer** out)
{
    auto tokenizer = std::make_unique<Tokenizer>();
    if (!tokenizer->isValid())
        return SQLITE_ERROR;
    *out = reinterpret_cast<Fts5Tokenizer*>(tokenizer.release());
    return SQLITE_OK;
}

void deleteTokenizer(Fts5Tokenizer* tokenizer)
{
    delete reinterpret_cast<Tokenizer*>(tokenizer);
}

int tokenize(Fts5Tokenizer* tokenizer, void* context, int flags, const char* text, int size,
             int (*token)(void*, int, const char*, int, int, int))
{
    try {
        return reinterpret_cast<Tokenizer*>(tokenizer)->tokenize(
            context, flags, std::string_view(text, std::size_t(size)), token);
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
}

/// kestrova_search_deferred(): the connection's deferral mark, NULL when its inserts are
/// indexed as they come; with an argument, sets the mark (NULL ends the deferral) and answers it.
void searchDeferred(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* mark = static_cast<std::optional<sqlite3_int64>*>(sqlite3_user_data(context));
    if (argc == 1)
        *mark = sqlite3_value_type(argv[0]) == SQLITE_NULL ? std::nullopt
                                                           : std::optional(sqlite3_value_int64(argv[0]));
    if (*mark)
        sqlite3_result_int64(context, **mark);
    else
        sqlite3_result_null(context);
}

void deleteMark(void* mark)
{
    delete static_cast<std::optional<sqlite3_int64>*>(mark);
}

} // namespace

void registerSearchTokenizer(sqlite3* db)
{
    auto* mark = new std::optional<sqlite3_int64>();
    if (sqlite3_create_function_v2(db, "kestrova_search_deferred", -1, SQLITE_UTF8, mark, &searchDeferred,
                                   nullptr, nullptr, &deleteMark) != SQLITE_OK)
        throw StoreError(u"Не удалось зарегистрировать функцию поиска в SQLite"_s);

    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql::kSelectFts5Api, -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    static fts5_tokenizer methods = {&createTokenizer, &deleteTokenizer, &tokenize};
    if (!api || api->xCreateTokenizer(api, kSearchTokenizerName, nullptr, &methods, nullptr) != SQLITE_OK)
        throw StoreError(u"SQLite без полнотекстового поиска (FTS5): поиск по проектам невозможен"_s);
}

void registerSearchTokenizer(const QSqlDatabase& db)
{
    registerSearchTokenizer(engineHandle(db));
}

} // namespace kestrova::store
