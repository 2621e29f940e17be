/*
 * Checks GraphDragHandle's behaviour apart from drawing: the text of its read-outs, how
 * updatePosition turns a value through two axes into bounds for each shape, and how mouse events
 * become value changes, listener calls and callbacks. Handles are built on linear axes from
 * makeLinearAxis, with value, offsets and flags set before updatePosition. The mouse tests go
 * through HandleOnDisplay, which builds JUCE mouse events by hand and feeds them to the handle as
 * press, drags and release in that order. RecordingListener writes each listener call as words so
 * a whole sequence compares as one string. ScopedTuning changes the process-wide tuning that note
 * names depend on and resets it to 440 Hz afterwards.
 */
#include "framework/gui/GraphTestSupport.h"

#include "gui/graph/GraphDisplay.h"
#include "gui/graph/GraphDragHandle.h"

#include "core/Tuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
    // Short names for the two read-out shape numbers the handle class defines.
    constexpr int yReadout = hvk::GraphDragHandle::yReadoutShape;
    constexpr int xReadout = hvk::GraphDragHandle::xReadoutShape;
    using quorlin::test::makeLinearAxis;

    /** Sets the process-wide tuning for one test and puts 440 Hz back after it. */
    struct ScopedTuning
    {
        // Sets both globals together, keeping log2TuningHz equal to log2 of tuningHz.
        explicit ScopedTuning (double hz)
        {
            hvk::tuningHz = hz;
            hvk::log2TuningHz = std::log2 (hz);
        }

        // Restores 440 Hz, not whatever value was set before construction.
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

    // Without a note name, values from 1000 get a k and two decimals of thousands (1234.5 gives
    // 1.23k), 100 to 999 none, smaller ones two, except 99.99, which rounds to 100.0 and keeps
    // one. With it, hz follows and a second line names the nearest note with cents: 452 Hz is 1200
    // × log2(452/440), about 46.6 cents above a4, shown +47c; 1234.5 Hz is about 17.86 semitones
    // above a4, so the nearest note is 18 up, eb6, at -14c.
    const Case cases[] = {
        { 1234.5, false, 440.0, "1.23k" },
        { 99.99, false, 440.0, "100.0" }, // one decimal below 100, even where it rounds up
        { 100.0, false, 440.0, "100" },
        { -6.0, false, 440.0, "6.00" }, // absolute values
        { 20000.0, false, 440.0, "20.00k" },
        { 9.999, false, 440.0, "10.00" },
        { 0.0, false, 440.0, "0.00" },
        { 440.0, true, 440.0, "440hz\na4 +0c" },
        { 261.6256, true, 440.0, "262hz\nc4 +0c" },
        { 452.0, true, 440.0, "452hz\na4 +47c" },
        { 440.0, true, 442.0, "440hz\na4 -8c" }, // the note follows the tuning
        { 1234.5, true, 440.0, "1.23khz\neb6 -14c" },
        { 0.0, true, 440.0, "0.00hz" }, // no note for 0 Hz: its logarithm does not exist
    };

    for (const auto& c : cases)
    {
        // Lives in the loop body, so each case's tuning is undone before the next.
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
    // 4 pixels per unit: 50 at pixel 200.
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
        // A y read-out follows the level axis and an x read-out the across axis; the other
        // direction uses unitAxis, and the starting bounds fix the coordinate that is not
        // followed, x 3 or y 184.
        const bool vertical = c.shape == yReadout;
        hvk::GraphDragHandle handle (vertical ? unitAxis : acrossAxis, vertical ? levelAxis : unitAxis, c.shape);
        handle.setBounds (vertical ? juce::Rectangle<int> (3, 0, 17, 12) : juce::Rectangle<int> (0, 184, 28, 16));
        handle.offset = vertical ? juce::Point<float> (0.0f, 5.0f) : juce::Point<float> (13.0f, 0.0f);
        handle.clampToAxes = c.clampToAxes;
        handle.value = c.value;
        handle.updatePosition();

        // The expected positions match the pixel plus 0.5, truncated toward zero, minus half the
        // size, plus the offset: 0 dB gives 100 - 6 + 5 = 99; 60 dB unclamped is pixel -50, -49.5
        // truncates to -49, and -49 - 6 + 5 = -50; x 50 gives 200 - 14 + 13 = 199.
        EXPECT_EQ (handle.getBounds(), c.bounds) << c.what;
        EXPECT_EQ (handle.inside, c.inside) << c.what;
    }
}

