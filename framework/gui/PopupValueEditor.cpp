/*
 * Builds a small modal pop-up with a fixed name line and an editable value line, placed inside a
 * parent component. launch creates the editor and hands it, together with its pop-up, to a modal
 * callback. It then enters modal state and opens the text editor at once. Typed text reaches
 * either a target label or a label listener through labelTextChanged. Pressing return, hiding the
 * editor or leaving the foreground all lead to dismissal, and closing commits any text still being
 * typed.
 */
#include "PopupValueEditor.h"

#include "ColorIdentifiers.h"
#include "FontHelpers.h"
#include "PluginComponent.h"

#include <cmath>

namespace hvk
{
    namespace
    {
        /** Owns an open value box and the pop-up carrying it; JUCE's modal
            manager owns this callback and deletes it once the pop-up has
            left its modal state. Closes the pop-up when the application
            leaves the foreground. */
        class BorderlessPopupCallback : public juce::ModalComponentManager::Callback,
                                        private juce::Timer
        {
        public:
            // popup is built from *content. This works only because content is declared, and so
            // initialised, before popup; reordering the members would dereference an empty
            // pointer.
            explicit BorderlessPopupCallback (std::unique_ptr<PopupValueEditor> box)
                : content (std::move (box)), popup (*content)
            {
            }

            ~BorderlessPopupCallback() override
            {
                // Stops the foreground polling before the members are destroyed, so no callback
                // can post to a destroyed pop-up.
                stopTimer();
            }

            /** Called on the message thread by the modal manager. */
            void modalStateFinished (int) override
            {
                // The weak reference is null once the editor is gone, and then the dismissal is
                // reported to no one.
                if (auto* live = listener.get())
                    live->popupDismissed (popup);
            }

            // Polls the foreground state five times a second.
            void startWatchingForeground() { startTimer (200); }

            std::unique_ptr<PopupValueEditor> content;
            BorderlessPopup popup;
            juce::WeakReference<BorderlessPopupListener> listener;

        private:
            // Inside a host JUCE reports "not in the foreground" until the
            // plug-in's window has had focus, so only a loss of the
            // foreground seen while open closes the pop-up.
            bool wasInForeground = false;

            void timerCallback() override
            {
                // Example: in a host that never focuses the window, wasInForeground stays false,
                // so this timer never closes the pop-up.
                if (PopupValueEditor::isApplicationInForeground())
                    wasInForeground = true;
                else if (wasInForeground)
                    popup.postCommandMessage (popupDismissCommand);
            }
        };

        juce::Colour schemeColour (const juce::Component& parent, const juce::Identifier& colourId)
        {
            // findColor receives the parent component and the id as text; its result is read as an
            // ARGB colour.
            return juce::Colour (findColor (&parent, colourId.toString()));
        }
    } // namespace

    // A replaceable function object, so the foreground test can be swapped; by default it asks
    // JUCE whether this process is in front.
    std::function<bool()> PopupValueEditor::isApplicationInForeground = [] { return juce::Process::isForegroundProcess(); };

    //==============================================================================
    void LabelPVE::commitTypedText()
    {
        // Does nothing when no text editor is open, so a commit after the editor has closed has no
        // effect.
        if (auto* textEditor = getCurrentTextEditor())
            textEditorReturnKeyPressed (*textEditor);
    }

    void LabelPVE::textEditorReturnKeyPressed (juce::TextEditor& textEditor)
    {
        // The SafePointer lets the base call be skipped if handling the change has deleted this
        // label.
        juce::Component::SafePointer<LabelPVE> self (this);

        if (auto* box = findParentComponentOfClass<PopupValueEditor>())
            box->labelTextChanged (this);

        if (self != nullptr)
            juce::Label::textEditorReturnKeyPressed (textEditor);
    }

    void LabelPVE::editorAboutToBeHidden (juce::TextEditor* textEditor)
    {
        // The base runs first; then the enclosing pop-up is asked to close, so hiding the text
        // editor by any route dismisses the box.
        juce::Label::editorAboutToBeHidden (textEditor);

        if (auto* box = findParentComponentOfClass<PopupValueEditor>())
            if (auto* popup = box->findParentComponentOfClass<BorderlessPopup>())
                popup->postCommandMessage (popupDismissCommand);
    }

    //==============================================================================
    PopupValueEditor::PopupValueEditor() = default;

    PopupValueEditor::~PopupValueEditor() = default;

