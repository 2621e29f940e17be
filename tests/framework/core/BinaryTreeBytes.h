#pragma once

// Hand-written pieces of JUCE's binary data-tree form, for feeding readers
// bytes that ValueTree::writeToStream would never produce.

#include <juce_core/juce_core.h>

#include <string>

namespace binarytree
{
    /** Writes a property value holding `text` as raw bytes, valid UTF-8 or not. */
    inline void writeRawText (juce::MemoryOutputStream& out, const std::string& text)
    {
        out.writeCompressedInt (static_cast<int> (text.size()) + 2);
        out.writeByte (5); // JUCE's marker for a text value
        out.write (text.data(), text.size());
        out.writeByte (0);
    }

    /** Everything written to `out`, as bytes. */
    inline std::string bytesOf (const juce::MemoryOutputStream& out)
    {
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }
} // namespace binarytree
