// libFuzzer target: the version server's answer (fuzz/FuzzEntries.h).

#include "fuzz/FuzzerMain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kestrova::fuzz::runFuzzBody(kestrova::fuzz::fuzzVersionAnswer, data, size);
}
