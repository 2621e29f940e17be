#pragma once

#include "platform/FallbackFaces.h"
#include "platform/MemoryTypeface.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace hvk
{
    /** One of the editor's own faces, which draws every character it lacks
        with a face that has it. JUCE 7 has no font fallback on Linux: a face
        draws a character it has no glyph for as its missing glyph (an empty
        one in the embedded faces), so typed text lost those characters.

        Each character goes to the own face when it has a glyph (and control
        characters always), else to the face `fallback` finds for it, else
        to the own face again. Glyph numbers stay character codes, as in
        every JUCE typeface on Linux; widths, kerning (within a run of one
        face), outlines and edge tables are each answered by the face that
        draws the character, so what is laid out is what is drawn. A
        fallback glyph is scaled so that its em matches the own face's, on
        the own face's baseline; ascent, descent and height stay the own
        face's, so lines keep their height.

        Text the own face draws whole comes out exactly as the own face alone
        draws it. Message thread, like every typeface. */
    class FallbackTypeface : public juce::Typeface
    {
    public:
        /** The wrapped face, or nullptr when `ownFace` is null. `bold` asks
            `fallback` for bold faces. */
        static juce::Typeface::Ptr wrap (MemoryTypeface::Ptr ownFace, std::shared_ptr<FallbackFaces> fallback, bool bold);

        float getAscent() const override;
        float getDescent() const override;
        float getHeightToPointsFactor() const override;
        float getStringWidth (const juce::String& text) override;
        void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
        bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
        juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
        bool isHinted() const override;

    private:
        /** The face that draws a character, and the factor from its units to the own face's. */
        struct Source
        {
            MemoryTypeface* face;
            float scale;

            bool operator== (const Source& other) const noexcept { return face == other.face; }
        };

        FallbackTypeface (MemoryTypeface::Ptr ownFace, std::shared_ptr<FallbackFaces> fallback, bool bold);

        struct Run
        {
            Source source;
            juce::String text;
        };

        Source sourceFor (juce::juce_wchar character);

        /** The longest runs of characters that one face draws, in order; false
            (and no runs) when the own face draws the whole text. */
        bool splitIntoRuns (const juce::String& text, std::vector<Run>& runs);

        const MemoryTypeface::Ptr own;
        const std::shared_ptr<FallbackFaces> fallback;
        const bool bold;

        JUCE_DECLARE_NON_COPYABLE (FallbackTypeface)
    };
} // namespace hvk
