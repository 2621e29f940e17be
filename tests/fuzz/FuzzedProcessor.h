#pragma once

// One processor for the whole fuzzing run, set back to the state it started
// with before each input, so that no input depends on the ones before it.

#include "fuzz/FuzzSupport.h"

#include "processor/QuorlinAudioProcessor.h"

#include <cstdlib>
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

    /** Aborts unless the state the processor saves now restores to exactly
        itself: what a reader accepted must be written in a form it reads again. */
    inline void expectSavedStateRestoresToItself (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        {
            const TimeLimit limit ("restoring the saved state", readingLimit);
            processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        }

        juce::MemoryBlock savedAgain;
        processor.getStateInformation (savedAgain);
        if (savedAgain != saved)
            std::abort();
    }
} // namespace fuzz
