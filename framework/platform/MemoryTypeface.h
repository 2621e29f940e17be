#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <memory>

namespace hvk
{
    /** A typeface read from a font file held in memory, drawn through
        FreeType exactly as JUCE draws its own faces on Linux: unhinted glyph
        outlines in units of ascent + descent, loaded as they are first used,
        with the kerning of the legacy `kern` table as FreeType reads it.

        JUCE's own typeface from memory (Typeface::createSystemTypefaceFor
        with data) first builds its list of every font installed on the
        system, opening each file: the first editor of a process would pay
        for that, hundreds of milliseconds on a desktop with many fonts,
        although the faces it asks for are its own. This one opens only the
        file it is given.

        The bytes are copied; the typeface needs nothing else to live on.
        Like any typeface, used from the message thread. */
    class MemoryTypeface : public juce::CustomTypeface
    {
    public:
        /** Null when FreeType cannot read the data as a font. */
        static juce::Typeface::Ptr create (const void* data, std::size_t size);

        ~MemoryTypeface() override;

        bool loadGlyphIfPossible (juce::juce_wchar character) override;

    private:
        struct Face;

        explicit MemoryTypeface (std::unique_ptr<Face> faceToUse);

        std::unique_ptr<Face> face;

        JUCE_DECLARE_NON_COPYABLE (MemoryTypeface)
    };
} // namespace hvk
