#pragma once

// What every libFuzzer executable of this folder runs for an input.

#include "fuzz/FuzzEntries.h"

#include <cstdio>
#include <cstdlib>

namespace kestrova::fuzz {

/// Runs `body` on one input. A broken property becomes a crash, which libFuzzer records with
/// the input that caused it.
inline int runFuzzBody(FuzzBody body, const uint8_t* data, size_t size)
{
    try {
        body(data, size);
    } catch (const FuzzFailure& failure) {
        std::fprintf(stderr, "Property broken: %s\n", failure.what());
        std::abort();
    }
    return 0;
}

} // namespace kestrova::fuzz