TEST (GraphDragHandle, APositionBeyondFloatStaysPut)
{
    // 1 unit is 1e302 pixels: no float holds the position.
    const auto hugeAxis = makeLinearAxis (0.0, 1.0e-300, 0.0f, 100.0f);
    const auto unitAxis = makeLinearAxis (0.0, 1.0, 0.0f, 100.0f);

    // Clamping is off so the value 1 is not held at the axis end of 1e-300, which would map to a
    // finite pixel.
    hvk::GraphDragHandle handle (hugeAxis, unitAxis, xReadout);
    handle.clampToAxes = false;
    handle.value = { 1.0, 0.5 };
    handle.setBounds (20, 30, 28, 16); // placed again by resized()

    // 1e302 pixels is beyond the float range of about 3.4e38, so the centre is not finite, yet the
    // bounds set above stay exactly as they were.
    EXPECT_FALSE (std::isfinite (handle.centre.x));
    EXPECT_EQ (handle.getBounds(), juce::Rectangle<int> (20, 30, 28, 16));

    // Every shape that follows x keeps its left edge.
    for (int shape = 0; shape <= 23; ++shape)
    {
        // The range 0 to 23 includes shape numbers outside 1..22.
        hvk::GraphDragHandle marker (hugeAxis, unitAxis, shape);
        marker.clampToAxes = false;
        marker.value = { 1.0, 0.5 };
        marker.setBounds (20, 30, 28, 16);
        EXPECT_EQ (marker.getX(), 20) << shape;
    }
}

//==============================================================================
namespace
{
    /** The handle bounds of a shape for one value and set of fields. Both axes
        run 0..100 over 200 pixels (y upward), so (50, 50) lies at pixel
        (100, 100); the handle starts at (10, 20) with size 30 by 24. */
    struct PlacementCase
    {
        const char* what;
        int shape;
        juce::Point<double> value;
        juce::Rectangle<int> bounds;
        // By default a case expects the value inside the axes and needs no extra setup.
        bool inside = true;
        // Run after the starting bounds are set and before the value is stored.
        std::function<void (hvk::GraphDragHandle&)> set = nullptr;
    };
} // namespace

