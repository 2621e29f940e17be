/*
 * Tests how GraphDisplay paints its grid. It caches the grid as gridImage, keyed to its pixel
 * size, and draws it directly when there is no size, too many pixels, caching is off or a PDF
 * snapshot is active. With keepGridLayout it keeps a grid layout between paints, and it routes
 * wheel gestures to a horizontal or a vertical target. CountingDisplay counts calls to paintGrid,
 * so each step can assert how often the grid was laid out. paintAt calls paint at a chosen scale
 * over a red ground, so cached and direct output can be compared pixel by pixel.
 */
#include "framework/gui/GraphTestSupport.h"

#include "gui/graph/DisplayAxisLinear.h"
#include "gui/graph/GraphDisplay.h"

#include "platform/ScopedPdfSnapshot.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
    /** A display with a small grid that counts how often the grid was laid out. */
    struct CountingDisplay : hvk::GraphDisplay
    {
        CountingDisplay()
        {
            setSize (300, 200);
            backgroundColour = juce::Colour (0xff203040);
            rulerColour = juce::Colour (0xffe0e0e0);
        }

        void resized() override
        {
            // The axis is rebuilt from the height on each resize: value 0 at the bottom, 100 at
            // the top.
            axis = quorlin::test::makeLinearAxis (0.0, 100.0, static_cast<float> (getHeight()), 0.0f);
        }

        void paint (juce::Graphics& g) override { paintGraph (g); }

        // paintGraph calls this whenever the grid must be laid out again, so the counter shows how
        // often a cache or a kept layout was not reused.
        void paintGrid (juce::Graphics& g) override
        {
            ++gridLayouts;
            drawLinearGrid (g, axis, 0, false);
            // A 300 px ruler at value 50, which falls at y 100 on the 200 px display, so pixel
            // (150, 100) lies on it.
            drawGridLine (g, axis, "half", 300.0f, 0, 50.0f, rulerColour);
        }

        hvk::DisplayAxisLinear axis;
        int gridLayouts = 0;
    };

    /** Paints the display into an image of its size (at most 400 by 400) at
        the given scale, over a red ground. */
    juce::Image paintAt (juce::Component& display, float scale)
    {
        const int width = std::max (1, juce::roundToInt (static_cast<float> (display.getWidth()) * scale));
        const int height = std::max (1, juce::roundToInt (static_cast<float> (display.getHeight()) * scale));
        // The rounded size is at least 1 per side and capped at 400, so even a 5000 by 4000
        // display paints into a small image.
        juce::Image image (juce::Image::ARGB, std::min (width, 400), std::min (height, 400), true);
        juce::Graphics g (image);
        // The red ground shows wherever the display leaves pixels transparent.
        g.fillAll (juce::Colours::red);
        g.addTransform (juce::AffineTransform::scale (scale));
        // Only the component's own paint runs, not its children.
        display.paint (g);
        return image;
    }

    // Gives nullopt when no grid image is held, so a table row can expect no image.
    std::optional<juce::Point<int>> imageSize (const CountingDisplay& display)
    {
        if (! display.gridImage.has_value())
            return std::nullopt;
        return juce::Point<int> (display.gridImage->getWidth(), display.gridImage->getHeight());
    }
} // namespace

