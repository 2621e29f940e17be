/*
 * Checks how GraphGrid turns axis values into line rectangles and text labels inside a display
 * frame. Tests build a grid through makeGrid, which fixes the frame size, the 15-pixel label
 * column and the pixel scale. They then call addGridLine, addLinearGrid, addFrequencyGrid or
 * addFrequencyLine and inspect the resulting lines and labels vectors. Linear axes come from
 * makeLinearAxis and logarithmic frequency axes from makeFrequencyAxis. The expected rectangles
 * follow from the style number, the tick length, the step chosen for the axis density and the
 * snapping rule for the pixel scale.
 */
#include "framework/gui/GraphTestSupport.h"

#include "gui/graph/DisplayAxisLinear.h"
#include "gui/graph/DisplayAxisLogarithmic.h"
#include "gui/graph/GraphGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
    using quorlin::test::makeLinearAxis;

    // Every call below passes this as the colour; labels keep it even where their line is drawn
    // faded.
    const juce::Colour ruler (0xff202020);
    // Frame background; faded below mixes the ruler colour 60% of the way toward it.
    const juce::Colour background (0xffe0e0e0);

    // The label column is 15 pixels in every test, and lines that keep clear of it start at x 17
    // in the expectations below. Pixel scale 1 snaps positions to whole pixels, while 1.5 leaves
    // them as computed.
    hvk::GraphGrid makeGrid (float width, float height, float pixelScale = 1.0f)
    {
        hvk::GraphGrid grid;
        grid.frame.width = width;
        grid.frame.height = height;
        grid.frame.labelWidth = 15.0f;
        grid.frame.pixelScale = pixelScale;
        grid.frame.background = background;
        return grid;
    }

    // Puts min at pixel 0 and max at the given width; update() comes last, once range and pixel
    // span are both in place.
    hvk::DisplayAxisLogarithmic makeFrequencyAxis (double min, double max, float width)
    {
        hvk::DisplayAxisLogarithmic axis;
        axis.min = min;
        axis.max = max;
        axis.pixelStart = 0.0f;
        axis.pixelEnd = width;
        axis.update();
        return axis;
    }

    // Keeps the order of grid.labels, so comparing against a vector also checks the order in which
    // labels were added; the frequency grid adds them series by series.
    std::vector<juce::String> labelTexts (const hvk::GraphGrid& grid)
    {
        std::vector<juce::String> texts;
        for (const auto& label : grid.labels)
            texts.push_back (label.text);
        return texts;
    }

    // The expected colour for styles 4 to 10 and 12 and for full grids; short ticks keep the ruler
    // colour.
    const auto faded = ruler.interpolatedWith (background, 0.6f);
} // namespace

