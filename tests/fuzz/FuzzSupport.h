#pragma once

// What every fuzz harness shares: a private user folder for the process, and
// JUCE's message machinery on the fuzzing thread.

#include "fuzz/TimeLimit.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

namespace fuzz
{
    /** Once per process: points HOME and XDG_CONFIG_HOME at a new folder
        below /tmp (removed at exit), makes this thread JUCE's message
        thread and silences the log. Returns the data folder. */
    juce::File initialise();

    /** Replaces the file's content with the bytes; aborts when it cannot,
        since every later result would be meaningless. */
    void writeBytes (const juce::File& file, const uint8_t* data, size_t size);
} // namespace fuzz