TEST (GraphDisplay, TheGridImageIsKeptUntilItsPixelSizeChanges)
{
    using Size = std::optional<juce::Point<int>>;

    struct Step
    {
        const char* what;
        std::function<void (CountingDisplay&)> change;
        float scale;
        int gridLayouts; // so far
        Size image;
    };

    // Whole-pixel moves keep the pixel size, so the image is reused; scale 2 makes it 600 by 400,
    // and one pixel wider makes it 602; a zero or oversized display keeps no image and lays out on
    // every paint.
    const Step steps[] = {
        { "first paint", [] (CountingDisplay&) {}, 1.0f, 1, Size ({ 300, 200 }) },
        { "painted again", [] (CountingDisplay&) {}, 1.0f, 1, Size ({ 300, 200 }) },
        { "moved by whole pixels", [] (CountingDisplay& d) { d.setTopLeftPosition (10, 20); }, 1.0f, 1, Size ({ 300, 200 }) },
        { "at scale 2", [] (CountingDisplay&) {}, 2.0f, 2, Size ({ 600, 400 }) },
        { "kept at scale 2", [] (CountingDisplay&) {}, 2.0f, 2, Size ({ 600, 400 }) },
        { "one pixel wider", [] (CountingDisplay& d) { d.setSize (301, 200); }, 2.0f, 3, Size ({ 602, 400 }) },
        { "no size: drawn directly, no image", [] (CountingDisplay& d) { d.setSize (0, 0); }, 1.0f, 4, std::nullopt },
        { "size again", [] (CountingDisplay& d) { d.setSize (300, 200); }, 1.0f, 5, Size ({ 300, 200 }) },
        { "too many pixels for an image", [] (CountingDisplay& d) { d.setSize (5000, 4000); }, 1.0f, 6, std::nullopt },
        { "drawn directly on every paint", [] (CountingDisplay&) {}, 1.0f, 7, std::nullopt },
        { "without caching", [] (CountingDisplay& d) { d.setSize (300, 200); d.cacheGrid = false; }, 1.0f, 8, std::nullopt },
        { "cached again", [] (CountingDisplay& d) { d.cacheGrid = true; }, 1.0f, 9, Size ({ 300, 200 }) },
        { "dropped by its owner", [] (CountingDisplay& d) { d.gridImage.reset(); }, 1.0f, 10, Size ({ 300, 200 }) },
    };

    CountingDisplay display;

    for (const auto& step : steps)
    {
        // Each step changes the display first, then paints once, then checks the running layout
        // count and the image size.
        step.change (display);
        paintAt (display, step.scale);
        EXPECT_EQ (display.gridLayouts, step.gridLayouts) << step.what;
        EXPECT_EQ (imageSize (display), step.image) << step.what;
    }
}

TEST (GraphDisplay, WhileAPdfIsWrittenTheGridIsDrawnDirectly)
{
    // The 300 px long tick at 50 crosses (150, 100).
    CountingDisplay display;
    // The first paint caches the grid with the original ruler colour.
    const auto cached = paintAt (display, 1.0f).getPixelAt (150, 100);

    // Only a grid laid out anew shows the new colour.
    display.rulerColour = juce::Colours::yellow;
    {
        // While this object lives, both paints lay the grid out again, taking the count from 1 to
        // 3, and the yellow ruler shows.
        const hvk::ScopedPdfSnapshot snapshot;
        EXPECT_NE (paintAt (display, 1.0f).getPixelAt (150, 100), cached);
        paintAt (display, 1.0f);
        EXPECT_EQ (display.gridLayouts, 3);
    }

    // The cached image was left alone and serves again.
    EXPECT_EQ (paintAt (display, 1.0f).getPixelAt (150, 100), cached);
    // No further layout happens: the image cached before the snapshot is used again, so the old
    // colour returns.
    EXPECT_EQ (display.gridLayouts, 3);
}

TEST (GraphDisplay, TheCachedGridLooksLikeTheDirectOne)
{
    // A transparent background must leave what lies beneath showing in both.
    for (auto background : { juce::Colour (0xff203040), juce::Colour() })
    {
        for (auto scale : { 1.0f, 2.0f })
        {
            CountingDisplay cached;
            CountingDisplay direct;
            cached.backgroundColour = direct.backgroundColour = background;
            direct.cacheGrid = false;

            const auto fromCache = paintAt (cached, scale);
            const auto drawnDirectly = paintAt (direct, scale);

            // Cached and direct output may differ by at most 8 in any channel.
            EXPECT_LE (testsupport::largestChannelDifference (fromCache, drawnDirectly), 8) << "scale " << scale << ", background " << background.toString();
            // The expected red is the background's own, or 255 from the red ground when the
            // background is transparent.
            EXPECT_EQ (fromCache.getPixelAt (150, 50).getRed(), background.isTransparent() ? 255 : 0x20);
        }
    }
}

