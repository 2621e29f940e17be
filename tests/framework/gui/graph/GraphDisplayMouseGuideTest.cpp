/*
 * Tests GraphDisplayMouseGuide against a 300 by 200 px display whose two linear axes give known
 * values per pixel. The first test covers how entering, moving, leaving and flushing change a
 * guide's pending change, read-out visibility and shown value. It runs each step on a guide that
 * applies changes at once and on one that holds them until applyPendingChange(). The other tests
 * check that events from a child arrive in display coordinates, that the display's guide locks pin
 * one coordinate, and that a destroyed guide takes its read-out away and stops receiving the
 * display's mouse events.
 */
#include "framework/gui/GraphTestSupport.h"

#include "gui/graph/DisplayAxisLinear.h"
#include "gui/graph/GraphDisplay.h"
#include "gui/graph/GraphDisplayMouseGuide.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

namespace
{
    using quorlin::test::mouseEventAt;

    /** 300 by 200 px: x 0..100 across, y -40..40 up. */
    struct TestDisplay : hvk::GraphDisplay
    {
        // The size matches the pixel ranges of both axes, so every pixel in the display has a
        // known value.
        TestDisplay() { setSize (300, 200); }

        // 3 px per unit across, so x 30 is 10 and x 150 is 50.
        hvk::DisplayAxisLinear across = quorlin::test::makeLinearAxis (0.0, 100.0, 0.0f, 300.0f);
        // 0.4 units per pixel downwards from +40: pixel 100 is 0, pixel 150 is -20 and pixel 20 is
        // 32.
        hvk::DisplayAxisLinear level = quorlin::test::makeLinearAxis (-40.0, 40.0, 200.0f, 0.0f);
    };

    /** Recorded change, read-out visibility, value shown. */
    struct GuideState
    {
        // Whether a change waits for applyPendingChange().
        bool pending;
        bool visible;
        // Read from the handle's value, which starts at 0 before anything is shown.
        double shownLevel;
    };

    GuideState stateOf (hvk::GraphDisplayMouseGuide& guide)
    {
        return { guide.isPending(), guide.getHandle().isVisible(), guide.getHandle().value.y };
    }
} // namespace

TEST (GraphDisplayMouseGuide, AGuideShowsTheValueUnderTheMouseAtOnceOrAtTheFlush)
{
    enum Action
    {
        enter,
        exitDisplay,
        moveTo100,
        moveTo150,
        flush
    };

    struct Step
    {
        Action action;
        // Expected state after the action for the guide that applies changes at once.
        GuideState immediate;
        // Expected state for the guide that only records changes until a flush.
        GuideState deferred;
    };

    // Pixel 100 is 0 dB, pixel 150 is -20 dB; the read-out starts hidden at (0, 0).
    const Step steps[] = {
        { moveTo100, { false, false, 0.0 }, { true, false, 0.0 } },
        { flush, { false, false, 0.0 }, { false, false, 0.0 } },
        { moveTo100, { false, false, 0.0 }, { false, false, 0.0 } }, // the same place: nothing new
        { enter, { false, true, 0.0 }, { true, false, 0.0 } },
        { enter, { false, true, 0.0 }, { true, false, 0.0 } }, // entered already
        { flush, { false, true, 0.0 }, { false, true, 0.0 } },
        { moveTo150, { false, true, -20.0 }, { true, true, 0.0 } },
        { moveTo150, { false, true, -20.0 }, { true, true, 0.0 } },
        { flush, { false, true, -20.0 }, { false, true, -20.0 } },
        { exitDisplay, { false, false, -20.0 }, { true, true, -20.0 } },
        { flush, { false, false, -20.0 }, { false, false, -20.0 } },
        { exitDisplay, { false, false, -20.0 }, { false, false, -20.0 } }, // left already
        { enter, { false, true, -20.0 }, { true, false, -20.0 } },
        { flush, { false, true, -20.0 }, { false, true, -20.0 } },
    };

    // Both guides listen to the same axis, so after each flush the deferred guide must catch up to
    // the immediate one.
    TestDisplay display;
    hvk::GraphDisplayMouseGuide immediate (display, display.level, true, false);
    hvk::GraphDisplayMouseGuide deferred (display, display.level, true, true);

    int index = 0;
    // Per the table, a move while outside is still recorded but keeps the read-out hidden;
    // entering twice records nothing new, and a move to an already applied place records nothing
    // new either.
    for (const auto& step : steps)
    {
        for (auto* guide : { &immediate, &deferred })
        {
            switch (step.action)
            {
                // Entering at pixel 100 means a read-out first shown there reads 0.
                case enter: guide->mouseEnter (mouseEventAt (display, { 10.0f, 100.0f })); break;
                // x -1 lies just left of the display.
                case exitDisplay: guide->mouseExit (mouseEventAt (display, { -1.0f, 100.0f })); break;
                case moveTo100: guide->mouseMove (mouseEventAt (display, { 10.0f, 100.0f })); break;
                case moveTo150: guide->mouseMove (mouseEventAt (display, { 10.0f, 150.0f })); break;
                case flush: guide->applyPendingChange(); break;
            }

            // Each guide is checked against its own column after the same action.
            const auto expected = guide == &immediate ? step.immediate : step.deferred;
            const auto actual = stateOf (*guide);
            const char* which = guide == &immediate ? "immediate" : "deferred";
            EXPECT_EQ (actual.pending, expected.pending) << which << " step " << index;
            EXPECT_EQ (actual.visible, expected.visible) << which << " step " << index;
            EXPECT_DOUBLE_EQ (actual.shownLevel, expected.shownLevel) << which << " step " << index;
        }
        ++index;
    }
}

