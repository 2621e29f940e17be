#pragma once

#include "platform/FieldFocusKeeper.h"
#include "gui/widgets/IconButtonVT.h"
#include "gui/widgets/LabelLeftEllipses.h"
#include "gui/look/PluginComponent.h"
#include "gui/presets/PresetHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace hvk
{
    /** The small editor of the current preset's description, shown in a
        call-out box from the preset bar: every keystroke writes `presetdesc`
        of the params tree through the undo manager (the editor timer groups
        the keystrokes into undo steps). Message thread. */
    class PresetInfoEditor : public juce::Component,
                             private juce::TextEditor::Listener,
                             private juce::KeyListener
    {
    public:
        PresetInfoEditor (const juce::ValueTree& paramsTree, juce::UndoManager* undoManager);
        ~PresetInfoEditor() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        /** Writes text typed since the last write, then stops writing: the
            text editor reports changes through posted messages, which may
            arrive after the bar, the editor or the processor have gone. */
        void commitAndDetach();

        /** Gives the text the keyboard, and keeps it there while `box` (the
            modal box that carries this editor) is open: keys that reach the
            box go to the text. */
        void takeKeyboard (juce::Component& box);

        juce::ValueTree tree;
        juce::UndoManager* undoManager;
        std::unique_ptr<juce::TextEditor> textEditor;

    private:
        std::unique_ptr<FieldFocusKeeper> focusKeeper;
        juce::Component::SafePointer<juce::Component> keyHolder;

        void textEditorTextChanged (juce::TextEditor& editor) override;
        using juce::Component::keyPressed;
        bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetInfoEditor)
    };

    /** The preset bar of an editor: the current preset's name (a click opens
        the preset menu, a double-click edits the name), an "i" whose tool-tip
        is the preset's description and whose click opens the description
        editor, and arrows that load the previous or next preset file.

        It works on the data tree only: it reads and writes `progname` and
        `presetdesc` of params through the processor's undo manager, and asks
        the processor to load presets by posting `loadprogram` events.
        Message thread. */
    class PresetSection : public juce::Component,
                          public PluginComponent,
                          private juce::Label::Listener,
                          private juce::Timer
    {
    public:
        explicit PresetSection (PresetHost& editor);
        ~PresetSection() override;

        /** Loads the next (1) or previous (0) preset file: in the current
            preset's folder, or with `cycleallpresets` on in the whole Presets
            tree. A file that fails to load is passed over for the one after
            it, once round at most; when none loads, the user is told why. */
        void stepPreset (int direction);

        /** Opens the description editor in a call-out box over the editor. */
        void showDescriptionEditor();

        /** Closes the description editor's call-out at once, if it is open. */
        void closeDescriptionEditor();

        /** The open description call-out, if any. */
        juce::CallOutBox* getDescriptionCallout() const { return descriptionCallout.getComponent(); }

        void mouseDown (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;
        void resized() override;
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

        juce::ValueTree paramsTree;
        std::unique_ptr<IconButtonVT> nextButton;
        std::unique_ptr<juce::TextButton> descriptionButton;
        std::unique_ptr<juce::Label> infoLabel;
        std::unique_ptr<LabelLeftEllipses> nameLabel;
        std::unique_ptr<IconButtonVT> prevButton;

    private:
        PresetHost& host;
        juce::Component::SafePointer<juce::CallOutBox> descriptionCallout;
        juce::Component::SafePointer<PresetInfoEditor> descriptionEditor;

        juce::UndoManager* getUndoManager();
        void showPresetMenu();
        void showFailure (const juce::String& title, const juce::String& message);

        void labelTextChanged (juce::Label* label) override;
        void editorShown (juce::Label* label, juce::TextEditor& editor) override;

        /** Fires once the double-click time has passed after a single click on the name. */
        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSection)
    };
} // namespace hvk
