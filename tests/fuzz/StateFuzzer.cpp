// Arbitrary bytes as a session state from the host (setStateInformation).
// Beyond the sanitizers' checks: whatever a load leaves must save a state
// that restores to exactly itself, so no load can make the next session
// unreadable or grow it on every save.

#include "FuzzSupport.h"

#include "processor/QuorlinAudioProcessor.h"

#include <cstdlib>
#include <memory>

namespace
{
    struct Instance
    {
        Instance()
        {
            fuzz::initialise();
            processor = std::make_unique<QuorlinAudioProcessor>();
            processor->getStateInformation (defaults);
        }

        std::unique_ptr<QuorlinAudioProcessor> processor;
        juce::MemoryBlock defaults;
    };

    juce::MemoryBlock saveState (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Instance instance;
    auto& processor = *instance.processor;

    // Every input starts from the same instance state.
    processor.setStateInformation (instance.defaults.getData(), static_cast<int> (instance.defaults.getSize()));

    processor.setStateInformation (data, static_cast<int> (size));

    const auto saved = saveState (processor);
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    if (saveState (processor) != saved)
        std::abort();

    return 0;
}