TEST (GraphGrid, EachStylePlacesItsLineAndLabel)
{
    // Width 300, height 200, label column 15; value 50 lands on pixel 50
    // (scale 1.5 leaves it unsnapped); tick length 5.
    const auto axis = makeLinearAxis (0.0, 100.0, 0.0f, 100.0f);
    constexpr auto left = juce::Justification::left;
    constexpr auto right = juce::Justification::right;

    struct Case
    {
        int style;
        juce::Rectangle<float> line;
        juce::Colour lineColour;
        juce::Rectangle<float> labelArea; // empty: no label
        int justification;
    };

    const Case cases[] = {
        { 0, { 0, 50, 5, 0.375f }, ruler, { 0, 50.5f, 15, 10 }, right },
        { 1, { 295, 50, 5, 0.375f }, ruler, { 285, 50.5f, 15, 10 }, left },
        { 2, { 50, 0, 0.375f, 5 }, ruler, { 51, 5, 32, 10 }, left },
        { 3, { 50, 195, 0.375f, 5 }, ruler, { 52, 186, 32, 10 }, left },
        { 4, { 50, 0, 0.75f, 195 }, faded, { 52, 190, 32, 10 }, left },
        { 5, { 50, 0, 0.4f, 195 }, faded, { 52, 190, 32, 10 }, left },
        { 6, { 50, 0, 0.75f, 195 }, faded, { 52, 190, 32, 10 }, left },
        { 7, { 50, 0, 0.4f, 195 }, faded, { 52, 190, 32, 10 }, left },
        { 8, { 0, 49, 295, 0.75f }, faded, { 283, 50.5f, 15, 10 }, right },
        { 9, { 0, 49.9f, 295, 0.4f }, faded, {}, left },
        { 10, { 17, 49, 278, 0.75f }, faded, { 283, 50.5f, 15, 10 }, right },
        { 11, { 50, 195, 0.375f, 5 }, ruler, { 52, 190, 32, 10 }, left },
        { 12, { 17, 50, 278, 0.75f }, faded, { 283, 50.5f, 15, 10 }, right },
        { 13, { 295, 50, 5, 0.375f }, ruler, { 284.5f, 50.5f, 15, 10 }, right },
    };

    // A fresh grid per style, so lines and labels of one case never add up with those of the next.
    for (const auto& c : cases)
    {
        auto grid = makeGrid (300.0f, 200.0f, 1.5f);
        // After the axis come the label text, tick length 5, the style, value 50 (pixel 50 on this
        // axis) and the colour.
        grid.addGridLine (axis, "50", 5.0f, c.style, 50.0f, ruler);

        // ASSERT leaves the whole test on failure, so front() below never reads an empty vector;
        // later styles then go unchecked.
        ASSERT_EQ (grid.lines.size(), 1u) << "style " << c.style;
        const auto& line = grid.lines.front();
        EXPECT_NEAR (line.x, c.line.getX(), 1.0e-4f) << "style " << c.style;
        EXPECT_NEAR (line.y, c.line.getY(), 1.0e-4f) << "style " << c.style;
        EXPECT_NEAR (line.width, c.line.getWidth(), 1.0e-4f) << "style " << c.style;
        EXPECT_NEAR (line.height, c.line.getHeight(), 1.0e-4f) << "style " << c.style;
        EXPECT_EQ (line.colour, c.lineColour) << "style " << c.style;

        // Only style 9 expects no label, and its line must still match.
        if (c.labelArea.isEmpty())
        {
            EXPECT_TRUE (grid.labels.empty()) << "style " << c.style;
            continue;
        }

        ASSERT_EQ (grid.labels.size(), 1u) << "style " << c.style;
        const auto& label = grid.labels.front();
        EXPECT_EQ (label.area, c.labelArea) << "style " << c.style;
        EXPECT_EQ (label.text, "50");
        EXPECT_EQ (label.justification.getFlags(), c.justification) << "style " << c.style;
        EXPECT_EQ (label.colour, ruler) << "style " << c.style;
    }
}

TEST (GraphGrid, LinesOutsideTheRangeTheDisplayOrTheirStyleAreLeftOut)
{
    struct Case
    {
        const char* what;
        double axisMax;
        float value;
        int style;
        bool added;
    };

    // Axis 0..axisMax over pixels 0..axisMax in a 300 by 200 display.
    const Case cases[] = {
        { "value beyond the range", 100.0, 120.0f, 2, false },
        { "value not a number", 100.0, std::numeric_limits<float>::quiet_NaN(), 2, false },
        { "on the first pixel", 100.0, 1.0f, 2, false },
        { "just inside", 100.0, 1.5f, 2, true },
        { "vertical styles stop at the height", 250.0, 199.5f, 0, false },
        { "horizontal styles at the width", 250.0, 199.5f, 2, true },
        { "style 1 keeps 8 px from the axis end", 100.0, 93.0f, 1, false },
        { "style 4 keeps clear of the right label column", 300.0, 286.0f, 4, false },
        { "style 6 keeps clear of the left one", 100.0, 16.0f, 6, false },
        { "style 5 does not", 100.0, 16.0f, 5, true },
        { "style 7 does", 100.0, 16.0f, 7, false },
        { "no style above 13", 100.0, 50.0f, 14, false },
        { "nor below 0", 100.0, 50.0f, -1, false },
    };

    // Each axis maps 0..axisMax onto pixels 0..axisMax, so a value is its own pixel. 1 lands on
    // the first pixel and is refused, while 1.5 is kept. 199.5 is refused for style 0 against
    // height 200 but kept for style 2 against width 300. 93 sits 7 pixels from the end at 100, 286
    // lies past 300 − 15 = 285, and 16 lies before x 17.
    for (const auto& c : cases)
    {
        auto grid = makeGrid (300.0f, 200.0f, 1.5f);
        // The axis is built per case because axisMax differs; scale 1.5 keeps snapping from moving
        // a value across a limit.
        grid.addGridLine (makeLinearAxis (0.0, c.axisMax, 0.0f, static_cast<float> (c.axisMax)), "x", 5.0f, c.style, c.value, ruler);
        EXPECT_EQ (grid.lines.size(), c.added ? 1u : 0u) << c.what;
    }

    // A pixel that is not finite never reaches the rectangles.
    auto grid = makeGrid (300.0f, 200.0f);
    // An infinite pixel end makes the pixel for 0.5 not finite, so style 2 adds nothing.
    grid.addGridLine (makeLinearAxis (0.0, 1.0, 0.0f, std::numeric_limits<float>::infinity()), "x", 5.0f, 2, 0.5f, ruler);
    EXPECT_TRUE (grid.lines.empty());
}

