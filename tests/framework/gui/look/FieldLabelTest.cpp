/*
 * Checks that a FieldLabel whose editor closes, by Return, Tab, Shift+Tab or Escape, hands
 * keyboard focus back to the component that holds it, not to the next component in Tab order. Each
 * case builds a fresh Home inside a focused window, opens the editor, and waits until the text
 * editor has focus. It then types, closes the editor, and waits until editing has ended. After
 * that, Ctrl+Z must reach Home at once, and Return or Space must press no button.
 */
#include "gui/look/FieldLabel.h"

#include "support/FocusedWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using hvk::test::FocusedWindow;
    using hvk::test::pumpMessagesUntil;

    // Ctrl+Z with no text character, the key Home answers as its undo.
    const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::ctrlModifier, 0);

    /** Stands for the plug-in's editor: it takes the keyboard and answers
        Ctrl+Z, and holds a field and, after it in Tab order, a button that
        draws no focus. */
    struct Home : juce::Component
    {
        Home()
        {
            // Home must accept focus, so that it is where focus can return when the field closes.
            setWantsKeyboardFocus (true);
            // The field opens for editing on double-click only, and losing focus keeps the typed
            // text rather than discarding it.
            field.setEditable (false, true, false);
            field.setText ("before", juce::dontSendNotification);
            button.onClick = [this] { ++buttonPresses; };
            addAndMakeVisible (field);
            addAndMakeVisible (button);
            setSize (300, 100);
            field.setBounds (10, 10, 120, 20);
            button.setBounds (150, 10, 100, 20);
        }

        bool keyPressed (const juce::KeyPress& key) override
        {
            // Other keys return false, so they pass on unhandled and only Ctrl+Z is counted.
            if (key != ctrlZ)
                return false;

            ++undoKeys;
            return true;
        }

        hvk::FieldLabel field;
        juce::TextButton button { "button" };
        int undoKeys = 0;
        int buttonPresses = 0;
    };
} // namespace

TEST (FieldLabel, AClosedFieldHandsTheKeyboardBackSoTheEditorsKeysWorkAtOnceAndTabKeepsTheTextAsReturnDoes)
{
    struct Case
    {
        const char* label;
        juce::KeyPress closingKey;
        const char* textAfter;
    };

    const Case cases[] = {
        { "Return", juce::KeyPress (juce::KeyPress::returnKey), "typed" },
        { "Tab", juce::KeyPress (juce::KeyPress::tabKey), "typed" },
        { "Shift+Tab", juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0), "typed" },
        { "Escape", juce::KeyPress (juce::KeyPress::escapeKey), "before" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Home home;
        FocusedWindow window (home);
        ASSERT_TRUE (window.isFocused());

        home.field.showEditor();
        // The text editor may take focus only after messages run, so the test waits rather than
        // typing at once.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return home.field.getCurrentTextEditor() != nullptr
                                                     && home.field.getCurrentTextEditor()->hasKeyboardFocus (false); }));
        window.typeText ("typed");
        window.pressKey (c.closingKey);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! home.field.isBeingEdited(); }));

        // Return and both Tab directions keep "typed"; Escape restores "before".
        EXPECT_EQ (home.field.getText(), c.textAfter);
        EXPECT_TRUE (home.hasKeyboardFocus (true));
        // Tab would normally move focus to the button, which draws no focus ring, so focus held
        // there would not be seen.
        EXPECT_FALSE (home.button.hasKeyboardFocus (false));

        // At once, with no click in between.
        EXPECT_TRUE (window.pressKey (ctrlZ));
        EXPECT_EQ (home.undoKeys, 1);

        // Nothing unseen holds the keyboard: Return and Space press nothing.
        window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        window.pressKey (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
        // If the button held focus, Return or Space would click it and raise this count.
        EXPECT_EQ (home.buttonPresses, 0);
    }
}
