#pragma once

// What every fuzz harness shares: a private user folder for the process, and
// JUCE's message machinery on the fuzzing thread.

#include "fuzz/TimeLimit.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz
{
    /** Once per process: points HOME and XDG_CONFIG_HOME at a new folder
        below /tmp (removed at exit), makes this thread JUCE's message
        thread and silences the log. Returns the data folder. */
    juce::File initialise();

    /** Replaces the file's content with the bytes; aborts when it cannot,
        since every later result would be meaningless. */
    void writeBytes (const juce::File& file, const uint8_t* data, size_t size);

    /** Removes the folder and everything below it by the bytes of their
        names, with the system's own calls: juce::File reads past the end of
        names that are not UTF-8. Links are removed, never followed, and the
        walk stays on the folder's file system. What cannot be removed is
        left. */
    void removeFolder (const std::string& path);
} // namespace fuzz