TEST (GraphGrid, LinearGridOverEightyUnitsIn200Pixels)
{
    // 9.6 units per 24 pixels: majors every 10 labelled with absolute values,
    // minors every 5; the ends sit on the display's edges and add nothing.
    auto grid = makeGrid (400.0f, 200.0f);
    // Pixels run from 200 down to 0, so larger values sit higher: y = 100 − 2.5 × value. -35 lands
    // at 187.5, floored to 187 at scale 1. Style 0 gives left ticks, 11 wide for majors and 3 for
    // minors.
    grid.addLinearGrid (makeLinearAxis (-40.0, 40.0, 200.0f, 0.0f), 0, false, ruler);

    ASSERT_EQ (grid.lines.size(), 15u);
    // The 15 lines run from -35 to 35 in steps of 5, bottom to top; -40 and 40 map to 200 and 0
    // and are not added.
    for (size_t i = 0; i < grid.lines.size(); ++i)
    {
        const float value = -35.0f + 5.0f * static_cast<float> (i);
        const bool major = std::fmod (value, 10.0f) == 0.0f;
        EXPECT_EQ (grid.lines[i].y, std::floor (100.0f - 2.5f * value)) << value;
        EXPECT_EQ (grid.lines[i].width, major ? 11.0f : 3.0f) << value;
    }

    // Labels drop the sign, so -30 reads "30"; they come in the same bottom-to-top order as the
    // lines.
    EXPECT_EQ (labelTexts (grid), (std::vector<juce::String> { "30", "20", "10", "0", "10", "20", "30" }));
    // -30 maps to pixel 175, and its label sits half a pixel lower in the 15-pixel column, as
    // value 50 did at 50.5 in the first test.
    EXPECT_EQ (grid.labels.front().area, juce::Rectangle<float> (0.0f, 175.5f, 15.0f, 10.0f));

    // Only majors, as full-width lines without ticks.
    auto majors = makeGrid (400.0f, 200.0f);
    // Style 10 with the flag set keeps only the seven majors, -30 to 30, drawn faded from x 17 to
    // the right edge, 400 − 17 wide.
    majors.addLinearGrid (makeLinearAxis (-40.0, 40.0, 200.0f, 0.0f), 10, true, ruler);
    ASSERT_EQ (majors.lines.size(), 7u);
    EXPECT_EQ (majors.lines.front().x, 17.0f);
    EXPECT_EQ (majors.lines.front().width, 400.0f - 17.0f);
    EXPECT_EQ (majors.lines.front().colour, faded);
}

