#pragma once

// The fuzz targets' bodies. Each takes arbitrary bytes, drives one entry point of the core with
// them and checks what must hold for any input. The libFuzzer executables (fuzz_*.cpp, built with
// KESTROVA_FUZZ) and the corpus replay among the tests (tests/fuzz) call the same functions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kestrova::fuzz {

/// A property that an input broke. Thrown by the bodies; a fuzzer turns it into a crash, the
/// replay into a failed row.
class FuzzFailure : public std::logic_error
{
public:
    explicit FuzzFailure(const std::string& what)
        : std::logic_error(what)
    {}
};

using FuzzBody = void (*)(const uint8_t* data, size_t size);

/// readFeed on the bytes as a response body, then makeFeedItem on every item.
void fuzzFeedReader(const uint8_t* data, size_t size);
/// extractBudget on a title and acceptItem with a filter, both made from the bytes.
void fuzzBudgetFilter(const uint8_t* data, size_t size);
/// parseFeedDate on the bytes as UTF-8 text.
void fuzzFeedDate(const uint8_t* data, size_t size);
/// The bytes as a settings file: every load, every save, and a reload of what was saved.
void fuzzSettingsFile(const uint8_t* data, size_t size);
/// splitList with a separator and a text made from the bytes.
void fuzzSplitList(const uint8_t* data, size_t size);
/// readVersionAnswer on the bytes as the version server's answer.
void fuzzVersionAnswer(const uint8_t* data, size_t size);

struct FuzzTarget
{
    const char* name; ///< the folder of its inputs: fuzz/corpus/<name>, fuzz/crashes/<name>
    FuzzBody body;
};

inline constexpr std::array<FuzzTarget, 6> kFuzzTargets = {{
    {"feedreader", fuzzFeedReader},
    {"budgetfilter", fuzzBudgetFilter},
    {"feeddate", fuzzFeedDate},
    {"settingsfile", fuzzSettingsFile},
    {"splitlist", fuzzSplitList},
    {"versionanswer", fuzzVersionAnswer},
}};

} // namespace kestrova::fuzz
