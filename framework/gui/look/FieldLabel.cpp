#include "gui/look/FieldLabel.h"

namespace hvk
{
    bool FieldLabel::keyPressed (const juce::KeyPress& key)
    {
        auto* textEditor = getCurrentTextEditor();
        if (textEditor == nullptr || focusKeeper == nullptr)
            return juce::Label::keyPressed (key);

        // The open label is modal, so a key its editor missed comes here
        // first; one that went on to the parents would be taken for theirs
        // (a combo box opens its list on Return).
        if (key == juce::KeyPress::escapeKey)
        {
            textEditorEscapeKeyPressed (*textEditor);
            return true;
        }

        return focusKeeper->forwardKey (key);
    }

    void FieldLabel::editorShown (juce::TextEditor* textEditor)
    {
        juce::Component::SafePointer<FieldLabel> self (this);
        juce::Label::editorShown (textEditor);

        // A listener may have closed the editor, or deleted the label.
        if (self != nullptr && textEditor != nullptr && getCurrentTextEditor() == textEditor)
            focusKeeper = std::make_unique<FieldFocusKeeper> (*textEditor);
    }

    void FieldLabel::editorAboutToBeHidden (juce::TextEditor* textEditor)
    {
        focusKeeper.reset();
        juce::Label::editorAboutToBeHidden (textEditor);
    }
} // namespace hvk
