// Arbitrary bytes as a preset file, loaded as the editor asks for it: a
// `loadprogram` event posted into the processor's mailbox. The load stays
// within the reading time limit, and what it leaves saves a state that
// restores to exactly itself.

#include "fuzz/FuzzedProcessor.h"

#include "core/Identifiers.h"
#include "core/PresetFiles.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static fuzz::FuzzedProcessor instance;
    static const auto presetFile = hvk::getPresetsFolder().getChildFile ("Fuzzed." + hvk::presetFileExtension());
    auto& processor = instance.restarted();

    fuzz::writeBytes (presetFile, data, size);

    juce::ValueTree event (hvk::id::loadprogram);
    event.setProperty (hvk::id::filepath, presetFile.getFullPathName(), nullptr);

    {
        const fuzz::TimeLimit limit ("loading the preset", fuzz::readingLimit);
        processor.guiEventsTree.appendChild (event, nullptr);
    }

    // The mailbox handles an event at once and empties itself.
    if (processor.guiEventsTree.getNumChildren() != 0 || processor.presetLoading)
        std::abort();

    fuzz::expectSavedStateRestoresToItself (processor);
    return 0;
}