TEST (GraphGrid, LinearGridNearTheAxisEnd)
{
    // The axis stops 10 pixels short of the bottom: the major at -40 sits
    // within 8 pixels of its lower end, so style 0 keeps the tick without a
    // label and style 1 leaves the line out.
    const auto axis = makeLinearAxis (-40.0, 40.0, 190.0f, 10.0f);

    auto leftTicks = makeGrid (400.0f, 200.0f);
    leftTicks.addLinearGrid (axis, 0, false, ruler);
    ASSERT_FALSE (leftTicks.lines.empty());
    // -40 maps to 190, the axis end, and its tick keeps the full major width of 11 although it
    // gets no label.
    EXPECT_EQ (leftTicks.lines.front().y, 190.0f);
    EXPECT_EQ (leftTicks.lines.front().width, 11.0f);
    EXPECT_EQ (leftTicks.labels.size(), 7u); // 30 ... 0 ... 30: not the bottom 40, and the walk stops below the top
    EXPECT_EQ (leftTicks.labels.front().text, "30");

    auto rightTicks = makeGrid (400.0f, 200.0f);
    rightTicks.addLinearGrid (axis, 1, false, ruler);
    // Style 1 drops only the line at the lower end; its first remaining line lies more than 8
    // pixels above 190.
    EXPECT_EQ (rightTicks.lines.size(), leftTicks.lines.size() - 1);
    EXPECT_LT (rightTicks.lines.front().y, 182.0f);
}

TEST (GraphGrid, LinearGridStepFollowsTheUnitsPer24Pixels)
{
    // Axis 0..span over the whole height of 240 px: span / 10 units per 24 px.
    struct Case
    {
        double span;
        float minor;
        int minorsPerMajor;
    };

    const Case cases[] = {
        { 10.0, 0.5f, 2 },   // majors 1
        { 20.0, 0.5f, 4 },   // majors 2, the middle minor longer
        { 50.0, 1.0f, 5 },   // majors 5
        { 100.0, 5.0f, 2 },  // majors 10
        { 200.0, 5.0f, 4 },  // majors 20
        { 500.0, 10.0f, 5 }, // majors 50
    };

    for (const auto& c : cases)
    {
        auto grid = makeGrid (100.0f, 240.0f);
        grid.addLinearGrid (makeLinearAxis (0.0, c.span, 240.0f, 0.0f), 0, false, ruler);

        // No line is added at either end of the axis, hence steps − 1 lines. Span 20 with minor
        // 0.5 gives 40 steps, 39 lines and 40 / 4 − 1 = 9 labels.
        const auto steps = static_cast<size_t> (std::lround (c.span / c.minor));
        ASSERT_EQ (grid.lines.size(), steps - 1) << c.span;
        EXPECT_EQ (grid.labels.size(), steps / static_cast<size_t> (c.minorsPerMajor) - 1) << c.span;

        for (size_t i = 1; i < steps; ++i)
        {
            const size_t inStep = i % static_cast<size_t> (c.minorsPerMajor);
            const float tick = inStep == 0 ? 11.0f : (c.minorsPerMajor == 4 && inStep == 2 ? 6.0f : 3.0f);
            EXPECT_EQ (grid.lines[i - 1].width, tick) << c.span << ", line " << i;
        }
    }

    // Beyond 50 units per 24 pixels there is no step left.
    auto tooDense = makeGrid (100.0f, 240.0f);
    // 501 over 240 pixels is 50.1 units per 24 pixels, so no grid at all.
    tooDense.addLinearGrid (makeLinearAxis (0.0, 501.0, 240.0f, 0.0f), 0, false, ruler);
    EXPECT_TRUE (tooDense.lines.empty());

    // Far from 0 the float steps stall; the walk still ends.
    auto stalled = makeGrid (100.0f, 240.0f);
    // Floats near 1e9 are 64 apart, so adding the 0.5 step leaves the value unchanged; the walk
    // must end anyway, with at most one line.
    stalled.addLinearGrid (makeLinearAxis (1.0e9, 1.0e9 + 10.0, 240.0f, 0.0f), 0, false, ruler);
    EXPECT_LE (stalled.lines.size(), 1u);
}

