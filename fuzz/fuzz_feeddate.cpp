// libFuzzer target: the feed's publication dates (fuzz/FuzzEntries.h).

#include "fuzz/FuzzerMain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kestrova::fuzz::runFuzzBody(kestrova::fuzz::fuzzFeedDate, data, size);
}
