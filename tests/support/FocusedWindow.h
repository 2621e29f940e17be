#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace hvk::test
{
    /** Runs JUCE's message loop until the condition holds or the time is up.
        Returns whether the condition held. */
    bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 3000);

    /** Runs JUCE's message loop for the given time. */
    void pumpMessages (int milliseconds);

    /** Shows a component as a real window on the (virtual) desktop and gives it
        keyboard focus, as a user's first click into a plug-in's window does:
        focus, modal state, keyboard input, pop-up menus and call-out boxes need
        this; painting alone does not.

        While it lives it holds a lock shared by every test process on the same
        X display, so that parallel GUI tests cannot take the focus from each
        other. The content stays owned by the caller and may be deleted first.
        Message thread only. */
    class FocusedWindow
    {
    public:
        explicit FocusedWindow (juce::Component& content);
        ~FocusedWindow();

        /** Whether the window got the keyboard focus in time. */
        bool isFocused() const;

        /** Delivers a key press as the window system would: to the focused
            component, or to the modal component when that one is blocked. */
        bool pressKey (const juce::KeyPress& key);

        /** Types the text one character at a time through pressKey(). */
        void typeText (const juce::String& text);

        /** A left click (press and release) at the centre of a component inside
            the window, through the window's own mouse handling. */
        void click (const juce::Component& target);

        /** The two halves of a click, for what must happen in between. */
        void pressMouse (const juce::Component& target);
        void releaseMouse (const juce::Component& target);

        /** One small wheel step over the centre of a component inside the window. */
        void turnWheel (const juce::Component& target);

    private:
        class DisplayLock;

        std::unique_ptr<DisplayLock> displayLock;
        juce::Component::SafePointer<juce::Component> content;

        juce::ComponentPeer* getPeer() const;

        /** The centre of `target` in the window's coordinates. */
        juce::Point<float> centreInWindow (const juce::Component& target) const;

        void sendMouseButtons (const juce::Component& target, juce::ModifierKeys buttons);

        JUCE_DECLARE_NON_COPYABLE (FocusedWindow)
    };
} // namespace hvk::test