TEST (GraphDragHandle, EachShapeTakesItsBounds)
{
    // 2 pixels per unit both ways, y upward, so the value 50 is pixel 100 on each axis.
    const auto xAxis = makeLinearAxis (0.0, 100.0, 0.0f, 200.0f);
    const auto yAxis = makeLinearAxis (0.0, 100.0, 200.0f, 0.0f);
    const juce::Point<double> middle (50.0, 50.0);

    const auto unclamped = [] (hvk::GraphDragHandle& h) { h.clampToAxes = false; };
    // Builds a setup that fixes the preferred label side and whether it may flip automatically.
    const auto labelSide = [] (bool onLeft, bool automatic) {
        return [=] (hvk::GraphDragHandle& h) { h.labelOnLeft = onLeft; h.labelSideAuto = automatic; };
    };

    // Squares centre on the point by subtracting half the side, truncated: 15 square gives 100 - 7
    // = 93, 16 square 100 - 8 = 92. The size-based cases imply a default size of 6: size + 7 is 13
    // wide at 94, twice the size is 12 at 94. Shapes 2, 5, 7, 8 and 9 move only in y, shapes 3, 4,
    // 6 and 19 only in x, keeping the rest of the starting box; shapes 23 and -1 leave it
    // untouched.
    const PlacementCase cases[] = {
        { "centred on the current size", 0, middle, { 85, 88, 30, 24 } },
        { "centred on the current size", 20, middle, { 85, 88, 30, 24 } },
        { "centred on the current size", 21, middle, { 85, 88, 30, 24 } },
        { "15 square", 1, middle, { 93, 93, 15, 15 } },
        { "15 square", 11, middle, { 93, 93, 15, 15 } },
        { "15 square", 17, middle, { 93, 93, 15, 15 } },
        { "twice the size high", 2, middle, { 10, 94, 30, 12 } },
        { "twice the size high", 7, middle, { 10, 94, 30, 12 } },
        { "twice the size wide", 3, middle, { 94, 20, 12, 24 } },
        { "label on the left", 4, middle, { 88, 20, 13, 24 } },
        { "y read-out", 5, middle, { 10, 88, 30, 24 } },
        { "x read-out", 6, middle, { 85, 20, 30, 24 } },
        { "flag above the point", 8, middle, { 10, 76, 30, 24 } },
        { "flag below the point", 9, middle, { 10, 100, 30, 24 } },
        { "size + 7 square", 10, middle, { 94, 94, 13, 13 } },
        { "size + 7 square", 16, middle, { 94, 94, 13, 13 } },
        { "16 square", 12, middle, { 92, 92, 16, 16 } },
        { "16 square", 13, middle, { 92, 92, 16, 16 } },
        { "16 square", 14, middle, { 92, 92, 16, 16 } },
        { "16 square", 15, middle, { 92, 92, 16, 16 } },
        { "16 square", 18, middle, { 92, 92, 16, 16 } },
        { "16 square", 22, middle, { 92, 92, 16, 16 } },
        { "pointer", 19, middle, { 94, 20, 13, 24 } },
        { "no shape: unchanged", 23, middle, { 10, 20, 30, 24 } },
        { "no shape: unchanged", -1, middle, { 10, 20, 30, 24 } },

        { "half pixels round up", 1, { 50.25, 49.75 }, { 94, 94, 15, 15 } },
        { "clamped to the axis's end", 1, { 120.0, 50.0 }, { 193, 93, 15, 15 }, false },
        { "unclamped", 1, { 120.0, 50.0 }, { 233, 93, 15, 15 }, true, unclamped },
        { "unclamped left of 0: truncated toward zero", 1, { -2.5, 50.0 }, { -11, 93, 15, 15 }, true, unclamped },
        { "offset", 12, middle, { 95, 88, 16, 16 }, true, [] (hvk::GraphDragHandle& h) { h.offset = { 3.0f, -4.0f }; } },
        { "size 0: 7 square", 10, middle, { 97, 97, 7, 7 }, true, [] (hvk::GraphDragHandle& h) { h.size = 0.0f; } },
        { "size 2.7: 5 high", 2, middle, { 10, 98, 30, 5 }, true, [] (hvk::GraphDragHandle& h) { h.size = 2.7f; } },
        { "pinned: only the raw centre moves", 1, middle, { 93, 93, 15, 15 }, true, [] (hvk::GraphDragHandle& h) { h.pinned = true; h.moveY = false; h.pinPosition = { 7.0f, 9.0f }; } },

        { "label right", 4, middle, { 100, 20, 13, 24 }, true, labelSide (false, false) },
        { "automatic, left wanted, room", 4, middle, { 88, 20, 13, 24 }, true, labelSide (true, true) },
        { "automatic, left wanted, at the left end", 4, { 6.0, 50.0 }, { 12, 20, 13, 24 }, true, labelSide (true, true) },
        { "automatic, right wanted, room", 4, middle, { 100, 20, 13, 24 }, true, labelSide (false, true) },
        { "automatic, right wanted, at the right end", 4, { 94.0, 50.0 }, { 176, 20, 13, 24 }, true, labelSide (false, true) },
    };

    for (const auto& c : cases)
    {
        // Starting bounds come before the case's setup and value, so every shape that keeps part
        // of the box sees (10, 20, 30, 24).
        hvk::GraphDragHandle handle (xAxis, yAxis, c.shape);
        handle.setBounds (10, 20, 30, 24);
        if (c.set != nullptr)
            c.set (handle);
        handle.value = c.value;
        // Half pixels: 50.25 is pixel 100.5, rounded to 101, minus 7 gives 94. Clamped, 120 is
        // held at 100, pixel 200, so 193 and outside; unclamped it reaches pixel 240, so 233. At
        // -2.5 the pixel is -5; -4.5 truncates to -4, giving -11. Automatic labels flip at the
        // ends: left wanted at pixel 12 goes right, x 12; right wanted at 188 goes left, 188 - 12
        // = 176.
        handle.updatePosition();

        EXPECT_EQ (handle.getBounds(), c.bounds) << c.shape << ": " << c.what;
        EXPECT_EQ (handle.inside, c.inside) << c.shape << ": " << c.what;
    }

    // A pin stands in for the raw centre's coordinate that does not move.
    hvk::GraphDragHandle handle (xAxis, yAxis, 1);
    handle.value = middle;
    handle.pinPosition = { 7.0f, 9.0f };
    for (const auto pinned : { false, true })
        for (const auto moveX : { false, true })
        {
            handle.pinned = pinned;
            handle.moveX = moveX;
            handle.moveY = ! moveX;
            handle.updatePosition();
            // With moveX off rawCentre.x becomes the pin's 7; with moveX on, moveY is off and
            // rawCentre.y becomes 9; unpinned both stay 100, and centre is (100, 100) in all four
            // combinations.
            const juce::Point<float> expected (pinned && ! moveX ? 7.0f : 100.0f, pinned && moveX ? 9.0f : 100.0f);
            EXPECT_EQ (handle.rawCentre, expected) << pinned << moveX;
            EXPECT_EQ (handle.centre, juce::Point<float> (100.0f, 100.0f));
        }
}

