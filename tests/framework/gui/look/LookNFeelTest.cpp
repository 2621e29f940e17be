// The look-and-feel's measuring rules: typefaces, fonts, tool-tip runs and
// placement, menu item sizes, ligatures.
#include "framework/gui/EditorTestSupport.h"

#include "gui/look/LookNFeel.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
    // Makes an empty custom typeface that carries only a family name. That is enough for tests
    // that compare face pointers. The returned Ptr holds the reference to the new face.
    juce::Typeface::Ptr makeFace (const char* name)
    {
        auto* face = new juce::CustomTypeface();
        face->setCharacteristics (name, "Regular", 0.8f, 0);
        return juce::Typeface::Ptr (face);
    }

    /** The shared look-and-feel as an open editor installs it: JUCE's
        default, with the embedded faces and the editor's colours. */
    struct InstalledLookAndFeel
    {
        // Declared before the editor because members are built in declaration order, and the
        // editor is constructed from this processor.
        quorlin::test::EditorTestProcessor processor;
        quorlin::test::TestEditor editor { processor };
        // Initialised after the editor, since declaration order decides this. The shared pointer
        // must already be set by the time it is dereferenced here.
        hvk::LookNFeel& lookAndFeel = *hvk::PluginEditor::sharedLookAndFeel;
    };

    // Lays out the text as one line at the origin and takes the width of the bounding box over all
    // glyphs (0 to -1), trailing whitespace included.
    float stringWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (font, text, 0.0f, 0.0f);
        return arrangement.getBoundingBox (0, -1, true).getWidth();
    }

} // namespace

// Own faces are returned only for the exact embedded family name or for the default sans-serif
// name. The style is matched case-insensitively, and "Bold" counts only as a whole word, so
// "Boldface" and "Italic" get the regular face. A family written in another case goes to JUCE.
TEST (LookNFeel, ServesItsOwnFacesForTheEmbeddedFamilyAndLeavesTheRestToJuce)
{
    hvk::LookNFeel lookAndFeel;
    lookAndFeel.regularTypeface = makeFace ("own regular");
    lookAndFeel.boldTypeface = makeFace ("own bold");

    enum class Expect
    {
        regular,
        bold,
        juce
    };

    const struct
    {
        juce::String family;
        juce::String style;
        Expect face;
    } cases[] = {
        { "Mevola", "Regular", Expect::regular },
        { "Mevola", "Bold", Expect::bold },
        { "Mevola", "Bold Italic", Expect::bold },
        { "Mevola", "bold", Expect::bold },        // the style's case does not matter
        { "Mevola", "Boldface", Expect::regular }, // "Bold" only as part of a word
        { "Mevola", "Italic", Expect::regular },
        { juce::Font::getDefaultSansSerifFontName(), "Regular", Expect::regular },
        { juce::Font::getDefaultSansSerifFontName(), "Bold", Expect::bold },
        { "mevola", "Regular", Expect::juce }, // the family's case does
        { "DejaVu Sans", "Bold", Expect::juce },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.family + " / " + c.style);
        const auto face = lookAndFeel.getTypefaceForFont (juce::Font (c.family, c.style, 13.0f));
        ASSERT_NE (face, nullptr);

        // Each expected outcome is checked against the two installed pointers, so the check
        // depends on face identity, not on the face's name.
        switch (c.face)
        {
            case Expect::regular: EXPECT_EQ (face, lookAndFeel.regularTypeface); break;
            case Expect::bold: EXPECT_EQ (face, lookAndFeel.boldTypeface); break;
            // A face from JUCE cannot be named in advance, so this case only checks that neither
            // own face was handed out.
            case Expect::juce:
                EXPECT_NE (face, lookAndFeel.regularTypeface);
                EXPECT_NE (face, lookAndFeel.boldTypeface);
                break;
        }
    }
}

// Only the regular face is set here. The bold request meets a null bold face and must go to JUCE
// rather than fall back to the regular one.
TEST (LookNFeel, AFaceThatFailedToLoadLeavesTheRequestToJuce)
{
    hvk::LookNFeel lookAndFeel;
    lookAndFeel.regularTypeface = makeFace ("own regular");

    const auto face = lookAndFeel.getTypefaceForFont (juce::Font ("Mevola", "Bold", 13.0f));

    ASSERT_NE (face, nullptr);
    EXPECT_NE (face, lookAndFeel.regularTypeface);
}

