/*
 * Checks the two embedded faces, book and bold: that each draws every character the editor uses
 * with a glyph of its own, that kerning changes pair widths, that bold sets wider than book, and
 * that JUCE's font lookup reaches them. For lookup, the fixture installs a look-and-feel that asks
 * the embedded faces first and JUCE second. It clears JUCE's typeface cache in both SetUp and
 * TearDown, so no test gets a typeface cached under another look-and-feel. Resolved typefaces are
 * compared by pointer with what the faces object hands out.
 */
#include "gui/look/EmbeddedTypefaces.h"
#include "gui/look/FontHelpers.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    using Face = hvk::EmbeddedTypefaces::Face;

    // Pairs each face with the label that SCOPED_TRACE prints, so a failure names the face it came
    // from.
    struct NamedFace
    {
        Face face;
        const char* name;
    };

    const NamedFace bothFaces[] = { { Face::book, "Book" }, { Face::bold, "Bold" } };

    // Passes the character code as the glyph number and returns the path as a string, so two
    // outlines compare by value. The const_cast is needed because getOutlineForGlyph is not const.
    juce::String outlineOf (const juce::Typeface& typeface, juce::juce_wchar character)
    {
        juce::Path outline;
        const_cast<juce::Typeface&> (typeface).getOutlineForGlyph ((int) character, outline);
        return outline.toString();
    }

    float widthOf (juce::Typeface& typeface, const juce::String& text)
    {
        return typeface.getStringWidth (text);
    }

    /** Stands in for the framework's look-and-feel: it resolves fonts through
        the embedded faces first, then through JUCE, as the real one does. */
    class EmbeddedFacesLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
        {
            // A null pointer from find means the embedded faces do not claim this font, for
            // instance family "mevola". JUCE's own lookup then picks the typeface.
            if (auto face = faces.find (font))
                return face;

            return LookAndFeel_V4::getTypefaceForFont (font);
        }

        hvk::EmbeddedTypefaces faces;
    };

    class EmbeddedTypefacesLookup : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            juce::Typeface::clearTypefaceCache();
        }

        void TearDown() override
        {
            // The default is reset before the lookAndFeel member is destroyed after TearDown.
            // Otherwise JUCE would keep a pointer to a destroyed object.
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            juce::Typeface::clearTypefaceCache();
        }

        // Returns the raw pointer only for identity comparisons against faces.get.
        juce::Typeface* resolve (const juce::Font& font) { return font.getTypefacePtr().get(); }

        EmbeddedFacesLookAndFeel lookAndFeel;
    };
} // namespace

TEST (EmbeddedTypefaces, BothFacesDrawEveryCharacterTheEditorUses)
{
    const hvk::EmbeddedTypefaces faces;
    const juce::juce_wchar surelyMissing = 0xE000; // private use: no face maps it
    const juce::juce_wchar thinSpace = 0x2009;

    juce::String drawn = juce::CharPointer_UTF8 ("\xe2\x88\x9e\xe2\x88\x92\xef\xac\x81\xef\xac\x82"); // ∞ − ﬁ ﬂ
    for (juce::juce_wchar c = '0'; c <= '9'; ++c)
        drawn += juce::String::charToString (c);
    for (juce::juce_wchar c = 'A'; c <= 'Z'; ++c)
        drawn += juce::String::charToString (c) + juce::String::charToString (c + ('a' - 'A'));

    for (const auto& [face, name] : bothFaces)
    {
        SCOPED_TRACE (name);
        const auto typeface = faces.get (face);
        ASSERT_NE (typeface, nullptr);

        // A character the face lacks is drawn with its missing glyph.
        const auto missingOutline = outlineOf (*typeface, surelyMissing);
        const auto missingWidth = widthOf (*typeface, juce::String::charToString (surelyMissing));

        for (auto c : drawn)
            EXPECT_NE (outlineOf (*typeface, c), missingOutline) << "U+" << juce::String::toHexString ((int) c).toUpperCase();

        // The thin space has no outline; what makes it real is its own advance.
        const auto thinSpaceWidth = widthOf (*typeface, juce::String::charToString (thinSpace));
        // The thin space draws no outline, so the outline check cannot prove it. It must have a
        // positive advance that differs from the missing glyph's and is narrower than an ordinary
        // space.
        EXPECT_GT (thinSpaceWidth, 0.0f);
        EXPECT_NE (thinSpaceWidth, missingWidth);
        EXPECT_LT (thinSpaceWidth, widthOf (*typeface, " "));
    }
}