//==============================================================================
namespace
{
    /** Writes down every listener call, one word each (autoScroll with its
        arguments, valueChanged with the pair). */
    struct RecordingListener : hvk::GraphDragHandle::Listener
    {
        void dragStarted (hvk::GraphDragHandle&) override { calls.add ("dragStarted"); }
        void valueChanged (hvk::GraphDragHandle&, juce::Point<double> v) override { calls.add ("valueChanged " + v.toString()); }
        void dragEnded (hvk::GraphDragHandle&, const juce::MouseEvent&) override { calls.add ("dragEnded"); }
        void doubleClicked (hvk::GraphDragHandle&, const juce::MouseEvent&) override { calls.add ("doubleClicked"); }
        void rightClicked (hvk::GraphDragHandle&, const juce::MouseEvent&) override { calls.add ("rightClicked"); }
        void autoScroll (hvk::GraphDragHandle&, int x, int y, int border, int speed) override
        {
            calls.add ("autoScroll " + juce::String (x) + " " + juce::String (y) + " " + juce::String (border) + " " + juce::String (speed));
        }
        void entered (hvk::GraphDragHandle&, const juce::MouseEvent&) override { calls.add ("entered"); }
        void exited (hvk::GraphDragHandle&, const juce::MouseEvent&) override { calls.add ("exited"); }
        void moved (hvk::GraphDragHandle&, const juce::MouseEvent&) override { calls.add ("moved"); }
        void wheelMoved (hvk::GraphDragHandle&, const juce::MouseEvent&, const juce::MouseWheelDetails&) override { calls.add ("wheelMoved"); }

        // Calls in the order made, compared in the tests as one space-joined string.
        juce::StringArray calls;
    };

