#pragma once

// One processor for the whole fuzzing run, set back to the state it started
// with before each input, so that no input depends on the ones before it.

#include "fuzz/FuzzSupport.h"

#include "processor/QuorlinAudioProcessor.h"

#include <memory>

namespace fuzz
{
    class FuzzedProcessor
    {
    public:
        FuzzedProcessor()
        {
            initialise();
            processor = std::make_unique<QuorlinAudioProcessor>();
            processor->getStateInformation (startingState);
        }

        /** The processor, back in the state it was made with. */
        QuorlinAudioProcessor& restarted()
        {
            processor->setStateInformation (startingState.getData(), static_cast<int> (startingState.getSize()));
            return *processor;
        }

    private:
        std::unique_ptr<QuorlinAudioProcessor> processor;
        juce::MemoryBlock startingState;
    };
} // namespace fuzz
