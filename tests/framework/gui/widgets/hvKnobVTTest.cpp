/*
 * Drives an hvKnobVT bound through a ParameterRange to one property of a ValueTree, covering
 * drags, wheel steps, Shift snapping, reset clicks, typed entry and following outside changes.
 * BoundKnob builds each case: it sets the property, attaches the knob with an UndoManager, counts
 * writes with a tree listener and begins an undo transaction. Tests call the knob's mouse handlers
 * directly with synthetic events, pump messages so asynchronous slider notifications arrive, then
 * read the stored value, the write count and the undo steps. The typed-entry tests put the knob in
 * a TestEditor shown in a FocusedWindow, so a real popup opens and takes keystrokes.
 */
#include "framework/gui/EditorTestSupport.h"

#include "core/GlobalRanges.h"
#include "core/ParameterRangeFrequency.h"
#include "core/ParameterRangePower.h"
#include "gui/widgets/BorderlessPopup.h"
#include "gui/widgets/hvKnobVT.h"

#include "support/FocusedWindow.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
    using hvk::test::pumpMessagesUntil;

    // The one property that every BoundKnob binds its knob to.
    const juce::Identifier value ("value");

    /** The band gain as the product has it: −140 to +24 dB, −140 named "-∞", reset 0 dB. */
    hvk::ParameterRangePower makeGainRange()
    {
        hvk::ParameterRangePower range (-140.0f, 24.0f, 0.25f);
        range.unit = "dB";
        range.setGridPoints (false, { -140.0f, 0.0f, 24.0f }, { -12.0f, 12.0f }, { -6.0f, 6.0f });
        range.addValueName (-140.0f, juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")));
        return range;
    }

    // ModifierKeys flags, combined with | in the cases; none means no buttons and no keys.
    constexpr int none = 0;
    constexpr int left = juce::ModifierKeys::leftButtonModifier;
    constexpr int right = juce::ModifierKeys::rightButtonModifier;
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;

    // Uses the knob as both event and originating component, so positions are in its own
    // coordinates, and uses one time for both the event and the mouse-down. The wheel test varies
    // timeMs to tell a repeated event from a new one.
    juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys mods, juce::int64 timeMs = 0, int clicks = 1)
    {
        const auto time = juce::Time (timeMs);
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &component, &component, time, position, time, clicks, false };
    }

    // A single notched wheel step with smooth and inertial scrolling off. deltaX is set only in
    // the sideways case.
    juce::MouseWheelDetails wheel (float deltaY, bool reversed = false, float deltaX = 0.0f)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = reversed;
        details.isSmooth = false;
        details.isInertial = false;
        return details;
    }

    /** Holds Shift (the keyboard state the knob reads) while it lives. */
    struct ScopedModifiers
    {
        // Writes juce::ModifierKeys::currentModifiers directly and resets it to no keys on
        // destruction, so the held state ends with the scope.
        explicit ScopedModifiers (juce::ModifierKeys held) { juce::ModifierKeys::currentModifiers = held; }
        ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = {}; }
    };

    /** Counts the writes that reach a tree node. */
    struct WriteCounter : juce::ValueTree::Listener
    {
        // Counts every property change on the node, including any the test makes itself. The
        // counts are therefore compared only where the knob alone writes, or in
        // FollowsTheTreeWithoutWritingBack, where the test makes exactly one write.
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++writes; }
        int writes = 0;
    };

    /** A knob bound to `value` of a node, 50 by 50 as the product's. */
    struct BoundKnob
    {
        // The order matters. The value is set before attaching so the knob starts from it. The
        // counter is added after, so the initial value is not counted. A transaction is begun so
        // the knob's writes land in undo steps of their own.
        explicit BoundKnob (const hvk::ParameterRange& rangeToUse, float initial, const juce::String& name = "mix:")
            : range (rangeToUse), knob (name)
        {
            params.setProperty (value, initial, nullptr);
            knob.setSize (50, 50);
            knob.attachToProperty (params, value, &range, &undoManager);
            params.addListener (&counter);
            undoManager.beginNewTransaction();
        }

        // Reads the property back through double, which is how the var holds it. Callers compare
        // it with a tolerance.
        float stored() const { return static_cast<float> (static_cast<double> (params[value])); }

        /** Lets the slider's asynchronous notifications through. */
        void settle()
        {
            // The condition never holds, so this always pumps messages until the limit of 30 runs
            // out.
            pumpMessagesUntil ([] { return false; }, 30);
        }

        // Undoes until nothing is left and returns how many steps that took. It also returns the
        // tree to its starting value, so the tests read stored() before calling it.
        int undoSteps()
        {
            int steps = 0;
            while (undoManager.undo())
                ++steps;
            return steps;
        }

        // Held by reference: the range passed in must outlive the BoundKnob, as the locals and
        // percent do.
        const hvk::ParameterRange& range;
        juce::ValueTree params { "params" };
        juce::UndoManager undoManager;
        WriteCounter counter;
        // Declared last, so the knob is destroyed before the tree, undo manager and counter that
        // it refers to.
        hvk::hvKnobVT knob;
    };

    // The percent range used by most cases, running from 0 to 100 as the expected values show.
    const auto percent = hvk::pr::build::percent();
} // namespace

