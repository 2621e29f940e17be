// A frequency display with its grid, labels and mouse-guide read-outs as an
// editor shows it, in both shipped colour schemes.
#include "framework/gui/EditorTestSupport.h"
#include "framework/gui/GraphTestSupport.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/graph/FreqDisplay.h"
#include "gui/graph/GraphDisplayMouseGuide.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    const juce::File shippedSchemes = juce::File (QUORLIN_SOURCE_DIR).getChildFile ("resources").getChildFile ("ColorSchemes");

    /** An editor holding one frequency display where the product's view sits,
        in the colours that view uses, with its three read-outs. */
    struct DisplayInEditor
    {
        explicit DisplayInEditor (const juce::String& schemeName)
        {
            editor.colorScheme = std::make_unique<hvk::ColorScheme> (shippedSchemes);
            EXPECT_TRUE (editor.colorScheme->loadScheme (schemeName)) << schemeName;

            editor.addAndMakeVisible (display);
            display.setBounds (75, 28, 525, 222);
            display.backgroundColour = juce::Colour (editor.getColor (hvk::colorid::dispbackground.getText()));
            display.rulerColour = juce::Colour (editor.getColor (hvk::colorid::dispruler.getText()));

            const int w = display.getWidth();
            const int h = display.getHeight();
            meterGuide.getHandle().setBounds (0, 0, 20, 12);
            levelGuide.getHandle().setBounds (w - 20, 0, 20, 12);
            frequencyGuide.getHandle().setBounds (0, h - 13, 28, 13);
        }

        /** Shows all three read-outs for a mouse at `position` in the display. */
        void pointAt (juce::Point<float> position)
        {
            for (auto* guide : { &meterGuide, &levelGuide, &frequencyGuide })
            {
                guide->mouseEnter (quorlin::test::mouseEventAt (display, position));
                guide->showValueAt (position);
            }
        }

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
        DisplayInEditor view (scheme);
        view.pointAt ({ 300.0f, 80.0f });

        EXPECT_TRUE (testsupport::matchesReference (view.render(), testsupport::referenceFolder ("framework/gui"),
                                                    juce::String ("freq-display-") + juce::String (scheme).toLowerCase()));
    }
}

TEST (FreqDisplay, LevelReadoutsFlipTheirBoxAtTheLeftEdgeAndStopAtTheAxisEnd)
{
    // The meter axis runs from pixel 222 (bottom) to 0; the read-out's centre
    // lies 5 px below the mouse. Reddish pixels (the scheme's read-out
    // foreground) are counted in the dashed line's rows and, below them, in
    // the handle's left and right thirds, where the box's text is.
    struct Drawn
    {
        bool line;
        bool textLeft;
        bool textRight;
    };

    const auto drawnIn = [] (const juce::Image& image, juce::Rectangle<int> handle) {
        Drawn drawn { false, false, false };
        for (int y = handle.getY(); y < handle.getBottom(); ++y)
            for (int x = handle.getX(); x < handle.getRight(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                if (pixel.getRed() <= pixel.getGreen() + 30)
                    continue;
                if (y < handle.getY() + 3)
                    drawn.line = true;
                else if (x < handle.getX() + handle.getWidth() / 3)
                    drawn.textLeft = true;
                else if (x >= handle.getRight() - handle.getWidth() / 3)
                    drawn.textRight = true;
            }
        return drawn;
    };

    struct Case
    {
        int handleX;
        float mouseY;
        Drawn expected;
    };

    const Case cases[] = {
        { 0, 80.0f, { true, false, true } }, // near the left edge: box on the right
        { 31, 80.0f, { true, false, true } },
        { 32, 80.0f, { true, true, false } },
        { 200, 80.0f, { true, true, false } },
        { 200, 214.0f, { true, true, false } },
        { 200, 216.0f, { true, false, false } },  // within 2 px of the axis end: the line alone
        { 200, 218.0f, { false, false, false } }, // beyond the axis: nothing
    };

    for (const auto& c : cases)
    {
        DisplayInEditor view ("Bright");
        auto& handle = view.meterGuide.getHandle();
        handle.setBounds (c.handleX, 0, 60, 12);
        view.pointAt ({ 300.0f, c.mouseY });

        const auto drawn = drawnIn (view.render(), handle.getBounds());
        EXPECT_EQ (drawn.line, c.expected.line) << "x " << c.handleX << ", y " << c.mouseY;
        EXPECT_EQ (drawn.textLeft, c.expected.textLeft) << "x " << c.handleX << ", y " << c.mouseY;
        EXPECT_EQ (drawn.textRight, c.expected.textRight) << "x " << c.handleX << ", y " << c.mouseY;
    }
}
