/*
 * Wraps the editor's own face so that characters it has no glyph for are measured and drawn from a
 * shared set of fallback faces, scaled to the own face's em height. Each text call splits the
 * string into runs of consecutive characters that share a face and scale. When every character
 * comes from the own face, the whole call goes to the own face unchanged. Outlines and edge tables
 * choose each glyph's face by the same sourceFor rule as the runs, so measuring and drawing agree.
 * Ascent, descent, height factor and hinting always come from the own face.
 */
#include "gui/look/FallbackTypeface.h"

namespace hvk
{
    namespace
    {
        /** Characters laid out but never drawn (line breaks, tabs): they stay
            with the own face, whose advances the layout has always used. */
        bool isControlCharacter (juce::juce_wchar character) noexcept
        {
            // This covers C0 controls below 0x20 and DEL plus C1 controls, 0x7f up to 0x9f.
            return character < 0x20 || (character >= 0x7f && character < 0xa0);
        }
    } // namespace

    // A null own face gives a null typeface, so the caller's lookup can answer instead.
    juce::Typeface::Ptr FallbackTypeface::wrap (MemoryTypeface::Ptr ownFace, std::shared_ptr<FallbackFaces> fallback, bool bold)
    {
        if (ownFace == nullptr)
            return nullptr;

        return new FallbackTypeface (std::move (ownFace), std::move (fallback), bold);
    }

    FallbackTypeface::FallbackTypeface (MemoryTypeface::Ptr ownFace, std::shared_ptr<FallbackFaces> fallbackToUse, bool boldFaces)
        : juce::Typeface (ownFace->getName(), ownFace->getStyle())
        , own (std::move (ownFace))
        , fallback (std::move (fallbackToUse))
        , bold (boldFaces)
    {
    }

    // Line metrics never follow a fallback face, so a line's height stays the same whatever
    // characters it holds.
    float FallbackTypeface::getAscent() const { return own->getAscent(); }
    float FallbackTypeface::getDescent() const { return own->getDescent(); }
    float FallbackTypeface::getHeightToPointsFactor() const { return own->getHeightToPointsFactor(); }
    bool FallbackTypeface::isHinted() const { return own->isHinted(); }

    FallbackTypeface::Source FallbackTypeface::sourceFor (juce::juce_wchar character)
    {
        const Source ownSource { own.get(), 1.0f };

        // Without a fallback set, or when the fallback has no face for the character either, the
        // own face draws it, missing glyph and all.
        if (isControlCharacter (character) || own->hasGlyphFor (character) || fallback == nullptr)
            return ownSource;

        if (const auto face = fallback->findFaceFor (character, bold))
        {
            // The scale maps the fallback's em onto the own face's. For example, an own em of 1.0
            // and a fallback em of 1.25 give 0.8; an em of zero on either side leaves the scale at
            // 1.
            const auto ownEm = own->getEmHeight();
            const auto faceEm = face->getEmHeight();

            // The fallback keeps its faces alive for as long as it lives, and this holds it.
            return { face.get(), ownEm > 0.0f && faceEm > 0.0f ? ownEm / faceEm : 1.0f };
        }

        return ownSource;
    }

    // Returns false, leaving `runs` untouched, when every character comes from the own face at
    // scale 1; callers then pass the whole text to the own face. Otherwise `runs` covers the text
    // in order, with no empty run.
    bool FallbackTypeface::splitIntoRuns (const juce::String& text, std::vector<Run>& runs)
    {
        Source current { own.get(), 1.0f };
        auto runStart = text.getCharPointer();
        auto mixed = false;

        for (auto next = text.getCharPointer(); ! next.isEmpty();)
        {
            const auto here = next;
            const auto source = sourceFor (next.getAndAdvance());

            if (source == current)
                continue;

            // When the very first character already switches source, runStart equals here, and no
            // empty own-face run is pushed.
            if (here != runStart)
                runs.push_back ({ current, juce::String (runStart, here) });

            current = source;
            runStart = here;
            mixed = true;
        }

        if (! mixed)
            return false;

        // The last run always reaches the terminating null, because the loop only pushes runs when
        // the source changes.
        runs.push_back ({ current, juce::String (runStart, text.getCharPointer().findTerminatingNull()) });
        return true;
    }

    float FallbackTypeface::getStringWidth (const juce::String& text)
    {
        std::vector<Run> runs;

        if (! splitIntoRuns (text, runs))
            return own->getStringWidth (text);

        // Summed as getGlyphPositions sums its offsets, so the two agree.
        float x = 0.0f;

        for (const auto& run : runs)
            x += run.source.face->getStringWidth (run.text) * run.source.scale;

        return x;
    }

    void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
    {
        std::vector<Run> runs;

        if (! splitIntoRuns (text, runs))
        {
            own->getGlyphPositions (text, glyphs, xOffsets);
            return;
        }

        // As in the own face's layout, xOffsets holds one more entry than there are glyphs; the
        // single leading 0 stands for all runs.
        xOffsets.add (0.0f);
        float x = 0.0f;

        for (const auto& run : runs)
        {
            juce::Array<int> runGlyphs;
            juce::Array<float> runOffsets;
            run.source.face->getGlyphPositions (run.text, runGlyphs, runOffsets);

            glyphs.addArray (runGlyphs);

            // Each run's own leading 0 is skipped, and its later offsets are shifted by the width
            // of the runs before it.
            for (int i = 1; i < runOffsets.size(); ++i)
                xOffsets.add (x + runOffsets.getUnchecked (i) * run.source.scale);

            // A run's last offset is its scaled width, the same amount getStringWidth adds for
            // that run.
            x += runOffsets.getLast() * run.source.scale;
        }
    }

    // Glyph numbers are taken as character codes here, so sourceFor picks the same face that the
    // text runs chose.
    bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
    {
        if (glyphNumber < 0)
            return own->getOutlineForGlyph (glyphNumber, path);

        const auto source = sourceFor ((juce::juce_wchar) glyphNumber);

        if (! source.face->getOutlineForGlyph (glyphNumber, path))
            return false;

        // The outline is scaled about the origin, matching the scale its advances were given in
        // getGlyphPositions.
        if (source.scale != 1.0f)
            path.applyTransform (juce::AffineTransform::scale (source.scale));

        return true;
    }

    juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
    {
        if (glyphNumber < 0)
            return own->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

        const auto source = sourceFor ((juce::juce_wchar) glyphNumber);

        if (source.scale == 1.0f)
            return source.face->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

        // The scale is applied before the caller's transform, and the font height is scaled with
        // it.
        return source.face->getEdgeTableForGlyph (glyphNumber, juce::AffineTransform::scale (source.scale).followedBy (transform),
                                                  fontHeight * source.scale);
    }
} // namespace hvk
