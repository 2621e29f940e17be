// Arbitrary bytes as a session state from the host (setStateInformation).
// Beyond the sanitizers' checks: a restore stays within the reading time
// limit, and whatever a load leaves must save a state that restores to
// exactly itself, so no load can make the next session unreadable or grow it
// on every save.

#include "fuzz/FuzzedProcessor.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static fuzz::FuzzedProcessor instance;
    auto& processor = instance.restarted();

    {
        const fuzz::TimeLimit limit ("restoring the state", fuzz::readingLimit);
        processor.setStateInformation (data, static_cast<int> (size));
    }

    fuzz::expectSavedStateRestoresToItself (processor);
    return 0;
}