TEST (GraphGrid, FrequencyGridOfTheDisplaysAndTheProductView)
{
    struct Case
    {
        const char* what;
        double minHz;
        double maxHz;
        float width;
        float height;
        size_t lines;
    };

    // Both spread about 2 octaves per 100 pixels: the 10 and 50 series are
    // labelled, series by series.
    const Case cases[] = {
        { "30 Hz .. 21 kHz over 400 px", 30.0, 21000.0, 400.0f, 200.0f, 26 }, // 40 .. 20k
        { "12 Hz .. 20 kHz over 525 px", 12.0, 20000.0, 525.0f, 222.0f, 27 }, // 20 .. 10k; 20k on the edge
    };

    // log2(21000 / 30) ≈ 9.45 octaves over 400 px and log2(20000 / 12) ≈ 10.7 over 525 px.
    for (const auto& c : cases)
    {
        auto grid = makeGrid (c.width, c.height);
        const auto axis = makeFrequencyAxis (c.minHz, c.maxHz, c.width);
        // Ticks along the bottom rather than full lines, keeping clear of the label column, as the
        // full-grid test below contrasts.
        grid.addFrequencyGrid (axis, false, true, ruler);

        EXPECT_EQ (grid.lines.size(), c.lines) << c.what;
        // The 10 series (100, 1k, 10k) is labelled before the 50 series, not in frequency order.
        EXPECT_EQ (labelTexts (grid), (std::vector<juce::String> { "100", "1k", "10k", "50", "500", "5k" })) << c.what;

        for (const auto& line : grid.lines)
        {
            // Labelled lines are 12 tall, the others 3, and both end at the bottom edge.
            const bool labelled = line.height == 12.0f;
            EXPECT_TRUE (labelled || line.height == 3.0f) << c.what;
            EXPECT_EQ (line.y, c.height - line.height) << c.what;
        }

        const auto& label1k = grid.labels[1];
        // Labels start 2 pixels right of the snapped line and 14 pixels above the bottom.
        EXPECT_EQ (label1k.area.getX(), std::floor (axis.valueToPixel (1000.0)) + 2.0f) << c.what;
        EXPECT_EQ (label1k.area.getY(), c.height - 14.0f) << c.what;
    }
}

TEST (GraphGrid, FrequencyGridDensityFollowsTheOctavesPer100Pixels)
{
    struct Case
    {
        float width; // over 30 Hz .. 21 kHz (9.45 octaves)
        std::vector<juce::String> present;
        std::vector<juce::String> absent;
    };

    // Octaves per 100 px are 9.45 × 100 / width, so 4.7 at width 200 and 0.19 at 5000; the denser
    // the octaves are spread, the finer the series that is labelled.
    const Case cases[] = {
        { 200.0f, { "100", "1k", "10k" }, { "50", "500", "200" } },                           // 4.7 per 100 px
        { 800.0f, { "50", "100", "200", "300", "500", "2k", "20k" }, { "40", "400", "4k" } }, // 1.2
        { 1500.0f, { "40", "400", "4k", "70", "90" }, { "1.5k", "150" } },                    // 0.63: all multiples
        { 2500.0f, { "100", "1k", "4k" }, { "1.5k", "150", "1.2k" } },                        // 0.38: halves unlabelled
        { 5000.0f, { "1.2k", "120", "140", "1.6k" }, { "1.1k", "130", "1.5k" } },             // 0.19: even tenths
    };

    for (const auto& c : cases)
    {
        auto grid = makeGrid (c.width, 200.0f);
        grid.addFrequencyGrid (makeFrequencyAxis (30.0, 21000.0, c.width), false, true, ruler);
        const auto texts = labelTexts (grid);

        for (const auto& text : c.present)
            EXPECT_NE (std::find (texts.begin(), texts.end(), text), texts.end()) << text << " at width " << c.width;
        for (const auto& text : c.absent)
            EXPECT_EQ (std::find (texts.begin(), texts.end(), text), texts.end()) << text << " at width " << c.width;
    }

    // Unlabelled halves still get their lines at 0.38 octaves per 100 px.
    auto halves = makeGrid (2500.0f, 200.0f);
    const auto axis = makeFrequencyAxis (30.0, 21000.0, 2500.0f);
    halves.addFrequencyGrid (axis, false, true, ruler);
    // At scale 1 lines snap to whole pixels, so the 1500 Hz line is looked for at the floored
    // pixel, as a 3-pixel unlabelled tick.
    const float pixelOf1500 = std::floor (axis.valueToPixel (1500.0));
    EXPECT_TRUE (std::any_of (halves.lines.begin(), halves.lines.end(), [&] (const auto& line) { return line.x == pixelOf1500 && line.height == 3.0f; }));
}