TEST (GraphDisplay, AKeptLayoutDrawsAsOneMadeAnewAndIsRedoneOnlyForANewFrame)
{
    struct Step
    {
        const char* what;
        std::function<void (CountingDisplay&)> change;
        float scale;
        int gridLayouts; // so far
    };

    const Step steps[] = {
        { "first paint", [] (CountingDisplay&) {}, 1.0f, 1 },
        { "painted again", [] (CountingDisplay&) {}, 1.0f, 1 },
        { "moved", [] (CountingDisplay& d) { d.setTopLeftPosition (10, 20); }, 1.0f, 1 },
        { "at scale 2", [] (CountingDisplay&) {}, 2.0f, 2 },
        { "kept at scale 2", [] (CountingDisplay&) {}, 2.0f, 2 },
        { "one pixel wider", [] (CountingDisplay& d) { d.setSize (301, 200); }, 2.0f, 3 },
        { "a wider label column", [] (CountingDisplay& d) { d.labelWidth = 20.0f; }, 2.0f, 4 },
        { "dropped by its owner", [] (CountingDisplay& d) { d.gridLayoutFrame.reset(); }, 2.0f, 5 },
        { "after a PDF laid out its own", [] (CountingDisplay& d) {
             // The snapshot paint lays the grid out once and the kept display's paint after it
             // once more: 5 to 7.
             const hvk::ScopedPdfSnapshot snapshot;
             paintAt (d, 1.0f);
         },
          2.0f, 7 },
    };

    CountingDisplay kept;
    // kept holds its layout in gridLayoutFrame without an image cache; direct lays out on every
    // paint and serves as the reference.
    kept.cacheGrid = false;
    kept.keepGridLayout = true;
    CountingDisplay direct;
    direct.cacheGrid = false;

    for (const auto& step : steps)
    {
        step.change (kept);
        step.change (direct);
        const auto fromKept = paintAt (kept, step.scale);
        EXPECT_EQ (kept.gridLayouts, step.gridLayouts) << step.what;
        // The kept layout must match the direct drawing exactly.
        EXPECT_EQ (testsupport::largestChannelDifference (fromKept, paintAt (direct, step.scale)), 0) << step.what;
    }

    // Labels and lines outside a repainted area are left alone; inside it
    // they are drawn as in a whole paint.
    juce::Image partial (juce::Image::ARGB, 301, 200, true);
    {
        juce::Graphics g (partial);
        g.fillAll (juce::Colours::red);
        // Only the lower half is repainted; the upper half must keep its red fill.
        g.reduceClipRegion (0, 100, 301, 100);
        kept.paint (g);
    }
    const auto whole = paintAt (kept, 1.0f);
    EXPECT_EQ (partial.getPixelAt (150, 50), juce::Colour (juce::Colours::red));
    EXPECT_EQ (testsupport::largestChannelDifference (partial.getClippedImage ({ 0, 100, 301, 100 }), whole.getClippedImage ({ 0, 100, 301, 100 })), 0);
}

TEST (GraphDisplay, WheelGesturesGoToTheTargetOfTheirMainDirection)
{
    struct WheelTarget : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    };

    struct Case
    {
        float deltaX;
        float deltaY;
        bool horizontal;
    };

    // The larger of |deltaX| and |deltaY| decides; only a strictly larger horizontal delta goes to
    // the horizontal target.
    const Case cases[] = {
        { 0.5f, 0.0f, true },
        { -0.5f, 0.25f, true },
        { 0.0f, -0.5f, false },
        { 0.5f, 0.5f, false }, // a tie goes up and down
        { -0.5f, 0.5f, false },
    };

    hvk::GraphDisplay display;
    WheelTarget horizontal;
    WheelTarget vertical;
    display.horizontalWheelTarget = &horizontal;
    display.verticalWheelTarget = &vertical;

    const auto event = quorlin::test::mouseEventAt (display, {});

    for (const auto& c : cases)
    {
        const int horizontalBefore = horizontal.wheels;
        const int verticalBefore = vertical.wheels;
        // Each case must add exactly one wheel call to exactly one target.
        display.mouseWheelMove (event, { c.deltaX, c.deltaY, false, false, false });
        EXPECT_EQ (horizontal.wheels - horizontalBefore, c.horizontal ? 1 : 0) << c.deltaX << ", " << c.deltaY;
        EXPECT_EQ (vertical.wheels - verticalBefore, c.horizontal ? 0 : 1) << c.deltaX << ", " << c.deltaY;
    }

    // A target that is gone gets nothing, and nothing breaks.
    {
        WheelTarget shortLived;
        display.verticalWheelTarget = &shortLived;
    }
    display.mouseWheelMove (event, { 0.0f, 1.0f, false, false, false });
    // The pointer became null when the component it pointed at was destroyed, and the wheel event
    // was dropped.
    EXPECT_EQ (display.verticalWheelTarget.get(), nullptr);
}
