// libFuzzer target: the settings file: load, save and reload (fuzz/FuzzEntries.h).

#include "fuzz/FuzzerMain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kestrova::fuzz::runFuzzBody(kestrova::fuzz::fuzzSettingsFile, data, size);
}