// Bold and Bold Italic labels below height 22 with no kerning get 0.03. A label at 22, one with
// kerning already set (0.1 stays 0.1), or any non-bold style passes through unchanged.
TEST (LookNFeel, SmallBoldLabelFontsGetExtraKerningUnlessTheyHaveSome)
{
    hvk::LookNFeel lookAndFeel;

    const struct
    {
        const char* style;
        float height;
        float kerning;
        float expectedKerning;
    } cases[] = {
        { "Bold", 13.0f, 0.0f, 0.03f },
        { "Bold Italic", 21.9f, 0.0f, 0.03f },
        { "Bold", 22.0f, 0.0f, 0.0f },
        { "Bold", 13.0f, 0.1f, 0.1f },
        { "Regular", 13.0f, 0.0f, 0.0f },
        { "Boldface", 13.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.style) + " " + juce::String (c.height) + " " + juce::String (c.kerning));
        juce::Label label;
        label.setFont (juce::Font ("Mevola", c.style, c.height).withExtraKerningFactor (c.kerning));

        // getLabelFont returns an adjusted copy; the last check in the loop shows the label's
        // stored font keeps its own kerning.
        const auto font = lookAndFeel.getLabelFont (label);

        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), c.expectedKerning);
        EXPECT_FLOAT_EQ (font.getHeight(), c.height);
        EXPECT_FLOAT_EQ (label.getFont().getExtraKerningFactor(), c.kerning); // the label keeps its own
    }
}

// The table's heights match 0.8 of the button height rounded to nearest, capped at 13: 14 gives
// 11.2, so 11; 16 gives 12.8, so 13; 20 and 200 stay at 13. Every result uses the default
// sans-serif family and is never bold.
TEST (LookNFeel, TextButtonFontFollowsTheButtonHeightUpTo13)
{
    hvk::LookNFeel lookAndFeel;
    // One button serves every case; only the height argument changes.
    juce::TextButton button;

    const struct
    {
        int buttonHeight;
        float fontHeight;
    } cases[] = { { 1, 1.0f }, { 10, 8.0f }, { 13, 10.0f }, { 14, 11.0f }, { 16, 13.0f }, { 20, 13.0f }, { 200, 13.0f } };

    for (const auto& c : cases)
    {
        const auto font = lookAndFeel.getTextButtonFont (button, c.buttonHeight);
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight) << c.buttonHeight;
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FALSE (font.isBold());
    }
}