    // Aliases for the modifier flags combined into the mods argument of HandleOnDisplay's event
    // helpers.
    constexpr auto none = juce::ModifierKeys::noModifiers;
    constexpr auto left = juce::ModifierKeys::leftButtonModifier;
    constexpr auto right = juce::ModifierKeys::rightButtonModifier;
    constexpr auto shift = juce::ModifierKeys::shiftModifier;
    constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr auto alt = juce::ModifierKeys::altModifier;

    /** A dot handle (shape 12) on a display whose axes both run 0..100 over
        200 pixels, y upward: the value (50, 50) sits at pixel (100, 100).
        Mouse events are made as JUCE hands them to the handle: relative to
        its current bounds, with the mouse-down point in the same space. */
    struct HandleOnDisplay
    {
        // The handle is placed once on the display before any event: at (50, 50) the 16 square dot
        // starts at (92, 92).
        HandleOnDisplay()
        {
            display.addAndMakeVisible (handle);
            handle.value = { 50.0, 50.0 };
            handle.updatePosition();
        }

        // Positions are converted with the handle's position at the time of the call, so events
        // made after a drag has moved the handle still point at the intended display pixel; the
        // down point is converted the same way from downAt.
        juce::MouseEvent event (juce::Point<int> inDisplay, int mods, bool dragged = false, int clicks = 1)
        {
            const auto origin = handle.getPosition().toFloat();
            const auto now = juce::Time::getCurrentTime();
            return { juce::Desktop::getInstance().getMainMouseSource(), inDisplay.toFloat() - origin, juce::ModifierKeys (mods),
                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                     juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                     juce::MouseInputSource::defaultTiltY, &handle, &handle, now, downAt.toFloat() - origin, now, clicks, dragged };
        }

        // downAt is recorded first, so this event and every later one carry the same mouse-down
        // point.
        void press (juce::Point<int> at, int mods)
        {
            downAt = at;
            handle.mouseDown (event (at, mods));
        }

        void dragTo (juce::Point<int> at, int mods) { handle.mouseDrag (event (at, mods, true)); }
        void release (juce::Point<int> at, int mods, bool dragged) { handle.mouseUp (event (at, mods, dragged)); }

        /** Presses at the dot, drags through `path` and lets go at its end. */
        void drag (std::initializer_list<juce::Point<int>> path, int mods)
        {
            press ({ 100, 100 }, mods);
            for (const auto& at : path)
                dragTo (at, mods);
            // An empty path releases at the dot and reports no drag; otherwise it releases at the
            // last point, marked as dragged.
            release (path.size() > 0 ? *(path.end() - 1) : juce::Point<int> (100, 100), mods, path.size() > 0);
        }

        struct Display : hvk::GraphDisplay
        {
            hvk::DisplayAxisLinear across = makeLinearAxis (0.0, 100.0, 0.0f, 200.0f);
            hvk::DisplayAxisLinear up = makeLinearAxis (0.0, 100.0, 200.0f, 0.0f);
        } display;

        // Declared after display, so the axes it refers to are already constructed when it is
        // built and outlive it.
        hvk::GraphDragHandle handle { display.across, display.up, 12 };
        juce::Point<int> downAt;
    };
} // namespace

