// The typeface read from memory must draw and space text exactly as JUCE's
// own typeface from the same bytes does; only the way there differs.
#include "platform/MemoryTypeface.h"

#include "gui/look/EmbeddedTypefaces.h"

#include <gtest/gtest.h>

namespace
{
    // Builds JUCE's own typeface from the same embedded bytes, as the reference for every
    // comparison.
    juce::Typeface::Ptr juceFaceFrom (const hvk::EmbeddedTypefaces::FontFile& file)
    {
        return juce::Typeface::createSystemTypefaceFor (file.data, file.size);
    }
} // namespace

TEST (MemoryTypeface, GlyphsAdvancesAndKerningMatchJucesOwnFace)
{
    // Kerned capital pairs, digits with units, punctuation, accented letters and the euro sign,
    // and letter pairs that fonts often join.
    const juce::String texts[] = { "AV To Wa Yo LT", "20 Hz 1.2k -18 dB", "Default (Bright)", "ÄÖÜ äöü ß €", "fi ff ." };

    for (const auto faceKind : { hvk::EmbeddedTypefaces::Face::book, hvk::EmbeddedTypefaces::Face::bold })
    {
        const auto file = hvk::EmbeddedTypefaces::getFontFile (faceKind);
        const auto ours = hvk::MemoryTypeface::create (file.data, file.size);
        const auto juces = juceFaceFrom (file);
        ASSERT_NE (ours, nullptr);
        ASSERT_NE (juces, nullptr);

        EXPECT_EQ (ours->getName(), juces->getName());
        EXPECT_EQ (ours->getStyle(), juces->getStyle());
        EXPECT_FLOAT_EQ (ours->getAscent(), juces->getAscent());
        // Kerning must change the width, so the equal widths below cannot come from two faces that
        // both ignore kerning.
        EXPECT_NE (ours->getStringWidth ("AV"), ours->getStringWidth ("A") + ours->getStringWidth ("V")) << "a kerned pair";

        for (const auto& text : texts)
        {
            SCOPED_TRACE (text);
            EXPECT_FLOAT_EQ (ours->getStringWidth (text), juces->getStringWidth (text));

            juce::Array<int> ourGlyphs, juceGlyphs;
            juce::Array<float> ourOffsets, juceOffsets;
            ours->getGlyphPositions (text, ourGlyphs, ourOffsets);
            juces->getGlyphPositions (text, juceGlyphs, juceOffsets);
            // Glyph indices must match exactly, not only the widths.
            EXPECT_EQ (ourGlyphs, juceGlyphs);
            ASSERT_EQ (ourOffsets.size(), juceOffsets.size());
            for (int i = 0; i < ourOffsets.size(); ++i)
                EXPECT_FLOAT_EQ (ourOffsets[i], juceOffsets[i]) << i;

            for (const auto glyph : ourGlyphs)
            {
                juce::Path ourShape, juceShape;
                ours->getOutlineForGlyph (glyph, ourShape);
                juces->getOutlineForGlyph (glyph, juceShape);
                // Outlines are compared by their bounding boxes only; ASSERT stops at the first
                // glyph that differs.
                ASSERT_EQ (ourShape.getBounds(), juceShape.getBounds()) << glyph;
            }
        }
    }
}

TEST (MemoryTypeface, BytesThatAreNoFontGiveNoTypeface)
{
    const char junk[] = "not a font at all";
    // Bytes that are not a font and a null pointer with size zero must both give a null Ptr.
    EXPECT_EQ (hvk::MemoryTypeface::create (junk, sizeof (junk)), nullptr);
    EXPECT_EQ (hvk::MemoryTypeface::create (nullptr, 0), nullptr);
}
