/*
 * Checks an overlay that swallows clicks. On a real focused window, a click on a covering blocker
 * runs its callback once, on release, and never reaches the button below; the callback may delete
 * the blocker. Without a window, the blocker tints what lies under it a neutral grey.
 * BlockedControl builds the scene shared by the first three tests.
 */
#include "gui/editor/GUIBlocker.h"

#include "support/FocusedWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    /** A plain white control under a blocker that covers it, on a real window. */
    struct BlockedControl
    {
        BlockedControl()
        {
            root.setSize (200, 100);
            control.setBounds (root.getLocalBounds());
            control.onClick = [this] { ++controlClicks; };
            control.setColour (juce::TextButton::buttonColourId, juce::Colours::white);
            root.addAndMakeVisible (control);

            // Added after the control, so it lies in front of it and receives the mouse first.
            blocker = std::make_unique<hvk::GUIBlocker>();
            blocker->setBounds (root.getLocalBounds());
            root.addAndMakeVisible (*blocker);

            // The window is created last, once the tree is complete; being declared last, it is
            // also destroyed first, before the blocker and root.
            window = std::make_unique<hvk::test::FocusedWindow> (root);
        }

        juce::Component root;
        juce::TextButton control;
        std::unique_ptr<hvk::GUIBlocker> blocker;
        int controlClicks = 0;
        std::unique_ptr<hvk::test::FocusedWindow> window;
    };
} // namespace

TEST (GUIBlocker, ACallbackRunsOnceOnReleaseAndTheControlBelowGetsNoClick)
{
    BlockedControl scene;
    int blockerClicks = 0;
    scene.blocker->onClick = [&] { ++blockerClicks; };

    // The press alone must not run the callback; it runs only when the button is released.
    scene.window->pressMouse (scene.control);
    EXPECT_EQ (blockerClicks, 0);
    scene.window->releaseMouse (scene.control);

    EXPECT_EQ (blockerClicks, 1);
    EXPECT_EQ (scene.controlClicks, 0);
}

TEST (GUIBlocker, WithoutCallbackAClickDoesNothing)
{
    BlockedControl scene;

    scene.window->click (scene.control);

    EXPECT_EQ (scene.controlClicks, 0);
    EXPECT_TRUE (scene.blocker->isVisible());

    // Once the blocker is gone the same click reaches the control: the scene itself works.
    scene.blocker.reset();
    scene.window->click (scene.control);
    EXPECT_EQ (scene.controlClicks, 1);
}

TEST (GUIBlocker, ACallbackMayDeleteTheBlocker)
{
    // What a product's callback does: close the overlay, and the blocker with it.
    BlockedControl scene;
    int calls = 0;
    scene.blocker->onClick = [&] {
        ++calls;
        // Deletes the blocker from inside its own callback; the test then checks the call counted
        // once and no click reached the control.
        scene.blocker.reset();
    };

    scene.window->click (scene.control);

    EXPECT_EQ (calls, 1);
    EXPECT_EQ (scene.blocker, nullptr);
    EXPECT_EQ (scene.controlClicks, 0);
}

TEST (GUIBlocker, DarkensWhatIsBelowByAboutAQuarter)
{
    juce::Component root;
    root.setSize (40, 20);
    root.setOpaque (true);

    struct White : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    } white;
    white.setBounds (root.getLocalBounds());
    root.addAndMakeVisible (white);

    hvk::GUIBlocker blocker;
    // It covers only x 0 to 19, so (10, 10) lies under it and (30, 10) shows plain white.
    blocker.setBounds (0, 0, 20, 20); // the left half only
    root.addAndMakeVisible (blocker);

    const auto image = root.createComponentSnapshot (root.getLocalBounds());

    const auto covered = image.getPixelAt (10, 10);
    const auto uncovered = image.getPixelAt (30, 10);
    EXPECT_EQ (uncovered.getARGB(), 0xFFFFFFFFu);
    // 192 of 255 is about 75%, a darkening of about a quarter, with 190 to 194 accepted; equal
    // channels mean the tint is neutral grey.
    EXPECT_NEAR (covered.getRed(), 192, 2);
    EXPECT_EQ (covered.getRed(), covered.getGreen());
    EXPECT_EQ (covered.getRed(), covered.getBlue());
}