TEST (GraphDragHandle, DraggingMovesTheValueFinelyWithCtrlAndOnlyAlongFreeAxes)
{
    struct Case
    {
        const char* what;
        int mods;
        bool moveX, moveY;
        juce::Point<double> value;
    };

    // Each drag goes from (100, 100) through (104, 102) to (110, 90).
    const Case cases[] = {
        { "plain", left, true, true, { 55.0, 55.0 } },
        { "Ctrl: a twentieth", left | ctrl, true, true, { 50.25, 50.25 } },
        { "x only", left, true, false, { 55.0, 50.0 } },
        { "y only", left, false, true, { 50.0, 55.0 } },
        { "neither", left, false, false, { 50.0, 50.0 } },
    };

    for (const auto& c : cases)
    {
        HandleOnDisplay h;
        h.handle.moveX = c.moveX;
        h.handle.moveY = c.moveY;
        // From (100, 100) to (110, 90) is +10 and -10 pixels; at 2 pixels per unit with y upward
        // that is +5 on each axis, (55, 55), and with Ctrl a twentieth of it, 0.25.
        h.drag ({ { 104, 102 }, { 110, 90 } }, c.mods);

        EXPECT_NEAR (h.handle.value.x, c.value.x, 1.0e-4) << c.what;
        EXPECT_NEAR (h.handle.value.y, c.value.y, 1.0e-4) << c.what;
        EXPECT_FALSE (h.handle.dragging) << c.what;
    }

    // The stored value moved the handle along: it sits on the new pixel.
    HandleOnDisplay h;
    h.drag ({ { 110, 90 } }, left);
    // (55, 55) maps to pixel (110, 90), and the 16 square starts 8 pixels up and left of it.
    EXPECT_EQ (h.handle.getBounds(), juce::Rectangle<int> (102, 82, 16, 16));
    // lastDelta is in screen pixels: +10 across, -10 in y.
    EXPECT_EQ (h.handle.lastDelta, juce::Point<float> (10.0f, -10.0f));
}

TEST (GraphDragHandle, ShiftKeepsADragToTheAxisItSetOffAlongUntilReleased)
{
    struct Step
    {
        juce::Point<int> at;
        int mods;
        // 0 is free, 1 keeps y (horizontal drag), 2 keeps x (vertical drag), as the steps show.
        int lockState;
        juce::Point<double> value;
    };

    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };

    // Values change by 0.5 per pixel from the press at (100, 100). Within 2 pixels nothing is
    // decided; (104, 99) is 4 across and 1 up, so it locks horizontally and y returns to its value
    // at the press. With Shift up the lock clears and y moves on from the held 50 by the 2 pixels
    // since the previous step, to 49; Shift again locks vertically and x returns to 50.
    const Case cases[] = {
        { "horizontal, then free, then vertical",
          {
              { { 101, 101 }, left | shift, 0, { 50.5, 49.5 } }, // 1 pixel away: free
              { { 102, 98 }, left | shift, 0, { 51.0, 51.0 } },  // 2 pixels away: still free
              { { 104, 99 }, left | shift, 1, { 52.0, 50.0 } },  // 4 away, mostly across: y back to where it was
              { { 106, 110 }, left | shift, 1, { 53.0, 50.0 } }, // y stays put
              { { 106, 112 }, left, 0, { 53.0, 49.0 } },         // Shift up: free again, from where it was held
              { { 108, 114 }, left | shift, 2, { 50.0, 48.0 } }, // 15 down against 8 across: x back
          } },
        { "a diagonal start decides nothing",
          {
              { { 103, 103 }, left | shift, 0, { 51.5, 48.5 } },
              { { 103, 107 }, left | shift, 2, { 50.0, 46.5 } },
          } },
    };

    for (const auto& c : cases)
    {
        HandleOnDisplay h;
        h.handle.axisLockEnabled = true;
        h.press ({ 100, 100 }, left | shift);

        for (const auto& step : c.steps)
        {
            h.dragTo (step.at, step.mods);
            EXPECT_EQ (h.handle.lockState, step.lockState) << c.what << " at " << step.at.toString();
            EXPECT_NEAR (h.handle.value.x, step.value.x, 1.0e-4) << c.what << " at " << step.at.toString();
            EXPECT_NEAR (h.handle.value.y, step.value.y, 1.0e-4) << c.what << " at " << step.at.toString();
        }

        // The release clears the lock whatever state it was in.
        h.release (c.steps.back().at, left, true);
        EXPECT_EQ (h.handle.lockState, 0) << c.what;
    }

    // Without axisLockEnabled Shift does nothing.
    HandleOnDisplay h;
    h.drag ({ { 104, 99 }, { 106, 110 } }, left | shift);
    // Unlocked, (106, 110) is 6 across and 10 down from the press: 53 and 45.
    EXPECT_EQ (h.handle.value, juce::Point<double> (53.0, 45.0));
}

