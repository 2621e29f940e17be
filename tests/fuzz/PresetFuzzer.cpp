// Arbitrary bytes as a preset file, loaded as the editor asks for it: a
// `loadprogram` event posted into the processor's mailbox.

#include "FuzzSupport.h"

#include "core/Identifiers.h"
#include "core/PresetFiles.h"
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
            presetFile = hvk::getPresetsFolder().getChildFile ("Fuzzed." + hvk::presetFileExtension());
        }

        std::unique_ptr<QuorlinAudioProcessor> processor;
        juce::MemoryBlock defaults;
        juce::File presetFile;
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Instance instance;
    auto& processor = *instance.processor;

    processor.setStateInformation (instance.defaults.getData(), static_cast<int> (instance.defaults.getSize()));
    fuzz::writeBytes (instance.presetFile, data, size);

    juce::ValueTree event (hvk::id::loadprogram);
    event.setProperty (hvk::id::filepath, instance.presetFile.getFullPathName(), nullptr);
    processor.guiEventsTree.appendChild (event, nullptr);

    // The mailbox handles an event at once and empties itself.
    if (processor.guiEventsTree.getNumChildren() != 0 || processor.presetLoading)
        std::abort();

    return 0;
}
