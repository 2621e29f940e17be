#pragma once

#include "platform/FieldFocusKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace hvk
{
    /** Receives the answer of a text-input sheet: 0 and the typed text (UTF-8)
        after OK, 1 and an empty text after Cancel. Called on the message thread. */
    using TextInputCallback = std::function<void (int result, std::string text)>;

    /** Asks the user for one line of text in a modal sheet drawn over the top of
        `parent` (the editor), with a title, a prompt, an input field holding
        `defaultText`, and OK and Cancel buttons; Return answers OK and Escape
        Cancel. With a `maxLength` above 0 the field takes no more characters
        than that, typed or pasted. Returns at once.

        The callback runs exactly once, after the sheet has gone, and never once
        `parent` has been deleted. Without a callback nothing is shown, since
        the answer would reach no one. Message thread only. */
    void showTextInputSheet (const std::string& title,
                             const std::string& prompt,
                             const std::string& defaultText,
                             juce::Component& parent,
                             TextInputCallback callback,
                             int maxLength = 0);

    /** The sheet that showTextInputSheet() puts inside the editor: a panel of
        400 by 200 pixels, modal while open. It stays inside the editor rather
        than opening a window of its own, which a host's plug-in window would
        hide or take the focus from. It deletes itself once answered, or with
        its parent. */
    class TextInputSheet : public juce::Component,
                           private juce::ComponentListener
    {
    public:
        static constexpr int width = 400;
        static constexpr int height = 200;

        TextInputSheet (const juce::String& title, const juce::String& prompt, const juce::String& defaultText, TextInputCallback callback,
                        int maxLength = 0);
        ~TextInputSheet() override;

        /** Shows the sheet inside `parent` and gives its field the focus. */
        void showInside (juce::Component& parent);

        void paint (juce::Graphics& g) override;
        void resized() override;
        bool keyPressed (const juce::KeyPress& key) override;
        void parentHierarchyChanged() override;
        void lookAndFeelChanged() override;

    private:
        enum Answer
        {
            ok = 0,
            cancel = 1
        };

        juce::Label title;
        juce::Label prompt;
        juce::TextEditor field;
        juce::TextButton okButton { "OK" };
        juce::TextButton cancelButton { "Cancel" };

        TextInputCallback callback;
        bool answered = false;
        std::unique_ptr<FieldFocusKeeper> focusKeeper;

        void answer (Answer result);
        void placeInParent();
        void updateTextColours();

        void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
        void componentBeingDeleted (juce::Component& component) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextInputSheet)
    };
} // namespace hvk
