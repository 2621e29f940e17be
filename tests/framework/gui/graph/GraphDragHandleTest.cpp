#include "framework/gui/GraphTestSupport.h"

#include "gui/graph/GraphDragHandle.h"

#include "core/Tuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr int yReadout = hvk::GraphDragHandle::yReadoutShape;
    constexpr int xReadout = hvk::GraphDragHandle::xReadoutShape;
    using quorlin::test::makeLinearAxis;

    /** Sets the process-wide tuning for one test and puts 440 Hz back after it. */
    struct ScopedTuning
    {
        explicit ScopedTuning (double hz)
        {
            hvk::tuningHz = hz;
            hvk::log2TuningHz = std::log2 (hz);
        }

        ~ScopedTuning()
        {
            hvk::tuningHz = 440.0;
            hvk::log2TuningHz = std::log2 (440.0);
        }
    };
} // namespace

TEST (GraphDragHandle, ReadoutTexts)
{
    struct Case
    {
        double value;
        bool withNoteName;
        double tuning;
        const char* text;
    };

    const Case cases[] = {
        { 1234.5, false, 440.0, "1.23k" },
        { 99.99, false, 440.0, "100.0" },  // one decimal below 100, even where it rounds up
        { 100.0, false, 440.0, "100" },
        { -6.0, false, 440.0, "6.00" },    // absolute values
        { 20000.0, false, 440.0, "20.00k" },
        { 9.999, false, 440.0, "10.00" },
        { 0.0, false, 440.0, "0.00" },
        { 440.0, true, 440.0, "440hz\na4 +0c" },
        { 261.6256, true, 440.0, "262hz\nc4 +0c" },
        { 452.0, true, 440.0, "452hz\na4 +47c" },
        { 440.0, true, 442.0, "440hz\na4 -8c" }, // the note follows the tuning
        { 1234.5, true, 440.0, "1.23khz\neb6 -14c" },
        { 0.0, true, 440.0, "0.00hz" },      // no note for 0 Hz: its logarithm does not exist
    };

    for (const auto& c : cases)
    {
        const ScopedTuning tuning (c.tuning);
        EXPECT_EQ (hvk::GraphDragHandle::readoutText (c.value, c.withNoteName), juce::String (c.text))
            << c.value << (c.withNoteName ? " with note" : "");
    }
}

TEST (GraphDragHandle, ReadoutsMoveAlongTheirOwnAxisOnly)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    // Level axis -40..40 dB up a 200 px high display; frequency-like axis
    // 0..100 across 400 px.
    const auto levelAxis = makeLinearAxis (-40.0, 40.0, 200.0f, 0.0f);
    const auto acrossAxis = makeLinearAxis (0.0, 100.0, 0.0f, 400.0f);
    const auto unitAxis = makeLinearAxis (0.0, 1.0, 0.0f, 100.0f);

    struct Case
    {
        const char* what;
        int shape;
        juce::Point<double> value;
        bool clampToAxes;
        juce::Rectangle<int> bounds;
        bool inside;
    };

    // A y read-out is 17 by 12 at x 3 with offset (0, 5); an x read-out is 28
    // by 16 at y 184 with offset (13, 0), as the mouse guides make them.
    const Case cases[] = {
        { "0 dB at mid height", yReadout, { 0.5, 0.0 }, true, { 3, 99, 17, 12 }, true },
        { "top of the axis", yReadout, { 0.5, 40.0 }, true, { 3, -1, 17, 12 }, true },
        { "above the axis: held at its top", yReadout, { 0.5, 60.0 }, true, { 3, -1, 17, 12 }, false },
        { "above the axis, unclamped (rounded toward zero)", yReadout, { 0.5, 60.0 }, false, { 3, -50, 17, 12 }, true },
        { "not a number: at the axis start", yReadout, { 0.5, nan }, true, { 3, 199, 17, 12 }, false },
        { "half pixels round up", yReadout, { 0.5, 0.2 }, true, { 3, 99, 17, 12 }, true },
        { "middle of the width", xReadout, { 50.0, 0.5 }, true, { 199, 184, 28, 16 }, true },
        { "left end", xReadout, { 0.0, 0.5 }, true, { -1, 184, 28, 16 }, true },
        { "left of the axis, unclamped", xReadout, { -10.0, 0.5 }, false, { -40, 184, 28, 16 }, true },
    };

    for (const auto& c : cases)
    {
        const bool vertical = c.shape == yReadout;
        hvk::GraphDragHandle handle (vertical ? unitAxis : acrossAxis, vertical ? levelAxis : unitAxis, c.shape);
        handle.setBounds (vertical ? juce::Rectangle<int> (3, 0, 17, 12) : juce::Rectangle<int> (0, 184, 28, 16));
        handle.offset = vertical ? juce::Point<float> (0.0f, 5.0f) : juce::Point<float> (13.0f, 0.0f);
        handle.clampToAxes = c.clampToAxes;
        handle.value = c.value;
        handle.updatePosition();

        EXPECT_EQ (handle.getBounds(), c.bounds) << c.what;
        EXPECT_EQ (handle.inside, c.inside) << c.what;
    }
}

TEST (GraphDragHandle, APositionBeyondFloatStaysPut)
{
    // 1 unit is 1e302 pixels: no float holds the position.
    const auto hugeAxis = makeLinearAxis (0.0, 1.0e-300, 0.0f, 100.0f);
    const auto unitAxis = makeLinearAxis (0.0, 1.0, 0.0f, 100.0f);

    hvk::GraphDragHandle handle (hugeAxis, unitAxis, xReadout);
    handle.clampToAxes = false;
    handle.value = { 1.0, 0.5 };
    handle.setBounds (20, 30, 28, 16); // placed again by resized()

    EXPECT_FALSE (std::isfinite (handle.centre.x));
    EXPECT_EQ (handle.getBounds(), juce::Rectangle<int> (20, 30, 28, 16));
}
