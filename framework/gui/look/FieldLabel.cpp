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

        // Tab would move the keyboard on to a control that shows no focus,
        // where the next Return or Space would press it unseen: it keeps the
        // text as Return does instead, and the keyboard goes back to the editor.
        if (key.isKeyCode (juce::KeyPress::tabKey))
        {
            textEditorReturnKeyPressed (*textEditor);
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
        handKeyboardBack (textEditor);
        juce::Label::editorAboutToBeHidden (textEditor);
    }

    void FieldLabel::handKeyboardBack (juce::TextEditor* textEditor)
    {
        // JUCE's text editor gives the keyboard away as it is deleted and
        // hands it to no one, so keys would then reach only the window's
        // top component, not the editor that answers undo and redo. Only
        // a keyboard the field still holds is handed on: one the user
        // moved elsewhere (a click into the host) stays where it went.
        const auto fieldHasKeyboard = hasKeyboardFocus (false) || (textEditor != nullptr && textEditor->hasKeyboardFocus (true));
        if (! fieldHasKeyboard)
            return;

        for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        {
            if (parent->getWantsKeyboardFocus() && parent->isShowing())
            {
                parent->grabKeyboardFocus();
                return;
            }
        }
    }
} // namespace hvk
