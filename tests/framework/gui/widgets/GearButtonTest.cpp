/*
 * Drives a GearButton through its injected clock. ClockedGear owns the time value that the gear's
 * lambda reads, and moves it one frame forward before each animationTick, so the phase can be
 * checked frame by frame without a real timer. The tests cover resting until hovered, the
 * thirty-frame turn and turns running out once the hover or enablement ends. They also cover
 * disabled gears and disabled parents, and hovering through a linked hoverTarget, which is read
 * from the real pointer position.
 */
#include "gui/widgets/GearButton.h"

#include "support/FocusedWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // Each tick moves the clock by this much, so thirty ticks make one second of clock time.
    constexpr double frameSeconds = 1.0 / 30.0; // the default redraw rate

    /** A gear on a clock the test moves by whole frames. */
    struct ClockedGear
    {
        double now = 100.0;
        // The lambda captures this, so at every tick the gear reads the current value of now, not
        // a copy taken at construction.
        hvk::GearButton gear { "settings", [this] { return now; } };

        void tick()
        {
            // The clock moves before animationTick, so each tick sees exactly one more frame of
            // elapsed time.
            now += frameSeconds;
            gear.animationTick();
        }

        /** Frames until the gear rests again, at most `limit`. */
        int ticksUntilResting (int limit = 100)
        {
            // Counting starts at one, so a gear that rests after the first tick reports 1; -1
            // means it was still turning after limit frames.
            for (int ticks = 1; ticks <= limit; ++ticks)
            {
                tick();
                if (gear.getPhase() == 0.0f)
                    return ticks;
            }
            return -1;
        }
    };
} // namespace

TEST (GearButton, RestsUntilHoveredThenTurnsOnceInThirtyFrames)
{
    ClockedGear clocked;
    auto& gear = clocked.gear;

    // Not hovered yet, so a tick alone leaves the phase at zero.
    clocked.tick();
    EXPECT_EQ (gear.getPhase(), 0.0f);

    gear.setState (juce::Button::buttonOver);
    clocked.tick();
    // One hovered frame advances the phase by one thirtieth of a turn.
    EXPECT_NEAR (gear.getPhase(), 1.0f / 30.0f, 1.0e-4f);

    // Still hovered when the turn completes: the next one follows at once.
    int ticks = 1;
    // The loop runs while the phase keeps rising and stops on the tick where it wraps below the
    // previous value. Traced: ticks is 1 at phase 1/30 and 29 at phase 29/30, and the next tick
    // wraps it, leaving ticks at 30.
    for (float previous = 0.0f; gear.getPhase() > previous && ticks < 100; ++ticks)
    {
        previous = gear.getPhase();
        clocked.tick();
    }
    EXPECT_EQ (ticks, 30);
    EXPECT_LT (gear.getPhase(), 0.01f);
}

TEST (GearButton, ATurnUnderWayRunsOutAfterTheHoverEnds)
{
    for (const bool byDisabling : { false, true })
    {
        SCOPED_TRACE (byDisabling ? "disabled while turning" : "mouse left");
        ClockedGear clocked;
        clocked.gear.setState (juce::Button::buttonDown);
        for (int i = 0; i < 10; ++i)
            clocked.tick();

        if (byDisabling)
            clocked.gear.setEnabled (false);
        else
            clocked.gear.setState (juce::Button::buttonNormal);

        // Ten of the thirty frames have passed, so the turn must run its remaining 20 frames to
        // rest rather than stop mid-way.
        EXPECT_EQ (clocked.ticksUntilResting(), 20);

        clocked.tick();
        // A further tick keeps it resting: with no hover, no new turn starts.
        EXPECT_EQ (clocked.gear.getPhase(), 0.0f);
    }
}

TEST (GearButton, ADisabledGearOrOneInADisabledParentDoesNotStart)
{
    for (const bool parentDisabled : { false, true })
    {
        ClockedGear clocked;
        juce::Component parent;
        parent.addAndMakeVisible (clocked.gear);
        (parentDisabled ? static_cast<juce::Component&> (parent) : clocked.gear).setEnabled (false);
        clocked.gear.setState (juce::Button::buttonOver);

        for (int i = 0; i < 5; ++i)
            clocked.tick();

        EXPECT_EQ (clocked.gear.getPhase(), 0.0f) << (parentDisabled ? "parent" : "gear");
        parent.removeChildComponent (&clocked.gear);
    }
}

TEST (GearButton, TurnsWhileTheMouseIsOverItsLinkedComponentUntilThatIsDeleted)
{
    ClockedGear clocked;
    juce::Component content;
    auto caption = std::make_unique<juce::Component>();
    juce::Component elsewhere;
    content.setSize (300, 100);
    content.addAndMakeVisible (clocked.gear);
    content.addAndMakeVisible (*caption);
    content.addAndMakeVisible (elsewhere);
    clocked.gear.setBounds (10, 10, 20, 20);
    caption->setBounds (40, 10, 100, 20);
    elsewhere.setBounds (200, 10, 50, 50);
    // The gear counts as hovered while the pointer is over the caption; deleting the caption later
    // must clear that hover.
    clocked.gear.hoverTarget = caption.get();

    hvk::test::FocusedWindow window (content);

    // Hovering is asked of the pointer itself, so it goes there for real.
    juce::Desktop::setMousePosition (caption->getScreenBounds().getCentre());
    window.releaseMouse (*caption); // a move over the caption, no button held

    EXPECT_TRUE (clocked.gear.isHovered());
    clocked.tick();
    EXPECT_GT (clocked.gear.getPhase(), 0.0f);

    caption.reset();
    EXPECT_FALSE (clocked.gear.isHovered());
    // Without the caption the turn in progress runs out, and the gear rests within the limit.
    EXPECT_GT (clocked.ticksUntilResting(), 0);

    // Moves the real pointer away and sends a move over elsewhere, so the window is left with no
    // hovered component.
    juce::Desktop::setMousePosition (elsewhere.getScreenBounds().getCentre());
    window.releaseMouse (elsewhere);
}