    PopupValueEditor* PopupValueEditor::launch (const juce::String& nameText,
                                                const juce::String& valueText,
                                                juce::Rectangle<int> area,
                                                juce::Component& parent,
                                                juce::Label::Listener* labelListener,
                                                juce::Label* target)
    {
        auto box = std::make_unique<PopupValueEditor>();
        auto& b = *box;

        // Both lines share the same font, alignment and black text; later colour calls override
        // some of these settings.
        for (auto* line : { &b.nameLabel, &b.valueLabel })
        {
            b.addAndMakeVisible (*line);
            line->setFont (fontRegular15());
            line->setJustificationType (juce::Justification::centredLeft);
            line->setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
            line->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
            line->setColour (juce::Label::textColourId, juce::Colours::black);
        }

        b.nameLabel.setEditable (false);
        // Editable on a single or double click, and losing focus keeps the typed text instead of
        // discarding it.
        b.valueLabel.setEditable (true, true, false);
        b.valueLabel.addListener (&b);

        // The box itself takes no focus but acts as the keyboard focus container for its labels.
        b.setWantsKeyboardFocus (false);
        b.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
        // A provisional size, replaced below once the width of the name is known.
        b.setSize (120, 40);
        b.targetLabel = target;
        // Because this flag remembers that a target was given, text never goes to the listener,
        // even after the target label is gone.
        b.hasTargetLabel = target != nullptr;

        b.nameLabel.setText (nameText, juce::dontSendNotification);
        b.valueLabel.setText (valueText, juce::dontSendNotification);

        const auto selection = schemeColour (parent, colorid::selectionmain);
        b.valueLabel.setColour (juce::TextEditor::highlightColourId, selection);
        b.valueLabel.setColour (juce::TextEditor::focusedOutlineColourId, selection);

        // Worked number: a 90 px name gives a width of 106, and a 30 px name gives max (30, 64) +
        // 16 = 80. The height stays 40.
        const auto nameWidth = static_cast<int> (std::ceil (b.nameLabel.getFont().getStringWidthFloat (nameText)));
        b.setSize (std::max (nameWidth, 64) + 16, 40);

        b.backgroundColour = schemeColour (parent, colorid::popupbackground);
        b.textColour = schemeColour (parent, colorid::popuptext);
        b.nameLabel.setColour (juce::Label::textColourId, b.textColour);
        // All text, highlight and caret colours of the value line follow the scheme's pop-up text
        // colour, replacing the black set earlier.
        for (auto colourId : { (int) juce::Label::textColourId, (int) juce::Label::textWhenEditingColourId,
                               (int) juce::TextEditor::highlightedTextColourId, (int) juce::CaretComponent::caretColourId })
            b.valueLabel.setColour (colourId, b.textColour);

        // From here on the callback owns the box; b stays valid for as long as the callback lives.
        auto* callback = new BorderlessPopupCallback (std::move (box));
        auto& popup = callback->popup;
        // Capturing b by reference holds because popup and the box belong to the same callback.
        // Closing commits text not yet confirmed with return.
        popup.onClosing = [&b] { b.valueLabel.commitTypedText(); };

        b.setVisible (true);
        popup.addAndMakeVisible (b);
        parent.addAndMakeVisible (popup);
        popup.toFront (false);
        popup.place (area, parent.getLocalBounds());
        popup.setVisible (true);

        // b is told when the modal state ends, through a weak reference.
        callback->listener = &b;
        // The modal manager takes ownership of the callback and so of the box. The pop-up takes
        // focus and is not deleted by the manager on dismissal.
        popup.enterModalState (true, callback, false);
        callback->startWatchingForeground();

        b.setListener (labelListener);
        // Opening the editor at once lets typing start without a click. The returned pointer lives
        // only as long as the callback.
        b.valueLabel.showEditor();
        return &b;
    }

    PopupValueEditor* PopupValueEditor::launchForLabel (const juce::String& nameText,
                                                        juce::Rectangle<int> area,
                                                        juce::Component& parent,
                                                        juce::Label& targetLabel)
    {
        // The value starts as the label's current text, and no listener is set because the result
        // goes straight back to the label.
        return launch (nameText, targetLabel.getText(), area, parent, nullptr, &targetLabel);
    }

    void PopupValueEditor::setListener (juce::Label::Listener* newListener)
    {
        listener = newListener;
        // A listener that is also a Component is tracked through listenerComponent, which lets its
        // deletion be detected; other listeners are kept as plain pointers.
        listenerComponent = dynamic_cast<juce::Component*> (newListener);
        listenerIsComponent = listenerComponent != nullptr;
    }

    juce::Label::Listener* PopupValueEditor::getLiveListener() const
    {
        // The listener was a component that has since been deleted.
        if (listenerIsComponent && listenerComponent == nullptr)
            return nullptr;

        return listener;
    }

    void PopupValueEditor::labelTextChanged (juce::Label* label)
    {
        // Changes from the name line are ignored.
        if (label != &valueLabel)
            return;

        if (hasTargetLabel)
        {
            // sendNotification lets the target label's own listeners hear the new text.
            if (targetLabel != nullptr)
                targetLabel->setText (valueLabel.getText(), juce::sendNotification);
        }
        else if (auto* live = getLiveListener())
            live->labelTextChanged (&valueLabel);
    }

    void PopupValueEditor::resized()
    {
        const int w = getWidth();
        const int h = getHeight();
        // With the height of 40, the name sits at y 4 to 19 and the value at y 21 to 36, inset 4
        // px on each side.
        nameLabel.setBounds (0, 4, w, 15);
        valueLabel.setBounds (4, h - 19, w - 8, 15);

        outline.clear();
        // Inset by 1 px so that the stroke stays inside the bounds, with a 4 px corner radius.
        outline.addRoundedRectangle (1.0f, 1.0f, static_cast<float> (w - 2), static_cast<float> (h - 2), 4.0f);
    }

    void PopupValueEditor::paint (juce::Graphics& g)
    {
        g.setColour (backgroundColour);
        g.fillPath (outline);
        // An alpha of 0x99 is 153 / 255, or 60 % opacity.
        g.setColour (textColour.withAlpha (static_cast<juce::uint8> (0x99)));
        g.strokePath (outline, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
} // namespace hvk
