#pragma once

#include "platform/FieldFocusKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace hvk
{
    /** The label that every text the user edits in place sits in: the
        preset name, the value pop-ups' lines and, made by the editor's
        look-and-feel, the text of every combo box.

        While its text editor is open, a FieldFocusKeeper keeps the keyboard
        on it (a host may keep the X input focus, or hand it over after the
        editor opened), and keys that reach the label instead of its editor
        are typed into it; Escape among them leaves the edit, and Tab keeps
        it as Return does. When the editor closes while it has the keyboard,
        the keyboard goes to the nearest component around the label that
        takes keys (the plug-in's editor), so that the editor's own keys
        work at once. Closed, it is a plain juce::Label. Message thread only. */
    class FieldLabel : public juce::Label
    {
    public:
        using juce::Label::Label;

        bool keyPressed (const juce::KeyPress& key) override;

    protected:
        void editorShown (juce::TextEditor* textEditor) override;
        void editorAboutToBeHidden (juce::TextEditor* textEditor) override;

    private:
        std::unique_ptr<FieldFocusKeeper> focusKeeper;

        /** Gives the keyboard to the nearest parent that takes it, if the
            field or this label has it now. */
        void handKeyboardBack (juce::TextEditor* textEditor);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FieldLabel)
    };
} // namespace hvk
