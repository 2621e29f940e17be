/*
 * Checks IconButtonVT's binding to a ValueTree property. Attaching reads the property into the
 * toggle state, and outside changes are followed without writing back. A click writes once, as one
 * undo transaction, hovering writes nothing, rebinding drops the old property, and an unbound
 * button only clicks. WriteCounter listens on the params node and counts every property change, so
 * any write back from the button shows up as an extra count. A table of cases also checks
 * getImageBounds across button styles, margins and offsets.
 */
#include "gui/widgets/IconButtonVT.h"
#include "gui/look/Icons.h"

#include "support/FocusedWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using hvk::test::FocusedWindow;

    const juce::Identifier listen ("listen");

    /** Counts the writes that reach a tree node. */
    struct WriteCounter : juce::ValueTree::Listener
    {
        // Counts every property change on the node it listens to, whoever makes it, including an
        // undo.
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++writes; }
        int writes = 0;
    };

    /** A bound icon button in a focused window, beside an empty area the
        mouse can move to. */
    class IconButtonVTTest : public ::testing::Test
    {
    protected:
        juce::ValueTree params { "params" };
        juce::UndoManager undoManager;
        WriteCounter counter;
        juce::Component content;
        juce::Component elsewhere;
        // Members are destroyed in reverse order, so the window goes first and then the button,
        // both before the undo manager and the tree the button may be bound to.
        hvk::IconButtonVT button { "listen" };
        std::unique_ptr<FocusedWindow> window;

        void SetUp() override
        {
            content.setSize (200, 100);
            content.addAndMakeVisible (button);
            content.addAndMakeVisible (elsewhere);
            button.setBounds (10, 10, 24, 24);
            elsewhere.setBounds (100, 10, 80, 80);
            button.setImages (hvk::createListenIcon (juce::Colours::black).get());
            // The listener is added before any test writes, so every write is counted; tests reset
            // writes where a setup write must not count.
            params.addListener (&counter);
        }

        void attachAndShow()
        {
            button.attachToProperty (params, listen, &undoManager);
            // A new transaction begun after attaching makes the click that follows its own undo
            // step.
            undoManager.beginNewTransaction();
            // The window comes last, so the button is already bound when it can first get mouse
            // events.
            window = std::make_unique<FocusedWindow> (content);
        }

        /** A mouse move without buttons, over the centre of `target`. */
        void moveMouseOver (const juce::Component& target) { window->releaseMouse (target); }
    };
} // namespace

