#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <memory>

namespace hvk
{
    /** A typeface read from a font file held in memory (or opened from a
        file on disk), drawn through FreeType exactly as JUCE draws its own
        faces on Linux: unhinted glyph outlines in units of ascent + descent,
        loaded as they are first used, with the kerning of the legacy `kern`
        table as FreeType reads it.

        JUCE's own typeface from memory (Typeface::createSystemTypefaceFor
        with data) first builds its list of every font installed on the
        system, opening each file: the first editor of a process would pay
        for that, hundreds of milliseconds on a desktop with many fonts,
        although the faces it asks for are its own. This one opens only the
        file it is given.

        The bytes are copied; the typeface needs nothing else to live on. A
        face opened from a file reads that file as glyphs are first used, so
        the file must stay where it is (installed system fonts do).
        Like any typeface, used from the message thread. */
    class MemoryTypeface : public juce::CustomTypeface
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<MemoryTypeface>;

        /** Null when FreeType cannot read the data as a font. */
        static Ptr create (const void* data, std::size_t size);

        /** Face `faceIndex` of a font file (a collection holds several; the
            upper 16 bits name a variable font's instance, as FreeType and
            fontconfig count them). Null when FreeType cannot read it as a
            font of outlines. */
        static Ptr open (const juce::File& file, long faceIndex);

        ~MemoryTypeface() override;

        /** True when the font maps the character to a glyph of its own, false
            when it would draw its missing glyph (.notdef) instead. */
        bool hasGlyphFor (juce::juce_wchar character) const noexcept;

        /** The size of the em square as a fraction of the typeface's height
            (ascent + descent, JUCE's unit for a font's height): multiply by a
            font's height for its em in pixels. Zero when the font gives no em. */
        float getEmHeight() const noexcept;

        bool loadGlyphIfPossible (juce::juce_wchar character) override;

    private:
        struct Face;

        explicit MemoryTypeface (std::unique_ptr<Face> faceToUse);

        std::unique_ptr<Face> face;

        JUCE_DECLARE_NON_COPYABLE (MemoryTypeface)
    };
} // namespace hvk
