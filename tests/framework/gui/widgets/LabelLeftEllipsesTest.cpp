// The left-ellipsis label: which tail of a long name it shows, and where.
#include "framework/gui/EditorTestSupport.h"

#include "gui/widgets/LabelLeftEllipses.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    // Lays the text out as one line and takes the width of the glyphs' bounding box with
    // whitespace included, so leading and trailing spaces count.
    float measured (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (font, text, 0.0f, 0.0f);
        return arrangement.getBoundingBox (0, -1, true).getWidth();
    }

    /** The search as the rule states it: every tail measured on its own,
        from the longest down. */
    std::optional<juce::String> naiveShortened (const juce::Font& font, const juce::String& text, int availableWidth)
    {
        const auto limit = static_cast<float> (availableWidth);

        // nullopt means the whole text fits and is shown as it is.
        if (measured (font, text) <= limit)
            return std::nullopt;

        const auto ellipsisWidth = measured (font, "..");

        // k starts at 1, so at least one character is dropped, and stops before the length, so a
        // tail keeps at least one character. Tails are tried longest first, so the first that fits
        // beside the ellipsis, with half a pixel to spare, is the longest one.
        for (int k = 1; k < text.length(); ++k)
        {
            const auto tail = text.substring (k);
            if (measured (font, tail) + ellipsisWidth + 0.5f <= limit)
                return ".." + tail;
        }

        // Not even the last character fits with the ellipsis, so the text is left whole.
        return std::nullopt;
    }

    struct LabelInEditor
    {
        LabelInEditor()
        {
            editor.addAndMakeVisible (label);
            label.setColour (juce::Label::textColourId, juce::Colours::black);
            label.setColour (juce::Label::backgroundColourId, juce::Colours::white);
            label.setFont (juce::Font ("Mevola", "Regular", 15.0f));
            // The 5-pixel left and right border is what the positions in the placement test are
            // measured against.
            label.setBorderSize ({ 1, 5, 1, 5 });
        }

        juce::Image render() { return label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f); }

        /** Columns and rows that hold any dark pixel. */
        juce::Rectangle<int> inkBounds()
        {
            const auto image = render();
            juce::Rectangle<int> ink;
            // The first dark pixel starts the rectangle and each later one widens it; with no ink
            // the result stays empty.
            auto first = true;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                    {
                        const juce::Rectangle<int> pixel (x, y, 1, 1);
                        ink = first ? pixel : ink.getUnion (pixel);
                        first = false;
                    }

            return ink;
        }

        quorlin::test::EditorTestProcessor processor;
        quorlin::test::TestEditor editor { processor };
        // Declared last, so the label is destroyed before the editor it was added to, and the
        // processor is built before the editor that takes it.
        hvk::LabelLeftEllipses label;
    };
} // namespace

TEST (LabelLeftEllipses, ShowsTheSameTailAsMeasuringEveryTailOnItsOwn)
{
    LabelInEditor installed; // the embedded faces, as an editor serves them

    const juce::String names[] = {
        "Init",
        "Bright vocal air",
        "A rather long preset name that will not fit",
        "WWWWWWWWWWWWWWWWWWWWWW",
        "iiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
        "Kerning: AVATAR To Ty Wa",
        "  spaces   around  ",
        juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f\x65 \xe2\x80\x93 \xc3\xa9t\xc3\xa9 \xe2\x88\x9e"),
        "ab",
    };

    const juce::Font fonts[] = { juce::Font ("Mevola", "Regular", 15.0f),
                                 juce::Font ("Mevola", "Bold", 13.0f).withExtraKerningFactor (0.03f) };

    for (const auto& font : fonts)
        for (const auto& name : names)
            for (const auto width : { 0, 3, 8, 12, 20, 37, 60, 100, 150, 400 })
            {
                SCOPED_TRACE (name + " at " + juce::String (width) + " in " + font.getTypefaceStyle());
                // The names cover wide, narrow, kerned, space-padded and non-ASCII characters.
                // They run in two fonts, one of them with extra kerning, at widths from zero up to
                // wider than any name.
                EXPECT_EQ (hvk::LabelLeftEllipses::shortenFromLeft (font, name, width), naiveShortened (font, name, width));
            }
}

TEST (LabelLeftEllipses, KeepsTheTextWhenItFitsAndWhenNothingFits)
{
    LabelInEditor installed;
    const auto font = juce::Font ("Mevola", "Regular", 15.0f);
    const juce::String name = "Vocal air";

    // Rounding the measured width up gives a width that holds the whole name, so nothing is
    // shortened.
    const auto fullWidth = static_cast<int> (std::ceil (measured (font, name)));
    EXPECT_EQ (hvk::LabelLeftEllipses::shortenFromLeft (font, name, fullWidth), std::nullopt);
    EXPECT_EQ (hvk::LabelLeftEllipses::shortenFromLeft (font, "", 0), std::nullopt);

    // ".." and the last character need this much; one pixel less shows all.
    const auto smallest = static_cast<int> (std::ceil (measured (font, "..") + measured (font, "r") + 0.5f));
    EXPECT_EQ (hvk::LabelLeftEllipses::shortenFromLeft (font, name, smallest), juce::String ("..r"));
    EXPECT_EQ (hvk::LabelLeftEllipses::shortenFromLeft (font, name, smallest - 1), std::nullopt);
    // At a width of 1 the ellipsis alone cannot fit, and a single character has no shorter tail to
    // try.
    EXPECT_EQ (hvk::LabelLeftEllipses::shortenFromLeft (font, "W", 1), std::nullopt); // one character has no tail
}

TEST (LabelLeftEllipses, AShortenedNameSitsTopRightAndAFittingOneKeepsItsJustification)
{
    LabelInEditor view;
    view.label.setBounds (0, 0, 300, 40);
    view.label.setJustificationType (juce::Justification::centredLeft);
    view.label.setText ("Vocal air", juce::dontSendNotification);

    const auto fitting = view.inkBounds();
    EXPECT_LE (fitting.getX(), 8);             // left, inside the 5-pixel border
    EXPECT_NEAR (fitting.getCentreY(), 20, 3); // vertically centred

    // 300 pixels holds the short name; at 90 the long name must be shortened.
    view.label.setSize (90, 40);
    view.label.setText ("A rather long preset name that ends in Vocal air", juce::dontSendNotification);
    const auto shortened = view.inkBounds();

    // 90 minus the 5-pixel border, with 3 pixels of slack for the glyph edge.
    EXPECT_GE (shortened.getRight(), 90 - 5 - 3); // right edge, inside the border
    EXPECT_LE (shortened.getY(), 6);              // at the top of the text area
    // Only the drawn text is shortened; getText still returns the full name.
    EXPECT_EQ (view.label.getText(), "A rather long preset name that ends in Vocal air");

    EXPECT_TRUE (testsupport::matchesReference (view.render(), testsupport::referenceFolder ("framework/gui"),
                                                "label-left-ellipses"));
}
