// The editor's faces as every widget gets them, through the shared
// look-and-feel of an open editor: characters they lack come from an
// installed font at the embedded faces' own em, and text they draw whole is
// laid out and drawn exactly as the embedded faces alone draw it.
#include "framework/gui/EditorTestSupport.h"

#include "gui/look/EmbeddedTypefaces.h"
#include "support/InstalledFonts.h"

#include <gtest/gtest.h>

namespace
{
    using Face = hvk::EmbeddedTypefaces::Face;

    const juce::juce_wchar ideograph = 0x4E2D; // 中

    struct Layout
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
    };

    Layout layoutOf (juce::Typeface& typeface, const juce::String& text)
    {
        Layout layout;
        typeface.getGlyphPositions (text, layout.glyphs, layout.offsets);
        return layout;
    }

    juce::Path outlineOf (juce::Typeface& typeface, int glyph)
    {
        juce::Path outline;
        typeface.getOutlineForGlyph (glyph, outline);
        return outline;
    }

    class EditorFaces : public ::testing::Test
    {
    protected:
        quorlin::test::EditorTestProcessor processor;
        quorlin::test::TestEditor editor { processor };
        const hvk::EmbeddedTypefaces embedded;

        struct Weight
        {
            const char* name;
            juce::Font font;
            Face face;
        };

        const Weight weights[2] = { { "regular", juce::Font (13.0f), Face::book },
                                    { "bold", juce::Font (13.0f, juce::Font::bold), Face::bold } };
    };
} // namespace

TEST_F (EditorFaces, CharactersTheyLackComeFromAnInstalledFontAtTheirEmAndTheRestIsExactlyTheirOwn)
{
    if (testsupport::installedFontFileFor (ideograph).isEmpty())
        GTEST_SKIP() << testsupport::noInstalledFontMessage (ideograph);

    const juce::String ownTexts[] = { "AV To Wa Yo LT", juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xc3\xbc \xc3\x9f"), "Default (Bright) 1.2k -18 dB",
                                      juce::CharPointer_UTF8 ("\xef\xac\x81 \xef\xac\x82 \xe2\x88\x9e \xe2\x88\x92"), "tab\tand\nnewline" };

    for (const auto& weight : weights)
    {
        SCOPED_TRACE (weight.name);
        const auto typeface = weight.font.getTypefacePtr();
        const auto own = embedded.get (weight.face);
        ASSERT_NE (typeface, nullptr);
        ASSERT_NE (own, nullptr);
        ASSERT_FALSE (own->hasGlyphFor (ideograph));
        const auto em = own->getEmHeight(); // in units of the font's height

        // Drawn, not the embedded faces' empty missing glyph: an ideograph
        // fills most of its em square, on the line the Latin letters stand on.
        const auto shape = outlineOf (*typeface, (int) ideograph).getBounds();
        EXPECT_GT (shape.getHeight(), 0.6f * em);
        EXPECT_LT (shape.getHeight(), 1.05f * em);
        EXPECT_LT (shape.getY(), -0.5f * em);
        EXPECT_GT (shape.getBottom(), -0.2f * em);
        EXPECT_LT (shape.getBottom(), typeface->getDescent());

        // Ideographs are a whole em wide in the fonts that draw them; the
        // missing glyph was half an em.
        const auto advance = typeface->getStringWidth (juce::String::charToString (ideograph));
        EXPECT_NEAR (advance, em, 0.1f * em);

        std::unique_ptr<juce::EdgeTable> cell (typeface->getEdgeTableForGlyph ((int) ideograph, juce::AffineTransform::scale (100.0f), 100.0f));
        ASSERT_NE (cell, nullptr);
        EXPECT_NEAR ((float) cell->getMaximumBounds().getHeight(), 100.0f * shape.getHeight(), 3.0f);

        // A mixed text: each run of one face keeps that face's spacing and
        // kerning, the glyph numbers are the characters, and the offsets end
        // at the width the text is measured at.
        const auto mixed = juce::String ("AV") + juce::String::charToString (ideograph) + "AV";
        const auto layout = layoutOf (*typeface, mixed);
        ASSERT_EQ (layout.glyphs.size(), mixed.length());
        ASSERT_EQ (layout.offsets.size(), mixed.length() + 1);
        for (int i = 0; i < mixed.length(); ++i)
            EXPECT_EQ (layout.glyphs[i], (int) mixed[i]);

        const auto kerned = own->getStringWidth ("AV");
        EXPECT_FLOAT_EQ (layout.offsets[2], kerned);
        EXPECT_FLOAT_EQ (layout.offsets[3], kerned + advance);
        EXPECT_FLOAT_EQ (layout.offsets[5], 2.0f * kerned + advance);
        EXPECT_FLOAT_EQ (typeface->getStringWidth (mixed), layout.offsets.getLast());

        // Text the embedded face draws whole is laid out and drawn exactly as
        // that face alone does it.
        EXPECT_EQ (typeface->getName(), own->getName());
        EXPECT_EQ (typeface->getAscent(), own->getAscent());
        EXPECT_EQ (typeface->getDescent(), own->getDescent());

        for (const auto& text : ownTexts)
        {
            SCOPED_TRACE (text);
            const auto ours = layoutOf (*typeface, text);
            const auto alone = layoutOf (*own, text);
            EXPECT_EQ (ours.glyphs, alone.glyphs);
            EXPECT_EQ (ours.offsets, alone.offsets);
            EXPECT_EQ (typeface->getStringWidth (text), own->getStringWidth (text));

            for (const auto glyph : ours.glyphs)
                EXPECT_EQ (outlineOf (*typeface, glyph).toString(), outlineOf (*own, glyph).toString()) << glyph;
        }
    }
}
