// Arbitrary bytes as a session state from the host (setStateInformation).
// Beyond the sanitizers' checks: whatever a load leaves must save a state
// that restores to exactly itself, so no load can make the next session
// unreadable or grow it on every save.

#include "fuzz/FuzzedProcessor.h"

#include <cstdlib>

namespace
{
    juce::MemoryBlock saveState (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static fuzz::FuzzedProcessor instance;
    auto& processor = instance.restarted();

    processor.setStateInformation (data, static_cast<int> (size));

    const auto saved = saveState (processor);
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    if (saveState (processor) != saved)
        std::abort();

    return 0;
}
