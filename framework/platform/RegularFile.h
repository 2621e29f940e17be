#pragma once

#include <juce_core/juce_core.h>

namespace hvk::platform
{
    /** Reads the whole of a file that came from outside (a preset, a colour
        scheme, a path a user picked) into `bytes`, which it replaces.

        Only a regular file is read, and at most `largestBytes` of it: the
        type is checked before opening, the file is opened without blocking
        (a FIFO opened for reading would wait for a writer), and the open file
        is checked again, in case the name was swapped in between. So neither
        a FIFO, a device such as /dev/zero, nor a link to one can hang the
        caller or fill its memory. Fails, saying why with the path, for a
        missing, unreadable, oversized or non-regular file; `bytes` is then
        empty. Any thread. */
    juce::Result readRegularFile (const juce::File& file, size_t largestBytes, juce::MemoryBlock& bytes);
} // namespace hvk::platform
