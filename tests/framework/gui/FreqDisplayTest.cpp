// A frequency display with its grid, labels and mouse-guide read-outs as an
// editor shows it, in both shipped colour schemes.
#include "EditorTestSupport.h"
#include "GraphTestSupport.h"

#include "gui/ColorIdentifiers.h"
#include "gui/FreqDisplay.h"
#include "gui/GraphDisplayMouseGuide.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // Resolved once from the build-time source directory, so every test reads the shipped schemes
    // from the source tree's resources/ColorSchemes folder.
    const juce::File shippedSchemes = juce::File (QUORLIN_SOURCE_DIR).getChildFile ("resources").getChildFile ("ColorSchemes");

    /** An editor holding one frequency display where the product's view sits,
        in the colours that view uses, with its three read-outs. */
    struct DisplayInEditor
    {
        // The scheme is loaded first because the display's background and ruler colours below are
        // read from the editor and depend on it; a failed load is reported with the scheme's name,
        // but construction goes on.
        explicit DisplayInEditor (const juce::String& schemeName)
        {
            editor.colorScheme = std::make_unique<hvk::ColorScheme> (shippedSchemes);
            EXPECT_TRUE (editor.colorScheme->loadScheme (schemeName)) << schemeName;

            editor.addAndMakeVisible (display);
            // 75 + 525 = 600 and 28 + 222 = 250, so the display fills the editor's bottom-right
            // corner out to the 600 × 250 design size.
            display.setBounds (75, 28, 525, 222);
            display.backgroundColour = juce::Colour (editor.getColor (hvk::colorid::dispbackground.getText()));
            display.rulerColour = juce::Colour (editor.getColor (hvk::colorid::dispruler.getText()));

            // Handles are placed in display coordinates: the meter read-out at the top-left, the
            // level read-out flush with the right edge (525 − 20 = 505) and the frequency read-out
            // on the bottom edge (222 − 13 = 209).
            const int w = display.getWidth();
            const int h = display.getHeight();
            meterGuide.getHandle().setBounds (0, 0, 20, 12);
            levelGuide.getHandle().setBounds (w - 20, 0, 20, 12);
            frequencyGuide.getHandle().setBounds (0, h - 13, 28, 13);
        }

        /** Shows all three read-outs for a mouse at `position` in the display. */
        void pointAt (juce::Point<float> position)
        {
            // Each guide first gets a mouse-enter event built on the display, then is told the
            // position, so all three read-outs appear in the same render.
            for (auto* guide : { &meterGuide, &levelGuide, &frequencyGuide })
            {
                guide->mouseEnter (quorlin::test::mouseEventAt (display, position));
                guide->showValueAt (position);
            }
        }

        // The image is the display's size times scale, rounded; 2.0 gives 1050 × 444, and the
        // transform scales the painting to match. Only the display and its children are painted,
        // not the editor around it.
        juce::Image render (float scale = 1.0f)
        {
            const auto area = display.getBounds();
            juce::Image image (juce::Image::ARGB, juce::roundToInt (area.getWidth() * scale),
                               juce::roundToInt (area.getHeight() * scale), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            display.paintEntireComponent (g, true);
            return image;
        }

        quorlin::test::EditorTestProcessor processor;
        quorlin::test::TestEditor editor { processor };
        hvk::FreqDisplay display;
        hvk::GraphDisplayMouseGuide meterGuide { display, display.meterAxis, true, false };
        hvk::GraphDisplayMouseGuide levelGuide { display, display.levelAxis, true, false };
        hvk::GraphDisplayMouseGuide frequencyGuide { display, display.frequencyAxis, false, false };
    };
} // namespace

TEST (FreqDisplay, GridLabelsAndReadoutsMatchTheirReviewedImages)
{
    for (const auto* scheme : { "Bright", "Dark" })
    {
        // A new editor for each scheme, so nothing carries over from the previous pass; the result
        // is compared with freq-display-bright or freq-display-dark.
        DisplayInEditor view (scheme);
        view.pointAt ({ 300.0f, 80.0f });

        EXPECT_TRUE (testsupport::matchesReference (view.render(), testsupport::referenceFolder ("framework/gui"),
                                                    juce::String ("freq-display-") + juce::String (scheme).toLowerCase()));
    }
}

TEST (FreqDisplay, ALevelReadoutNearTheLeftEdgeShowsItsBoxOnItsRight)
{
    // Reddish text pixels below the dashed line (rows 3 to 9 of the 12 px
    // handle), counted in the handle's left and right thirds.
    const auto textPixelsBySide = [] (const juce::Image& image, juce::Rectangle<int> handle)
    {
        // Both counts start at zero; only pixels whose red exceeds their green by more than 60
        // count, and pixels in the middle third are ignored.
        std::pair<int, int> leftAndRight;
        for (int y = handle.getY() + 3; y < handle.getBottom() - 2; ++y)
            for (int x = handle.getX(); x < handle.getRight(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                if (pixel.getRed() > pixel.getGreen() + 60)
                {
                    if (x < handle.getX() + handle.getWidth() / 3)
                        ++leftAndRight.first;
                    else if (x >= handle.getRight() - handle.getWidth() / 3)
                        ++leftAndRight.second;
                }
            }
        return leftAndRight;
    };

    struct Case
    {
        int handleX;
        bool boxOnTheRight;
    };

    // The cases bracket the switch: x 31 is expected to keep the box on the right and x 32 to move
    // it to the left.
    for (const auto& c : { Case { 0, true }, Case { 31, true }, Case { 32, false }, Case { 200, false } })
    {
        DisplayInEditor view ("Bright");
        auto& handle = view.meterGuide.getHandle();
        // Widened to 60 px so that each third is 20 px; at x 31 the left third spans x 31 to 50
        // and the right third x 71 to 90.
        handle.setBounds (c.handleX, 0, 60, 12);
        view.pointAt ({ 300.0f, 80.0f });

        // Exactly one side must hold text: the expected side has reddish pixels and the other has
        // none.
        const auto [left, right] = textPixelsBySide (view.render(), handle.getBounds());
        EXPECT_EQ (right > 0, c.boxOnTheRight) << "x " << c.handleX;
        EXPECT_EQ (left > 0, ! c.boxOnTheRight) << "x " << c.handleX;
    }
}