TEST_F (IconButtonVTTest, TakesThePropertyAtOnceAndFollowsItWithoutWritingBack)
{
    params.setProperty (listen, true, nullptr);
    // Discards the count from the setup write, so only the writes that follow are counted.
    counter.writes = 0;

    button.attachToProperty (params, listen, &undoManager);
    EXPECT_TRUE (button.getToggleState());

    params.setProperty (listen, false, nullptr); // a preset or the host
    EXPECT_FALSE (button.getToggleState());
    // The one write is the outside one. The button followed it without writing back, and with a
    // null undo manager no undo step was recorded.
    EXPECT_EQ (counter.writes, 1);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (IconButtonVTTest, AttachedAgainItFollowsOnlyTheNewProperty)
{
    const juce::Identifier bypass ("bypass");
    juce::ValueTree other ("other");

    struct Case
    {
        const char* text;
        juce::ValueTree node;
    };

    // Both cases rebind from listen to bypass, once on the same node and once on another node, so
    // a leftover subscription of either kind would show.
    for (const auto& c : { Case { "another property of the same node", params },
                           Case { "a property of another node", other } })
    {
        SCOPED_TRACE (c.text);
        params.setProperty (listen, false, nullptr);
        button.attachToProperty (params, listen, &undoManager);

        auto node = c.node;
        node.setProperty (bypass, true, nullptr);
        button.attachToProperty (node, bypass, &undoManager);
        EXPECT_TRUE (button.getToggleState());

        params.setProperty (listen, true, nullptr);
        params.setProperty (listen, false, nullptr);
        // Setting the old property on and off again leaves the button on, so listen no longer
        // reaches it.
        EXPECT_TRUE (button.getToggleState());

        node.setProperty (bypass, false, nullptr);
        EXPECT_FALSE (button.getToggleState());
    }
}

TEST_F (IconButtonVTTest, AClickWritesOnceAsOneUndoStepAndUndoFlipsTheButtonBack)
{
    attachAndShow();

    window->click (button);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (static_cast<bool> (params[listen]));
    // One click, one write.
    EXPECT_EQ (counter.writes, 1);

    ASSERT_TRUE (undoManager.undo());
    EXPECT_FALSE (button.getToggleState());
    EXPECT_FALSE (static_cast<bool> (params[listen]));
    EXPECT_EQ (counter.writes, 2); // the undo's own change, nothing written back
    // After the undo only a redo is left, so the click made exactly one undo step.
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_TRUE (undoManager.canRedo());
}

TEST_F (IconButtonVTTest, HoveringAddsNoUndoStepWhetherOrNotThePropertyExists)
{
    for (const bool writtenBefore : { false, true })
    {
        SCOPED_TRACE (writtenBefore ? "property present" : "property absent");
        // Clearing every property without an undo manager resets the node between cases; the
        // absent case checks that hovering does not create the property.
        params.removeAllProperties (nullptr);
        if (writtenBefore)
            params.setProperty (listen, false, nullptr);

        attachAndShow();
        counter.writes = 0;

        moveMouseOver (button);
        EXPECT_TRUE (button.isOver());
        moveMouseOver (elsewhere);
        EXPECT_FALSE (button.isOver());

        EXPECT_EQ (counter.writes, 0);
        EXPECT_FALSE (undoManager.canUndo());
        // Closing the window ends the case, so the next attachAndShow can open a fresh one.
        window.reset();
    }
}

TEST_F (IconButtonVTTest, AnUnboundButtonClicksWithoutWriting)
{
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    window = std::make_unique<FocusedWindow> (content);

    window->click (button);

    EXPECT_EQ (clicks, 1);
    // No property is bound, so the toggle state stays off after the click.
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (counter.writes, 0);
}

TEST (IconButtonVTImageBounds, InsetByTheEdgeAndMarginThenShifted)
{
    struct Case
    {
        juce::DrawableButton::ButtonStyle style;
        float margin;
        std::pair<float, float> offset;
        int width, height;
        juce::Rectangle<float> expected;
    };

    // Each row insets 3 on every side, adds the margin and shifts by the offset. With a margin of
    // 1.5, the 24x20 button insets 4.5, leaving 15x11, and the 0.25 offset moves the top to 4.75.
    // An 8x8 button cannot hold two insets of 5, so it collapses to zero size at 5,5.
    // ImageStretched ignores the edge, margin and offset. ImageAboveTextLabel also gives the label
    // the smaller of 16 and a quarter of the height: 94-16=78 at height 100, and 34-10=24 at
    // height 40.
    const Case cases[] = {
        { juce::DrawableButton::ImageOnButtonBackground, 0.0f, { 0.0f, 0.0f }, 24, 20, { 3.0f, 3.0f, 18.0f, 14.0f } },
        { juce::DrawableButton::ImageOnButtonBackground, 1.5f, { 0.0f, 0.25f }, 24, 20, { 4.5f, 4.75f, 15.0f, 11.0f } },
        { juce::DrawableButton::ImageOnButtonBackground, 2.0f, { 0.0f, 0.0f }, 8, 8, { 5.0f, 5.0f, 0.0f, 0.0f } },
        { juce::DrawableButton::ImageStretched, 2.0f, { 1.0f, 1.0f }, 24, 20, { 0.0f, 0.0f, 24.0f, 20.0f } },
        { juce::DrawableButton::ImageAboveTextLabel, 0.0f, { 0.0f, 0.0f }, 40, 100, { 3.0f, 3.0f, 34.0f, 78.0f } }, // loses 16 at most
        { juce::DrawableButton::ImageAboveTextLabel, 0.0f, { 0.0f, 0.0f }, 40, 40, { 3.0f, 3.0f, 34.0f, 24.0f } },  // loses a quarter
    };

    for (const auto& c : cases)
    {
        hvk::IconButtonVT button ("icon");
        button.setButtonStyle (c.style);
        button.iconMargin = c.margin;
        button.iconOffset = c.offset;
        button.setSize (c.width, c.height);

        // The style and size go into the failure message to identify the row.
        EXPECT_EQ (button.getImageBounds(), c.expected) << c.style << " " << c.width << "x" << c.height;
    }
}