TEST (GraphDragHandle, AltOrCtrlRightClickResetsToTheDefault)
{
    struct Case
    {
        const char* what;
        int mods;
        bool hasDefault;
        juce::Point<double> afterPress;
        juce::Point<double> afterDrag;
    };

    const juce::Point<double> start (50.0, 50.0);
    const juce::Point<double> reset (20.0, 80.0);

    // Alt with a default, or Ctrl with the right button, jumps to the default on press, and a drag
    // with the same modifiers leaves it there; the right button alone, or Alt without a default,
    // drags like the left button to (55, 55).
    const Case cases[] = {
        { "Alt", left | alt, true, reset, reset },
        { "Ctrl+right-click", right | ctrl, true, reset, reset },
        { "right-click alone drags", right, true, start, { 55.0, 55.0 } },
        { "Alt without a default drags", left | alt, false, start, { 55.0, 55.0 } },
    };

    for (const auto& c : cases)
    {
        HandleOnDisplay h;
        h.handle.hasDefault = c.hasDefault;
        h.handle.defaultValue = reset;

        h.press ({ 100, 100 }, c.mods);
        EXPECT_EQ (h.handle.value, c.afterPress) << c.what;
        // valueAtMouseDown keeps the value from before any reset.
        EXPECT_EQ (h.handle.valueAtMouseDown, start) << c.what;

        h.dragTo ({ 110, 90 }, c.mods);
        EXPECT_NEAR (h.handle.value.x, c.afterDrag.x, 1.0e-4) << c.what;
        EXPECT_NEAR (h.handle.value.y, c.afterDrag.y, 1.0e-4) << c.what;
    }

    // The drag after a reset starts from the default's pixel.
    HandleOnDisplay h;
    h.handle.hasDefault = true;
    h.handle.defaultValue = reset;
    h.press ({ 100, 100 }, left | alt);
    h.dragTo ({ 110, 90 }, left);
    // The drag moves on from the default: (20, 80) plus 5 units each way gives (25, 85).
    EXPECT_NEAR (h.handle.value.x, 25.0, 1.0e-4);
    EXPECT_NEAR (h.handle.value.y, 85.0, 1.0e-4);
}

TEST (GraphDragHandle, RightClicksAreReportedAtMouseDownOrAtAnUndraggedMouseUp)
{
    struct Case
    {
        const char* what;
        bool onMouseDown;
        int mods;
        bool dragged;
        const char* calls;
    };

    // A right-click is reported at mouse-up only when undragged, or right after dragStarted when
    // rightClickOnMouseDown is set, dragged or not; Ctrl with the right button is reported as
    // neither, and dragStarted and dragEnded come in every case.
    const Case cases[] = {
        { "at mouse-up", false, right, false, "dragStarted dragEnded rightClicked" },
        { "dragged: none", false, right, true, "dragStarted dragEnded" },
        { "at mouse-down", true, right, false, "dragStarted rightClicked dragEnded" },
        { "at mouse-down, dragged", true, right, true, "dragStarted rightClicked dragEnded" },
        { "Ctrl+right is no right-click", false, right | ctrl, false, "dragStarted dragEnded" },
        { "Ctrl+right at mouse-down neither", true, right | ctrl, false, "dragStarted dragEnded" },
        { "left button", false, left, false, "dragStarted dragEnded" },
    };

    for (const auto& c : cases)
    {
        HandleOnDisplay h;
        RecordingListener listener;
        h.handle.listener = &listener;
        h.handle.rightClickOnMouseDown = c.onMouseDown;

        h.press ({ 100, 100 }, c.mods);
        h.release ({ 100, 100 }, c.mods, c.dragged);

        EXPECT_EQ (listener.calls.joinIntoString (" "), juce::String (c.calls)) << c.what;
    }
}