TEST (hvKnobVT, DragsWriteAsTheMouseMovesAndPastTheEndsMustComeBack)
{
    struct Case
    {
        const char* name;
        float start; // %
        juce::ModifierKeys held;
        std::vector<juce::Point<float>> path; // from (25, 25)
        std::optional<float> written;         // nothing written when empty
    };

    // Every drag starts at the centre (25, 25), and 250 px of travel spans the whole range: 125 px
    // right from 20 % gives 70 %, and 50 px up gives 40 %. Right and up add while left and down
    // subtract, so (125, 125) cancels out and writes nothing. Ctrl makes the drag ten times finer,
    // so 125 px gives 5 %. From 50 %, 250 px asks for 150 % and writes 100 %. The 50 % overshoot
    // must be recovered first, so 100 px back (40 %) stays at 100 %, while 150 px back (60 %)
    // gives 90 %.
    const Case cases[] = {
        { "right and down alike", 50.0f, left, { { 125.0f, 125.0f } }, std::nullopt },
        { "125 px right", 20.0f, left, { { 150.0f, 25.0f } }, 70.0f },
        { "125 px in steps", 20.0f, left, { { 50.0f, 25.0f }, { 100.0f, 25.0f }, { 150.0f, 25.0f } }, 70.0f },
        { "50 px up", 20.0f, left, { { 25.0f, -25.0f } }, 40.0f },
        { "fine with Ctrl", 20.0f, left | ctrl, { { 150.0f, 25.0f } }, 25.0f },
        { "past the top and partly back", 50.0f, left, { { 275.0f, 25.0f }, { 175.0f, 25.0f } }, 100.0f },
        { "past the top and further back", 50.0f, left, { { 275.0f, 25.0f }, { 125.0f, 25.0f } }, 90.0f },
        { "past the bottom", 10.0f, left, { { -100.0f, 25.0f } }, 0.0f },
        { "plain right button drags", 20.0f, right, { { 150.0f, 25.0f } }, 70.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BoundKnob bound (percent, c.start);

        // The down and drag events carry the case's buttons and keys, while the up event carries
        // none. Every case's path has at least one point, as back() requires.
        bound.knob.mouseDown (mouseEvent (bound.knob, { 25.0f, 25.0f }, c.held));
        for (auto point : c.path)
            bound.knob.mouseDrag (mouseEvent (bound.knob, point, c.held));
        bound.knob.mouseUp (mouseEvent (bound.knob, c.path.back(), {}));
        bound.settle();

        // Checks that something reached the tree and what it was. The undo count shows that a
        // whole gesture is one step, even "125 px in steps" with its three drag events.
        EXPECT_EQ (bound.counter.writes > 0, c.written.has_value());
        EXPECT_NEAR (bound.stored(), c.written.value_or (c.start), 1.0e-3f);
        EXPECT_EQ (bound.undoSteps(), c.written ? 1 : 0) << "one undo step per gesture";
    }
}

TEST (hvKnobVT, WheelStepsAreClampedBeforeTheFineFactorAndIgnoreRepeatsAndSideways)
{
    struct Step
    {
        juce::MouseWheelDetails details;
        juce::ModifierKeys held;
        juce::int64 timeMs;
    };

    struct Case
    {
        const char* name;
        float start; // %
        std::vector<Step> steps;
        std::optional<float> written;
    };

    // A plain step of 1 moves 15 %. The step is first cut to the room left before the end, and
    // only then scaled down twenty times for Ctrl. From 95 %, a plain step gives min(15, 5) = 5,
    // reaching 100 %, while Ctrl gives 5 / 20 = 0.25, reaching 95.25 %. From 50 %, Ctrl gives 15 /
    // 20 = 0.75. Reversed steps go down, even from the top.
    const Case cases[] = {
        { "Ctrl at 0.5", 50.0f, { { wheel (1.0f), ctrl, 1 } }, 50.75f },
        { "plain at 0.5", 50.0f, { { wheel (1.0f), none, 1 } }, 65.0f },
        { "near the top", 95.0f, { { wheel (1.0f), none, 1 } }, 100.0f },
        { "Ctrl near the top", 95.0f, { { wheel (1.0f), ctrl, 1 } }, 95.25f },
        { "at the top", 100.0f, { { wheel (1.0f), none, 1 } }, std::nullopt },
        { "reversed", 50.0f, { { wheel (1.0f, true), none, 1 } }, 35.0f },
        { "reversed at the top", 100.0f, { { wheel (1.0f, true), none, 1 } }, 85.0f },
        { "same event twice", 50.0f, { { wheel (1.0f), none, 7 }, { wheel (1.0f), none, 7 } }, 65.0f },
        { "two events", 50.0f, { { wheel (1.0f), none, 7 }, { wheel (1.0f), none, 8 } }, 80.0f },
        { "horizontal", 50.0f, { { wheel (0.5f, false, 1.0f), none, 1 } }, std::nullopt },
        { "with a button held", 50.0f, { { wheel (1.0f), left, 1 } }, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BoundKnob bound (percent, c.start);

        // Each wheel event carries its own time stamp. Two events stamped 7 count once (65 %),
        // while 7 then 8 count twice (80 %).
        for (const auto& step : c.steps)
            bound.knob.mouseWheelMove (mouseEvent (bound.knob, { 25.0f, 25.0f }, step.held, step.timeMs), step.details);

        EXPECT_EQ (bound.counter.writes > 0, c.written.has_value());
        EXPECT_NEAR (bound.stored(), c.written.value_or (c.start), 1.0e-3f);
        // At most one undo step, whether the case writes once, twice or not at all.
        EXPECT_LE (bound.undoSteps(), 1);
    }
}

TEST (hvKnobVT, ADisabledKnobOrOneInADisabledParentIgnoresDragAndWheel)
{
    for (const bool parentDisabled : { false, true })
    {
        // The knob is disabled directly in one pass and through its parent in the other. Either
        // way, neither the drag nor the wheel step may write.
        BoundKnob bound (percent, 50.0f);
        juce::Component parent;
        parent.addAndMakeVisible (bound.knob);
        (parentDisabled ? static_cast<juce::Component&> (parent) : bound.knob).setEnabled (false);

        bound.knob.mouseDown (mouseEvent (bound.knob, { 25.0f, 25.0f }, left));
        bound.knob.mouseDrag (mouseEvent (bound.knob, { 75.0f, 25.0f }, left));
        bound.knob.mouseUp (mouseEvent (bound.knob, { 75.0f, 25.0f }, none));
        bound.knob.mouseWheelMove (mouseEvent (bound.knob, { 25.0f, 25.0f }, none, 1), wheel (1.0f));
        bound.settle();

        EXPECT_EQ (bound.counter.writes, 0) << (parentDisabled ? "parent" : "knob");
        // Takes the knob out of the parent while both live, since the parent, declared after
        // bound, is destroyed first.
        parent.removeChildComponent (&bound.knob);
    }
}

TEST (hvKnobVT, ShiftSnapsDragAndWheelToGridPointsOfEveryLevel)
{
    // Sets the global keyboard state for the whole test and clears it at the end. The drag events
    // carry only the left button, so Shift reaches the knob through this state alone.
    const ScopedModifiers shift (juce::ModifierKeys::shiftModifier);

    struct Case
    {
        const char* name;
        float start;      // %
        float dragPixels; // 0: a wheel step of 1 instead
        float written;
    };

    // Each case first moves as it would without Shift, so 20 px is 8 % and 50 gives 58. The result
    // is then snapped to a grid point of any level, including a level-2 point that draws no tick,
    // as the per-case notes show.
    const Case cases[] = {
        { "to a level-2 point that draws no tick", 50.0f, 20.0f, 62.5f }, // 58 → 62.5
        { "to a level-1 point", 50.0f, 60.0f, 75.0f },                    // 74 → 75
        { "to a level-0 point", 80.0f, 40.0f, 100.0f },                   // 96 → 100
        { "wheel", 50.0f, 0.0f, 62.5f },                                  // 65 → 62.5
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BoundKnob bound (percent, c.start);

        // A drag of 0 marks the wheel case: one plain step would reach 65 % and snaps to 62.5 %.
        if (c.dragPixels == 0.0f)
        {
            bound.knob.mouseWheelMove (mouseEvent (bound.knob, { 25.0f, 25.0f }, juce::ModifierKeys::shiftModifier, 1), wheel (1.0f));
        }
        else
        {
            // No mouse-up is sent, since drags write as the mouse moves. settle lets the write
            // through before it is read.
            bound.knob.mouseDown (mouseEvent (bound.knob, { 25.0f, 25.0f }, left));
            bound.knob.mouseDrag (mouseEvent (bound.knob, { 25.0f + c.dragPixels, 25.0f }, left));
            bound.settle();
        }

        EXPECT_NEAR (bound.stored(), c.written, 1.0e-3f);
    }
}

TEST (hvKnobVT, AltClickAndCtrlRightClickResetOtherClicksDrag)
{
    const auto gain = makeGainRange();

    struct Case
    {
        const char* name;
        juce::ModifierKeys held;
        bool attached;
        bool enabled;
        std::optional<double> ownerReset;
        float expected; // after a 25 px drag to the right, where a drag starts
    };

    // A reset click sets the value and starts no drag, so the 25 px move after it leaves 0 dB, or
    // the owner's 6 dB. A disabled knob still resets. A plain right-click drags instead: 25 px is
    // a tenth of the 250 px travel, so the expected value is the gain at the normalised position
    // of -12 dB plus 0.1.
    const Case cases[] = {
        { "Alt-click to the range's reset", alt | left, true, true, std::nullopt, 0.0f },
        { "Ctrl+right-click", ctrl | right, true, true, std::nullopt, 0.0f },
        { "owner's reset value", alt | left, true, true, 6.0, 6.0f },
        { "disabled knob still resets", alt | left, true, false, std::nullopt, 0.0f },
        { "plain right-click drags", right, true, true, std::nullopt, gain.fromNormalised (gain.toNormalised (-12.0f) + 0.1f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BoundKnob bound (gain, -12.0f, "gain:");
        bound.knob.setEnabled (c.enabled);
        // Set after attaching, the owner's value takes the place of the range's own reset value.
        if (c.ownerReset)
            bound.knob.resetValue = *c.ownerReset;

        bound.knob.mouseDown (mouseEvent (bound.knob, { 25.0f, 25.0f }, c.held));
        bound.knob.mouseDrag (mouseEvent (bound.knob, { 50.0f, 25.0f }, c.held));
        bound.settle();

        EXPECT_NEAR (bound.stored(), c.expected, 1.0e-2f);
        // A reset and a drag each leave exactly one undo step.
        EXPECT_EQ (bound.undoSteps(), 1);
    }

    // Without a reset value (never attached), Alt-click starts a drag.
    hvk::hvKnobVT unattached ("loose");
    // With no range ever attached there is no reset value, so Alt-click drags. Alt does not make
    // the drag finer either: 25 px from 0.5 gives 0.6.
    unattached.setSize (50, 50);
    unattached.setValue (0.5, juce::dontSendNotification);
    unattached.mouseDown (mouseEvent (unattached, { 25.0f, 25.0f }, alt | left));
    unattached.mouseDrag (mouseEvent (unattached, { 50.0f, 25.0f }, alt | left));
    EXPECT_NEAR (unattached.getValue(), 0.6, 1.0e-6);
}

TEST (hvKnobVT, TypedTextIsReadByTheRangeClampedAndNotANumberWritesNothing)
{
    const auto gain = makeGainRange();
    const auto minusInfinity = juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e"));

    struct Case
    {
        juce::String typed;
        std::optional<float> written;
        juce::String shown;
    };

    // Text is read by the range and clamped to its ends, so "1e9" writes 24 and "-300" writes the
    // bottom, which is shown by its name. Text that is not a number writes nothing, and the label
    // goes back to the stored value's text "-12".
    const Case cases[] = {
        { "1,5", 1.5f, "1.5" },
        { minusInfinity, -140.0f, minusInfinity },
        { "-inf", -140.0f, minusInfinity },
        { "inf", 24.0f, "24" },
        { "1e9", 24.0f, "24" },
        { "-300", -140.0f, minusInfinity },
        { "nan", std::nullopt, "-12" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        BoundKnob bound (gain, -12.0f, "gain:");

        bound.knob.valueLabel.setText (c.typed, juce::sendNotification); // as a committed pop-up does

        EXPECT_EQ (bound.counter.writes > 0, c.written.has_value());
        EXPECT_NEAR (bound.stored(), c.written.value_or (-12.0f), 1.0e-4f);
        // The label shows the range's text for the value written, not what was typed: "1,5" shows
        // as "1.5".
        EXPECT_EQ (bound.knob.valueLabel.getText(), c.shown);
        EXPECT_EQ (bound.undoSteps(), c.written ? 1 : 0);
    }
}

TEST (hvKnobVT, FollowsTheTreeWithoutWritingBack)
{
    const auto gain = makeGainRange();
    BoundKnob bound (gain, -12.0f, "gain:");

    EXPECT_EQ (bound.knob.nameText, "gain");
    EXPECT_EQ (bound.knob.unitText, "dB");
    EXPECT_NEAR (bound.knob.zeroPosition, 0.53105f, 1.0e-4f); // the arc starts at 0 dB
    // As many detents as there are grid points in the three lists, 3 + 2 + 2.
    EXPECT_EQ (bound.knob.detents.size(), 7u);
    EXPECT_EQ (bound.knob.valueLabel.getText(), "-12");

    // Written without the undo manager, as an outside change would be.
    bound.params.setProperty (value, 6.0, nullptr); // the host or a preset
    // The knob follows with its normalised value and its label. The only counted write is this
    // one, and the undo manager stays empty, so the knob wrote nothing back.
    bound.settle();
    EXPECT_NEAR (bound.knob.getValue(), gain.toNormalised (6.0f), 1.0e-6);
    EXPECT_EQ (bound.knob.valueLabel.getText(), "6");
    EXPECT_EQ (bound.counter.writes, 1);
    EXPECT_FALSE (bound.undoManager.canUndo());

    // A range above zero starts its arc at the left end; a frequency range
    // changes its unit with the value.
    hvk::ParameterRangeFrequency frequency (20.0f, 20000.0f);
    BoundKnob tuned (frequency, 500.0f, "freq");
    // The frequency range lies wholly above zero, so its arc starts at position 0.
    EXPECT_EQ (tuned.knob.zeroPosition, 0.0f);
    EXPECT_EQ (tuned.knob.unitText, "Hz");
    tuned.params.setProperty (value, 2000.0, nullptr);
    // Checked with no messages pumped, so the unit follows the tree as soon as the property
    // changes.
    EXPECT_EQ (tuned.knob.unitText, "kHz");
}

TEST (hvKnobVT, ADoubleClickOpensTypedEntryOverTheValueAndReturnWrites)
{
    const auto gain = makeGainRange();
    quorlin::test::EditorTestProcessor processor;
    quorlin::test::TestEditor editor (processor);
    BoundKnob bound (gain, -12.0f, "gain:");
    editor.addAndMakeVisible (bound.knob);
    bound.knob.setBounds (20, 100, 50, 50);
    // Shows the editor in a window so the popup can take the typed keys and the Return press.
    hvk::test::FocusedWindow window (editor);

    // Searches only the editor's direct children, where the entry popup is expected to appear.
    const auto findPopup = [&editor]() -> hvk::BorderlessPopup* {
        for (auto* child : editor.getChildren())
            if (auto* popup = dynamic_cast<hvk::BorderlessPopup*> (child))
                return popup;
        return nullptr;
    };

    bound.knob.setEnabled (false);
    bound.knob.mouseDoubleClick (mouseEvent (bound.knob, { 25.0f, 25.0f }, left, 0, 2));
    EXPECT_EQ (findPopup(), nullptr) << "a disabled knob opens nothing";
    bound.knob.setEnabled (true);

    bound.knob.mouseDoubleClick (mouseEvent (bound.knob, { 25.0f, 25.0f }, left, 0, 2));
    auto* popup = findPopup();
    ASSERT_NE (popup, nullptr);
    // The popup is centred horizontally on the value label, with the label's bounds converted into
    // editor coordinates.
    EXPECT_EQ (popup->getBounds().getCentreX(), editor.getLocalArea (&bound.knob.valueLabel, bound.knob.valueLabel.getLocalBounds()).getCentreX());
    EXPECT_FALSE (bound.knob.isHovered);

    window.typeText ("3,5");
    window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    // The popup leaves asynchronously, so messages are pumped until it is gone before the value is
    // read.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return findPopup() == nullptr; }));

    EXPECT_NEAR (bound.stored(), 3.5f, 1.0e-4f);
    EXPECT_EQ (bound.knob.valueLabel.getText(), "3.5");
    EXPECT_EQ (bound.undoSteps(), 1);
    // Takes the knob out of the editor before bound, declared after the editor, is destroyed.
    editor.removeChildComponent (&bound.knob);
}

TEST (hvKnobVT, TypingTheRoundedTextTheKnobShowsWritesThatValue)
{
    // The knob shows 3 significant digits and offers the exact value for
    // editing; typing what it shows means the shown value.
    const auto gain = makeGainRange();

    for (const bool byClickOutside : { false, true })
    {
        SCOPED_TRACE (byClickOutside ? "click outside" : "Return");
        quorlin::test::EditorTestProcessor processor;
        quorlin::test::TestEditor editor (processor);
        BoundKnob bound (gain, 1.2049f, "gain:");
        juce::Component elsewhere;
        editor.addAndMakeVisible (bound.knob);
        editor.addAndMakeVisible (elsewhere);
        bound.knob.setBounds (20, 100, 50, 50);
        elsewhere.setBounds (400, 150, 100, 80);
        hvk::test::FocusedWindow window (editor);

        const auto shown = bound.knob.valueLabel.getText();
        // If the offered edit text equalled the shown text, the case would prove nothing.
        ASSERT_NE (bound.knob.initialEditText (bound.stored()), shown);

        bound.knob.mouseDoubleClick (mouseEvent (bound.knob, { 25.0f, 25.0f }, left, 0, 2));
        window.typeText (shown);
        if (byClickOutside)
            window.click (elsewhere);
        else
            window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        // Waits until no modal component is left, which holds once the popup has closed by either
        // route.
        pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });

        EXPECT_FLOAT_EQ (bound.stored(), gain.textToValue (shown)); // "1.20" typed over 1.2049: 1.2
        EXPECT_EQ (bound.knob.valueLabel.getText(), gain.valueToText (gain.textToValue (shown)));
        EXPECT_EQ (bound.undoSteps(), 1);
        // Removes both the knob and the other component before the locals that own them are
        // destroyed.
        editor.removeAllChildren();
    }
}

TEST (hvKnobVT, TheFirstTypedTextIsANameTheValueTextOrTheExactEditText)
{
    const auto gain = makeGainRange();
    hvk::hvKnobVT knob ("gain:");
    juce::ValueTree params ("params");
    // Attached without an undo manager and outside any editor, since only initialEditText is used.
    knob.attachToProperty (params, value, &gain, nullptr);

    EXPECT_EQ (knob.initialEditText (-140.0f), juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")));
    EXPECT_EQ (knob.initialEditText (-12.0f), "-12");
    EXPECT_EQ (knob.initialEditText (1.2049f), "1.2049"); // "1.20" would read back as another value
}
