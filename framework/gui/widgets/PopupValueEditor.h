#pragma once

#include "gui/look/FieldLabel.h"
#include "gui/widgets/BorderlessPopup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace hvk
{
    /** A line of a value box. Its Return hands the text shown over to the
        box before taking the typed text, and its closing editor closes the
        pop-up that carries the box. Used only inside a PopupValueEditor. */
    class LabelPVE : public FieldLabel
    {
    public:
        using FieldLabel::FieldLabel;

        /** While typing: takes the typed text as Return does. */
        void commitTypedText();

        /** Escape belongs to the pop-up, which closes as a whole. */
        bool keyPressed (const juce::KeyPress& key) override;

    protected:
        void editorAboutToBeHidden (juce::TextEditor* textEditor) override;
        void textEditorReturnKeyPressed (juce::TextEditor& textEditor) override;
    };

    /** A small modal box in which the user types a value: a name line and an
        editable value line, shown over the control being edited, inside the
        editor. Return or a click outside commits, Escape cancels, and the box
        closes when the application leaves the foreground.

        The typed text goes to a target label (which tells its own listeners)
        or else to a label listener; either may be deleted while the box is
        open (the editor may close), which then commits nothing. Parsing is
        the receiver's business. Message thread only. */
    class PopupValueEditor : public juce::Component,
                             public BorderlessPopupListener,
                             public juce::TextEditor::Listener,
                             public juce::Label::Listener
    {
    public:
        /** Opens a box over `area` (in `parent`'s coordinates) inside `parent`,
            editing `valueText` at once.
            @param listener     told of the typed text when there is no target;
                                may be null; when it is no component it must
                                outlive the box
            @param targetLabel  takes the typed text, with notification; may be null
            @returns the box, owned by the pop-up's modal callback and valid
                     only until the pop-up closes */
        static PopupValueEditor* launch (const juce::String& nameText,
                                         const juce::String& valueText,
                                         juce::Rectangle<int> area,
                                         juce::Component& parent,
                                         juce::Label::Listener* listener,
                                         juce::Label* targetLabel);

        /** launch() with the label's own text, no listener, the label as target. */
        static PopupValueEditor* launchForLabel (const juce::String& nameText,
                                                 juce::Rectangle<int> area,
                                                 juce::Component& parent,
                                                 juce::Label& targetLabel);

        /** Whether the application counts as in the foreground, asked by every
            open pop-up every 200 ms; JUCE's answer unless tests replace it. */
        static std::function<bool()> isApplicationInForeground;

        PopupValueEditor();
        ~PopupValueEditor() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void popupDismissed (BorderlessPopup&) override {}

        /** Called on the message thread by the value line once it took the
            typed text: hands that on, even to a target that already shows it. */
        void labelTextChanged (juce::Label* label) override;

        /** Hands on the text the value line shows, as Return does before the
            typed text is taken over; a target that shows it hears nothing. */
        void handOverShownText();

        juce::Colour backgroundColour { juce::Colours::white };
        juce::Colour textColour { juce::Colours::black };
        LabelPVE nameLabel;
        LabelPVE valueLabel;

    private:
        juce::Label::Listener* listener = nullptr;
        juce::Component::SafePointer<juce::Component> listenerComponent;
        bool listenerIsComponent = false;
        juce::Component::SafePointer<juce::Label> targetLabel;
        bool hasTargetLabel = false;
        juce::Path outline;

        /** Styles the two lines, shows the texts and sizes the box to its name. */
        void setUpLines (const juce::String& nameText, const juce::String& valueText, juce::Label* target);

        /** Takes the box's colours from the scheme of the editor it opens in. */
        void takeSchemeColours (const juce::Component& parent);

        /** Hands the box to a new modal pop-up over `area` and starts editing. */
        static PopupValueEditor* openOver (std::unique_ptr<PopupValueEditor> box,
                                           juce::Rectangle<int> area,
                                           juce::Component& parent,
                                           juce::Label::Listener* labelListener);

        void handOver (bool evenWhenTheTargetShowsIt);
        void setListener (juce::Label::Listener* newListener);
        juce::Label::Listener* getLiveListener() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupValueEditor)
    };
} // namespace hvk