TEST (GraphDragHandle, ACallbackTakesPrecedenceOverTheListenerWhichTakesPrecedenceOverStoring)
{
    struct Case
    {
        const char* what;
        bool callbacks;
        bool listener;
        const char* callbackCalls;
        const char* listenerCalls;
        juce::Point<double> stored;
    };

    const juce::Point<double> start (50.0, 50.0);

    // Callbacks replace dragStarted, valueChanged and doubleClicked, yet autoScroll and dragEnded
    // still reach the listener; with a callback or a listener present the value stays at its
    // start, and only with neither is (55, 55) stored.
    const Case cases[] = {
        { "callbacks and listener", true, true, "down (55, 55) double", "autoScroll 100 100 16 10 dragEnded", start },
        { "listener only", false, true, "", "dragStarted autoScroll 100 100 16 10 valueChanged 55, 55 dragEnded doubleClicked", start },
        { "callbacks only", true, false, "down (55, 55) double", "", start },
        { "neither: stored", false, false, "", "", { 55.0, 55.0 } },
    };

    for (const auto& c : cases)
    {
        HandleOnDisplay h;
        RecordingListener listener;
        juce::StringArray callbackCalls;

        if (c.listener)
            h.handle.listener = &listener;

        if (c.callbacks)
        {
            h.handle.onMouseDown = [&] { callbackCalls.add ("down"); };
            h.handle.onValueChange = [&] (juce::Point<double> v) { callbackCalls.add ("(" + v.toString() + ")"); };
            h.handle.onDoubleClick = [&] (const juce::MouseEvent&) { callbackCalls.add ("double"); };
        }

        h.drag ({ { 110, 90 } }, left);
        // A double-click made directly, with a click count of 2, after the drag's release.
        h.handle.mouseDoubleClick (h.event ({ 110, 90 }, left, false, 2));

        EXPECT_EQ (callbackCalls.joinIntoString (" "), juce::String (c.callbackCalls)) << c.what;
        EXPECT_EQ (listener.calls.joinIntoString (" "), juce::String (c.listenerCalls)) << c.what;
        EXPECT_EQ (h.handle.value, c.stored) << c.what;
    }
}

TEST (GraphDragHandle, TheListenerHearsAWholeVisitInOrder)
{
    HandleOnDisplay h;
    RecordingListener listener;
    h.handle.listener = &listener;
    const juce::Point<int> dot (100, 100);

    h.handle.mouseEnter (h.event (dot, none));
    EXPECT_TRUE (h.handle.hover);
    h.handle.mouseMove (h.event (dot, none));
    h.press (dot, left);
    // dragging holds from the press until the release.
    EXPECT_TRUE (h.handle.dragging);
    h.dragTo ({ 100, 100 }, left); // no movement: no value
    h.dragTo ({ 104, 100 }, left);
    h.dragTo ({ 104, 90 }, left);
    h.release ({ 104, 90 }, left, true);
    h.handle.mouseDoubleClick (h.event (dot, left, false, 2));
    h.handle.mouseWheelMove (h.event (dot, none), {});
    h.handle.mouseExit (h.event (dot, none));
    EXPECT_FALSE (h.handle.hover);

    // The listener stores nothing, so the raw centre stays where it was.
    const juce::StringArray expected { "entered", "moved", "dragStarted",
                                       "autoScroll 100 100 16 10",
                                       "autoScroll 100 100 16 10", "valueChanged 52, 50",
                                       "autoScroll 100 100 16 10", "valueChanged 52, 55",
                                       "dragEnded", "doubleClicked", "wheelMoved", "exited" };
    // Every drag event, moved or not, brings an autoScroll with the same arguments; values count
    // from the press: (104, 100) is 4 pixels, 2 units, and (104, 90) adds 10 upward, 5 units.
    EXPECT_EQ (listener.calls, expected);
    EXPECT_EQ (h.handle.value, juce::Point<double> (50.0, 50.0));
}