TEST (EmbeddedTypefaces, KerningReachesJuceFromTheLegacyTable)
{
    const hvk::EmbeddedTypefaces faces;
    const char* kernedPairs[] = { "AV", "To", "Ty" };

    for (const auto& [face, name] : bothFaces)
    {
        const auto typeface = faces.get (face);
        ASSERT_NE (typeface, nullptr);

        for (auto pair : kernedPairs)
        {
            SCOPED_TRACE (juce::String (name) + " " + pair);
            const juce::String text (pair);
            const auto separate = widthOf (*typeface, text.substring (0, 1)) + widthOf (*typeface, text.substring (1));
            // Kerning must shorten the pair by more than 0.01. For example, if "A" and "V" are
            // each 0.6 wide, "AV" must measure below 1.19.
            EXPECT_LT (widthOf (*typeface, text), separate - 0.01f);
        }
    }
}

TEST (EmbeddedTypefaces, TheTwoFacesDiffer)
{
    const hvk::EmbeddedTypefaces faces;
    ASSERT_NE (faces.get (Face::book), nullptr);
    ASSERT_NE (faces.get (Face::bold), nullptr);

    // Equal text measured in both faces: bold must come out wider.
    EXPECT_GT (widthOf (*faces.get (Face::bold), "Quorlin"), widthOf (*faces.get (Face::book), "Quorlin"));
}

TEST_F (EmbeddedTypefacesLookup, FamilyAndStyleChooseTheFace)
{
    struct Case
    {
        juce::String family;
        juce::String style;
        std::optional<Face> expected;
    };

    const auto sans = juce::Font::getDefaultSansSerifFontName();
    // The cases show that style matching ignores case, that "SemiBold" goes to book even though it
    // contains "Bold", and that an italic bold still goes to bold. An empty optional means JUCE's
    // fallback must answer.
    const Case cases[] = {
        { "Mevola", "Bold", Face::bold },
        { "Mevola", "bold", Face::bold },
        { "Mevola", "Bold Italic", Face::bold },
        { "Mevola", "SemiBold", Face::book },
        { "Mevola", "Regular", Face::book },
        { "Mevola", "", Face::book },
        { sans, "Bold", Face::bold },
        { sans, "Regular", Face::book },
        { "", "Regular", Face::book },         // JUCE gives a nameless font the default sans-serif family
        { "mevola", "Regular", std::nullopt }, // family names compare exactly
        { "DejaVu Sans", "Bold", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("family '" + c.family + "', style '" + c.style + "'");
        const auto* resolved = resolve (juce::Font (c.family, c.style, 13.0f));

        if (c.expected.has_value())
        {
            EXPECT_EQ (resolved, lookAndFeel.faces.get (*c.expected).get());
        }
        else
        {
            // Without an expected face, the test asserts only that neither embedded face was
            // chosen.
            EXPECT_NE (resolved, lookAndFeel.faces.get (Face::book).get());
            EXPECT_NE (resolved, lookAndFeel.faces.get (Face::bold).get());
        }
    }
}

TEST_F (EmbeddedTypefacesLookup, JuceDefaultFontsUseTheEmbeddedFaces)
{
    EXPECT_EQ (resolve (juce::Font (13.0f)), lookAndFeel.faces.get (Face::book).get());
    // A Font built from a height and a style flag, with no family, must still resolve to the
    // embedded faces.
    EXPECT_EQ (resolve (juce::Font (13.0f, juce::Font::bold)), lookAndFeel.faces.get (Face::bold).get());
}

TEST_F (EmbeddedTypefacesLookup, RegularHelpersGiveTheBookFaceAtTheirHeight)
{
    const std::pair<juce::Font, float> helpers[] = {
        { hvk::fontRegular10(), 10.0f },
        { hvk::fontRegular13(), 13.0f },
        { hvk::fontRegular15(), 15.0f },
    };

    for (const auto& [font, height] : helpers)
    {
        SCOPED_TRACE (height);
        // Each helper must carry its nominal height and the "Regular" style, and must resolve to
        // the book face.
        EXPECT_FLOAT_EQ (font.getHeight(), height);
        EXPECT_EQ (font.getTypefaceStyle(), "Regular");
        EXPECT_EQ (resolve (font), lookAndFeel.faces.get (Face::book).get());
    }
}