// Each ** closes the current run and flips the style. Text that opens with a marker therefore
// starts with an empty regular run, and "****" yields an empty regular run and then an empty bold
// one. Only the run after the last marker is dropped when it is empty, as "a **" shows, and an
// empty string gives no runs.
TEST (LookNFeel, TooltipMarkersSwitchBetweenRegularAndBold)
{
    using Run = hvk::LookNFeel::TooltipRun;

    const struct
    {
        const char* text;
        std::vector<Run> runs;
    } cases[] = {
        { "a **b** c", { { "a ", false }, { "b", true }, { " c", false } } },
        { "**b** c", { { "", false }, { "b", true }, { " c", false } } },
        { "a **b", { { "a ", false }, { "b", true } } },
        { "****", { { "", false }, { "", true } } },
        { "a **", { { "a ", false } } },
        { "plain", { { "plain", false } } },
        { "", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hvk::LookNFeel::splitTooltipRuns (c.text), c.runs) << c.text;
}

// Lays out a tip with one bold word in red. It checks every run's colour, every run's 13-high font
// and the order of styles.
TEST (LookNFeel, TooltipLayoutDrawsBoldRunsInTheBoldFaceAndNoMarkers)
{
    InstalledLookAndFeel installed;

    const auto layout = hvk::LookNFeel::layoutTooltipText ("a **bold** c", juce::Colours::red);

    // Runs of one style in a row (a wrap point may split one) count once.
    juce::StringArray styles;

    for (int i = 0; i < layout.getNumLines(); ++i)
        for (const auto* run : layout.getLine (i).runs)
        {
            // Appends a style only when it differs from the previous one, so a run split at a wrap
            // point is not counted twice.
            if (styles.isEmpty() || styles[styles.size() - 1] != run->font.getTypefaceStyle())
                styles.add (run->font.getTypefaceStyle());

            EXPECT_EQ (run->colour, juce::Colours::red);
            EXPECT_FLOAT_EQ (run->font.getHeight(), 13.0f);
        }

    EXPECT_EQ (styles, juce::StringArray ({ "Regular", "Bold", "Regular" }));

    // Markers only: nothing to draw.
    EXPECT_EQ (hvk::LookNFeel::layoutTooltipText ("****", juce::Colours::red).getNumLines(), 0);
}

// The tip's size is the laid-out text plus padding. Its corner is chosen by the mouse's side of
// the parent's centre and then clamped so the whole tip stays inside the parent.
TEST (LookNFeel, TooltipOpensAwayFromTheMouseTowardsTheMiddleAndStaysInsideTheParent)
{
    InstalledLookAndFeel installed;
    const juce::String tip = "Turn to set the **resolution** of the codec";

    const auto layout = hvk::LookNFeel::layoutTooltipText (tip, juce::Colours::black);
    // Expected size: the text layout plus 12 across and 10 down. Every expected corner below is
    // derived from w and h.
    const auto w = static_cast<int> (layout.getWidth() + 12.0f);
    const auto h = static_cast<int> (layout.getHeight() + 10.0f);
    // Stops on a near-empty layout, because all expected positions below depend on w and h.
    ASSERT_GT (w, 100);

    // The parent spans x 1000..2200 and y 500..1300. At or left of x 1600 the tip starts 24 right
    // of the mouse, otherwise w + 12 to its left. At or above y 900 it starts 6 below the mouse,
    // otherwise h + 6 above. Example: mouse (2100, 600) gives x = 2088 - w and y = 606.
    const juce::Rectangle<int> screen (1000, 500, 1200, 800); // centre (1600, 900)

    const struct
    {
        juce::Point<int> mouse;
        juce::Point<int> topLeft;
    } cases[] = {
        { { 1100, 600 }, { 1124, 606 } },             // upper left: right of and below the mouse
        { { 2100, 600 }, { 2100 - (w + 12), 606 } },  // upper right: to the left
        { { 1100, 1200 }, { 1124, 1200 - (h + 6) } }, // lower left: above
        { { 2100, 1200 }, { 2100 - (w + 12), 1200 - (h + 6) } },
        { { 1600, 900 }, { 1624, 906 } }, // the centre itself counts as upper left
        { { 2190, 505 }, { 2190 - (w + 12), 511 } },
        { { 1000, 1299 }, { 1024, 1299 - (h + 6) } },
        { { 950, 450 }, { 1000, 500 } },      // outside the parent: pulled in
        { { 2250, 450 }, { 2200 - w, 500 } }, // outside the other corner
    };

    // The last two mice lie outside the parent. (950, 450) would give (974, 456) and is pulled in
    // to the corner (1000, 500). (2250, 450) gives x = 2238 - w and y = 456, pulled back until the
    // right edge is 2200 and the top 500.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mouse.toString());
        const auto bounds = installed.lookAndFeel.getTooltipBounds (tip, c.mouse, screen);

        EXPECT_EQ (bounds.getTopLeft(), c.topLeft);
        EXPECT_EQ (bounds.getWidth(), w);
        EXPECT_EQ (bounds.getHeight(), h);
        EXPECT_TRUE (screen.contains (bounds));
    }

    // A narrow parent: the tip starts 24 right of the mouse but must move back in.
    const juce::Rectangle<int> narrow (0, 0, w + 40, 400);
    // Worked: the parent is w + 40 wide with its centre at w/2 + 20. The tip would start at w/2 +
    // 44 and end at 1.5w + 44, past the right edge, so it is shifted left to x = 40. Its y stays
    // 10 + 6 = 16.
    const auto clamped = installed.lookAndFeel.getTooltipBounds (tip, { narrow.getCentreX(), 10 }, narrow);
    EXPECT_EQ (clamped.getRight(), narrow.getRight());
    EXPECT_EQ (clamped.getY(), 16);
}

TEST (LookNFeel, PopupItemSizesFollowTheStandardHeight)
{
    InstalledLookAndFeel installed;
    auto& lookAndFeel = installed.lookAndFeel;
    const juce::String text = "Load preset";

    const auto menuFont = lookAndFeel.getPopupMenuFont();
    // Rounds the measured width up to whole pixels before the padding in the table is added.
    const auto widthAt = [&] (float height) { return static_cast<int> (std::ceil (stringWidth (menuFont.withHeight (height), text))); };

    // Section headers are measured in the embedded regular face at 13 with kerning 0.03, plus 17
    // and 8. The expected width then loses a fifth by integer division, so 100 would give 80.
    auto header = juce::Font ("Mevola", "Regular", 13.0f).withExtraKerningFactor (0.03f);
    const auto headerWidth = static_cast<int> (std::ceil (stringWidth (header, text))) + 17 + 8;

    // For items, the expected width is the text width plus twice the item height: 40 for 20, 48
    // for 24, 26 for 13. Separators are 50 wide. Their height is half a positive standard height
    // (24 and 25 both give 12), otherwise 10.
    const struct
    {
        bool separator;
        int standardHeight;
        int width;
        int height;
    } cases[] = {
        { false, 0, widthAt (15.0f) + 40, 20 }, // from the 15-high menu font
        { false, 24, widthAt (15.0f) + 48, 24 },
        { false, 13, widthAt (10.0f) + 26, 13 },          // the font shrinks to fit the item
        { false, -1, headerWidth - headerWidth / 5, 17 }, // section headers
        { true, 24, 50, 12 },
        { true, 25, 50, 12 },
        { true, 0, 50, 10 },
        { true, -1, 50, 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.separator ? "separator " : "item ") + juce::String (c.standardHeight));
        int width = -1;
        int height = -1;
        // Width and height start at -1, so a call that leaves either one unset fails the
        // comparison.
        lookAndFeel.getIdealPopupMenuItemSize (text, c.separator, c.standardHeight, width, height);

        EXPECT_EQ (width, c.width);
        EXPECT_EQ (height, c.height);
    }
}

