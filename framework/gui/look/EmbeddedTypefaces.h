#pragma once

#include "platform/MemoryTypeface.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <optional>

namespace hvk
{
    /** The family name under which the editor asks for its own two faces. */
    inline constexpr const char* embeddedFamilyName = "Mevola";

    /** The editor's two faces, Book and Bold, made from the TrueType files that
        the library carries, and the rule for which font requests they serve.

        The look-and-feel owns one of these and asks find() first in its typeface
        lookup; where find() gives nothing, JUCE's own lookup answers. Typefaces
        are reference-counted, so fonts made from them outlive this object safely.
        Message thread (like all font lookups through a look-and-feel). */
    class EmbeddedTypefaces
    {
    public:
        enum class Face
        {
            book,
            bold
        };

        /** A font file stored in the library: its bytes and their count. */
        struct FontFile
        {
            const void* data;
            std::size_t size;
        };

        static FontFile getFontFile (Face face) noexcept;

        /** Which face draws a request for this family and style: the family must
            be "Mevola" or JUCE's default sans-serif name (compared exactly); a
            style holding the whole word "Bold" (any case) takes the Bold face,
            every other style the Book face. No face for any other family. */
        static std::optional<Face> faceFor (const juce::String& family, const juce::String& style);

        /** Loads both faces from the stored files. */
        EmbeddedTypefaces();

        /** The face that draws this font, or nullptr when the font is not of
            the embedded family or its face could not be loaded. */
        juce::Typeface::Ptr find (const juce::Font& font) const;

        /** The loaded face, nullptr if its file did not load. */
        MemoryTypeface::Ptr get (Face face) const;

    private:
        MemoryTypeface::Ptr book;
        MemoryTypeface::Ptr bold;

        JUCE_DECLARE_NON_COPYABLE (EmbeddedTypefaces)
    };
} // namespace hvk