TEST (GraphDisplayMouseGuide, EventsFromChildrenCountInDisplayCoordinates)
{
    TestDisplay display;
    juce::Component child;
    child.setBounds (0, 100, 300, 100);
    display.addAndMakeVisible (child);

    hvk::GraphDisplayMouseGuide guide (display, display.level, true, false);
    // The child starts at display y 100, so its local (10, 50) is display (10, 150).
    guide.mouseMove (mouseEventAt (child, { 10.0f, 50.0f }));

    EXPECT_DOUBLE_EQ (guide.getLastValue().y, -20.0); // display pixel 150
    EXPECT_DOUBLE_EQ (guide.getLastValue().x, 0.1);   // the guide's own 0..1 over 100 px
}

TEST (GraphDisplayMouseGuide, LockedCoordinatesHoldWhileTheMouseMoves)
{
    TestDisplay display;
    hvk::GraphDisplayMouseGuide levelGuide (display, display.level, true, true);
    hvk::GraphDisplayMouseGuide acrossGuide (display, display.across, false, true);

    display.guideLockX = true;
    // With guideLockX set, the across guide reports x from this position, pixel 150, which is 50,
    // whatever the drag's x.
    display.guideLockPosition = { 150.0f, 20.0f };

    for (auto y : { 20.0f, 60.0f, 180.0f })
    {
        for (auto* guide : { &levelGuide, &acrossGuide })
        {
            // The drag's x (50, 90, 210 px) changes each round while the level follows the drag's
            // y unlocked.
            guide->mouseDrag (mouseEventAt (display, { 30.0f + y, y }));
            guide->applyPendingChange();
        }

        EXPECT_DOUBLE_EQ (acrossGuide.getHandle().value.x, 50.0) << "y " << y;
        EXPECT_DOUBLE_EQ (levelGuide.getHandle().value.y, display.level.pixelToValue (y));
    }

    display.guideLockX = false;
    // Now y is locked to pixel 20, which is 40 - 20 * 0.4 = 32, and x follows the mouse: pixel 30
    // is 10 across.
    display.guideLockY = true;
    acrossGuide.mouseMove (mouseEventAt (display, { 30.0f, 180.0f }));
    levelGuide.mouseMove (mouseEventAt (display, { 30.0f, 180.0f }));
    EXPECT_DOUBLE_EQ (acrossGuide.getLastValue().x, 10.0);
    EXPECT_DOUBLE_EQ (levelGuide.getLastValue().y, 32.0); // pixel 20
}

TEST (GraphDisplayMouseGuide, AGuideLeavesTheDisplayWhenDestroyed)
{
    TestDisplay display;
    juce::Component child;
    child.setBounds (0, 100, 300, 100);
    display.addAndMakeVisible (child);
    // A desktop peer lets the test inject mouse events the way the window system delivers them,
    // without calling the guide's handlers directly.
    display.addToDesktop (0);
    display.setTopLeftPosition (0, 0);
    display.setVisible (true);

    auto* peer = display.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto moveMouseTo = [peer] (juce::Point<float> position) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    // The guide lives in storage that is wiped after its destructor ran: a
    // registration left behind would call through the wiped object and crash.
    alignas (hvk::GraphDisplayMouseGuide) unsigned char storage[sizeof (hvk::GraphDisplayMouseGuide)];
    // Placement new lets the storage be wiped after the destructor, so any call through a leftover
    // registration would hit zeroed memory.
    auto* guide = new (storage) hvk::GraphDisplayMouseGuide (display, display.level, true, false);

    moveMouseTo ({ 10.0f, 50.0f });
    EXPECT_TRUE (guide->isInside());
    EXPECT_DOUBLE_EQ (guide->getLastValue().y, 20.0);
    moveMouseTo ({ 10.0f, 150.0f }); // over the child
    EXPECT_DOUBLE_EQ (guide->getLastValue().y, -20.0);
    // The display has the test's child plus the guide's read-out.
    EXPECT_EQ (display.getNumChildComponents(), 2);

    // The destructor runs explicitly and the memory is zeroed; the moves that follow, over the
    // display, over the child and outside, must not reach the guide.
    guide->~GraphDisplayMouseGuide();
    std::memset (storage, 0, sizeof (storage));

    EXPECT_EQ (display.getNumChildComponents(), 1); // the read-out left with it
    moveMouseTo ({ 10.0f, 50.0f });
    moveMouseTo ({ 10.0f, 150.0f });
    // x 400 lies outside the 300 px display.
    moveMouseTo ({ 400.0f, 150.0f });

    // The display is removed from the desktop before it is destroyed, so its peer goes first.
    display.removeFromDesktop();
}