// Plain "fi" and "fl" must be drawn exactly like the ligature characters, while each widget still
// reports the text it was given.
TEST (LookNFeel, LabelsButtonsTogglesAndTableHeadersDrawFiAndFlAsLigaturesButKeepTheirText)
{
    InstalledLookAndFeel installed;
    auto& lookAndFeel = installed.lookAndFeel;

    /** Draws `text` as the widget kind does, on white, and checks the widget kept it. */
    using Render = std::function<void (juce::Graphics&, const juce::String&)>;

    // Each widget lambda uses black text and a 120 by 30 size matching the image. It parents the
    // widget in the editor, draws it through the installed look-and-feel, and then checks that
    // drawing left the widget's text as set.
    const Render label = [&] (juce::Graphics& g, const juce::String& text) {
        juce::Label widget ({}, text);
        widget.setColour (juce::Label::textColourId, juce::Colours::black);
        widget.setFont (juce::Font ("Mevola", "Regular", 20.0f));
        widget.setBounds (0, 0, 120, 30);
        installed.editor.addAndMakeVisible (widget);
        lookAndFeel.drawLabel (g, widget);
        EXPECT_EQ (widget.getText(), text);
    };

    const Render textButton = [&] (juce::Graphics& g, const juce::String& text) {
        juce::TextButton widget (text);
        widget.setBounds (0, 0, 120, 30);
        widget.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        installed.editor.addAndMakeVisible (widget);
        lookAndFeel.drawButtonText (g, widget, false, false);
        EXPECT_EQ (widget.getButtonText(), text);
    };

    const Render toggle = [&] (juce::Graphics& g, const juce::String& text) {
        juce::ToggleButton widget (text);
        widget.setBounds (0, 0, 120, 30);
        widget.setColour (juce::ToggleButton::textColourId, juce::Colours::black);
        installed.editor.addAndMakeVisible (widget);
        lookAndFeel.drawToggleButton (g, widget, false, false);
        EXPECT_EQ (widget.getButtonText(), text);
    };

    // A table header holds no text to check; the colour is set on the context and the text goes
    // straight to the column drawer.
    const Render tableHeader = [&] (juce::Graphics& g, const juce::String& text) {
        juce::TableHeaderComponent widget;
        g.setColour (juce::Colours::black);
        lookAndFeel.drawTableHeaderColumn (g, widget, text, 1, 120, 30, false, false, 0);
    };

    const struct
    {
        const char* kind;
        Render render;
    } cases[] = { { "label", label }, { "text button", textButton }, { "toggle", toggle }, { "table header", tableHeader } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        const auto draw = [&] (const juce::String& text) {
            // A fresh opaque RGB image filled white, so pixel differences can come only from the
            // drawn text.
            juce::Image image (juce::Image::RGB, 120, 30, true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            c.render (g, text);
            return image;
        };

        const auto plain = draw ("fine flow");
        const auto ligatures = draw (juce::String::fromUTF8 ("\xef\xac\x81ne \xef\xac\x82ow"));
        const auto apart = draw ("f ine f low");

        // Zero difference means the plain words were drawn with the same glyphs as the ligature
        // characters. The spaced-out text must differ by more than 100 in some channel, which
        // shows the comparison does see a change.
        EXPECT_EQ (testsupport::largestChannelDifference (plain, ligatures), 0);
        EXPECT_GT (testsupport::largestChannelDifference (plain, apart), 100);
    }

    // The same substitution on the string itself; in the expected result the spaces and the
    // capital Fi are kept as written.
    EXPECT_EQ (hvk::LookNFeel::withLigatures ("fifl ffi Fi"), juce::String::fromUTF8 ("\xef\xac\x81\xef\xac\x82 f\xef\xac\x81 Fi"));
}
