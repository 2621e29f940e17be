#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hvk
{
    /** Keeps the keyboard focus on a text field while it is open, in
        windows that a host embeds.

        JUCE gives a component the focus only while its window holds the
        X input focus, and it takes that focus for the window at once; but
        the FocusIn that the X server sends for it is handled later, and
        JUCE then hands the focus back to whichever component had it when
        the window last lost the X focus. A field opened in between (a
        double-click opens one before that event is read) loses the focus
        without being told. A host can also keep the X focus on its own
        window, so that the first grab fails altogether.

        So the keeper grabs the focus for the field again after every focus
        change that leaves it elsewhere, and retries for a short while after
        opening, until the field has it. It never takes the focus from a
        component outside the window's modal state, so the user can still
        leave the field. Message thread only; the field may be deleted first. */
    class FieldFocusKeeper : private juce::FocusChangeListener,
                             private juce::Timer
    {
    public:
        explicit FieldFocusKeeper (juce::Component& fieldToKeepFocused);
        ~FieldFocusKeeper() override;

        /** Hands a key that reached the field's surroundings to the field,
            taking the focus for it first: hosts that keep the X focus still
            pass keys to the plug-in's window, and JUCE gives those to the
            modal component, not to the field. Escape is left to the caller.
            Returns whether the field used the key. */
        bool forwardKey (const juce::KeyPress& key);

    private:
        juce::Component::SafePointer<juce::Component> field;
        int retriesLeft = 0;

        void claim();
        void globalFocusChanged (juce::Component* focusedComponent) override;
        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE (FieldFocusKeeper)
    };
} // namespace hvk
