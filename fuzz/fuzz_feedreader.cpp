// libFuzzer target: the feed reader: readFeed and makeFeedItem on raw bytes, in any encoding
// (fuzz/FuzzEntries.h).

#include "fuzz/FuzzerMain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kestrova::fuzz::runFuzzBody(kestrova::fuzz::fuzzFeedReader, data, size);
}