TEST (GraphGrid, FullFrequencyGridDrawsFadedLinesClearOfTheLabelColumn)
{
    auto grid = makeGrid (400.0f, 200.0f);
    const auto axis = makeFrequencyAxis (30.0, 21000.0, 400.0f);
    // Full lines start at y 0 and are faded; x must stay past 17 and short of 385, that is 400 −
    // 15.
    grid.addFrequencyGrid (axis, true, true, ruler);

    ASSERT_FALSE (grid.lines.empty());
    for (const auto& line : grid.lines)
    {
        EXPECT_GT (line.x, 17.0f);
        EXPECT_LT (line.x, 385.0f);
        EXPECT_EQ (line.y, 0.0f);
        EXPECT_EQ (line.colour, faded);
        EXPECT_TRUE (line.height == 200.0f || line.height == 190.0f); // labelled lines reach the bottom
    }

    // Without the label column's margin the line at 40 Hz (x 17) comes back.
    auto reaching = makeGrid (400.0f, 200.0f);
    reaching.addFrequencyGrid (axis, true, false, ruler);
    // With the margin flag off, only the 40 Hz line at x 17 is added back.
    EXPECT_EQ (reaching.lines.size(), grid.lines.size() + 1);
}

TEST (GraphGrid, GridLinesSnapToPhysicalPixelsAtScalesOneAndTwo)
{
    const auto axis = makeFrequencyAxis (30.0, 21000.0, 400.0f);
    const float exact = axis.valueToPixel (1000.0); // 214.11

    struct Case
    {
        float pixelScale;
        float expected;
    };

    // Scale 1 floors to a whole pixel and scale 2 to a half pixel (floor(428.22) / 2 = 214). Scale
    // 1.5 keeps the exact position.
    const Case cases[] = {
        { 1.0f, std::floor (exact) },
        { 2.0f, std::floor (2.0f * exact) / 2.0f },
        { 1.5f, exact },
    };

    for (const auto& c : cases)
    {
        auto grid = makeGrid (400.0f, 200.0f, c.pixelScale);
        grid.addFrequencyLine (axis, 1000.0f, true, false, true, ruler);
        ASSERT_EQ (grid.lines.size(), 1u);
        EXPECT_EQ (grid.lines.front().x, c.expected) << "scale " << c.pixelScale;
        // The label follows the snapped line, 2 pixels to its right.
        EXPECT_EQ (grid.labels.front().area.getX(), c.expected + 2.0f) << "scale " << c.pixelScale;
    }

    // Half-pixel positions at scale 2 stay where they are.
    auto grid = makeGrid (400.0f, 200.0f, 2.0f);
    // -35 maps to 187.5, which is physical pixel 375 at scale 2, so snapping leaves it; the text
    // is empty and the tick length 3.
    grid.addGridLine (makeLinearAxis (-40.0, 40.0, 200.0f, 0.0f), {}, 3.0f, 0, -35.0f, ruler);
    EXPECT_EQ (grid.lines.front().y, 187.5f);
}

TEST (GraphGrid, FrequencyLabels)
{
    // Below 1000 the text is the integer. From 1000 on it is thousands with a "k" and one decimal
    // only when not whole (1500 gives "1.5k", 20000 gives "20k"). An infinite frequency gives no
    // text.
    const std::pair<float, const char*> cases[] = {
        { 50.0f, "50" },
        { 500.0f, "500" },
        { 12.0f, "12" },
        { 999.0f, "999" },
        { 1000.0f, "1k" },
        { 1500.0f, "1.5k" },
        { 1200.0f, "1.2k" },
        { 20000.0f, "20k" },
        { 50000.0f, "50k" },
        { std::numeric_limits<float>::infinity(), "" },
    };

    for (const auto& [frequency, text] : cases)
        EXPECT_EQ (hvk::GraphGrid::frequencyLabel (frequency), text) << frequency;
}
