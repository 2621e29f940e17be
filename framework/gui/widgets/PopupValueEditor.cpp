/*
 * Opens a modal value box inside the editor and routes the typed text to a target label or else to
 * a label listener. launch() styles and colours the box, then openOver() gives it to a
 * BorderlessPopupCallback, which the modal manager owns and which holds both box and pop-up. The
 * value line's Return and its text-change notice both end in handOver(), which uses safe pointers
 * to skip receivers that were deleted. A timer in the callback closes the pop-up once the
 * application loses a foreground it had.
 */
#include "gui/widgets/PopupValueEditor.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/look/FontHelpers.h"
#include "gui/look/PluginComponent.h"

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
            // content is declared before popup, so the box exists when popup is built from it and
            // is destroyed after it.
            explicit BorderlessPopupCallback (std::unique_ptr<PopupValueEditor> box)
                : content (std::move (box)), popup (*content)
            {
            }

            ~BorderlessPopupCallback() override
            {
                stopTimer();
            }

            /** Called on the message thread by the modal manager. */
            void modalStateFinished (int) override
            {
                // The weak reference turns null once its object is deleted, so a listener that is
                // gone is skipped.
                if (auto* live = listener.get())
                    live->popupDismissed (popup);
            }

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
                if (PopupValueEditor::isApplicationInForeground())
                    wasInForeground = true;
                else if (wasInForeground)
                    popup.postCommandMessage (popupDismissCommand);
            }
        };

        juce::Colour schemeColour (const juce::Component& parent, const juce::Identifier& colourId)
        {
            return juce::Colour (findColor (&parent, colourId.toString()));
        }
    } // namespace

    std::function<bool()> PopupValueEditor::isApplicationInForeground = [] { return juce::Process::isForegroundProcess(); };

    //==============================================================================
    void LabelPVE::commitTypedText()
    {
        // With no open text editor there is nothing typed, and nothing happens.
        if (auto* textEditor = getCurrentTextEditor())
            textEditorReturnKeyPressed (*textEditor);
    }

    void LabelPVE::textEditorReturnKeyPressed (juce::TextEditor& textEditor)
    {
        // Handing the text on notifies the target's listeners, which may delete this label; the
        // check keeps the base call off a deleted object.
        juce::Component::SafePointer<LabelPVE> self (this);

        // Order: the text shown so far goes out first with no forced notice; then the base call
        // takes the typed text, and a changed text reaches labelTextChanged() and handOver(true).
        if (auto* box = findParentComponentOfClass<PopupValueEditor>())
            box->handOverShownText();

        if (self != nullptr)
            juce::Label::textEditorReturnKeyPressed (textEditor);
    }

    bool LabelPVE::keyPressed (const juce::KeyPress& key)
    {
        // Returning false leaves Escape unconsumed, so it travels up to the pop-up instead of
        // being handled by FieldLabel.
        if (key == juce::KeyPress::escapeKey)
            return false;

        return FieldLabel::keyPressed (key);
    }

    void LabelPVE::editorAboutToBeHidden (juce::TextEditor* textEditor)
    {
        FieldLabel::editorAboutToBeHidden (textEditor);

        // Whether the editor was hidden by a commit, by Escape or by a lost focus, the pop-up is
        // told to close; if either parent is missing, nothing is posted.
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
        // Lines are set up before the scheme colours are taken, so those colours replace the black
        // set in setUpLines().
        box->setUpLines (nameText, valueText, target);
        box->takeSchemeColours (parent);
        return openOver (std::move (box), area, parent, labelListener);
    }

    void PopupValueEditor::setUpLines (const juce::String& nameText, const juce::String& valueText, juce::Label* target)
    {
        for (auto* line : { &nameLabel, &valueLabel })
        {
            addAndMakeVisible (*line);
            line->setFont (fontRegular15());
            line->setJustificationType (juce::Justification::centredLeft);
            line->setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
            line->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
            line->setColour (juce::Label::textColourId, juce::Colours::black);
        }

        nameLabel.setEditable (false);
        // Edits on a single or double click; the third argument false makes a loss of focus keep
        // the typed text rather than discard it.
        valueLabel.setEditable (true, true, false);
        valueLabel.addListener (this);

        setWantsKeyboardFocus (false);
        // The box never takes focus itself, and as a focus container it keeps Tab moving among its
        // own lines.
        setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
        targetLabel = target;
        // The flag keeps apart two cases that a null safe pointer cannot: no target given (use the
        // listener) and a target since deleted (commit nothing).
        hasTargetLabel = target != nullptr;

        nameLabel.setText (nameText, juce::dontSendNotification);
        valueLabel.setText (valueText, juce::dontSendNotification);

        // As wide as the name needs, never narrower than 80 px.
        const auto nameWidth = static_cast<int> (std::ceil (nameLabel.getFont().getStringWidthFloat (nameText)));
        // Example: a 50 px name gives max(50, 64) + 16 = 80 px; a 100 px name gives 116 px. Height
        // is fixed at 40.
        setSize (std::max (nameWidth, 64) + 16, 40);
    }

    void PopupValueEditor::takeSchemeColours (const juce::Component& parent)
    {
        const auto selection = schemeColour (parent, colorid::selectionmain);
        valueLabel.setColour (juce::TextEditor::highlightColourId, selection);
        valueLabel.setColour (juce::TextEditor::focusedOutlineColourId, selection);

        backgroundColour = schemeColour (parent, colorid::popupbackground);
        textColour = schemeColour (parent, colorid::popuptext);
        nameLabel.setColour (juce::Label::textColourId, textColour);
        // The ids come from different enums, so they are cast to int to share one initializer
        // list.
        for (auto colourId : { (int) juce::Label::textColourId, (int) juce::Label::textWhenEditingColourId,
                               (int) juce::TextEditor::highlightedTextColourId, (int) juce::CaretComponent::caretColourId })
            valueLabel.setColour (colourId, textColour);
    }

    PopupValueEditor* PopupValueEditor::openOver (std::unique_ptr<PopupValueEditor> box,
                                                  juce::Rectangle<int> area,
                                                  juce::Component& parent,
                                                  juce::Label::Listener* labelListener)
    {
        // The reference is taken before the pointer is moved into the callback, which owns the box
        // from here on.
        auto& b = *box;
        auto* callback = new BorderlessPopupCallback (std::move (box));
        auto& popup = callback->popup;
        // The lambda's reference stays valid as long as the pop-up, since both live in the same
        // callback and the box is destroyed after the pop-up; typed text is committed however the
        // pop-up closes.
        popup.onClosing = [&b] { b.valueLabel.commitTypedText(); };

        b.setVisible (true);
        popup.addAndMakeVisible (b);
        parent.addAndMakeVisible (popup);
        popup.toFront (false);
        popup.place (area, parent.getLocalBounds());
        popup.setVisible (true);

        callback->listener = &b;
        // The callback goes to the modal manager; false leaves the pop-up undeleted by it, because
        // the callback owns the pop-up as a member.
        popup.enterModalState (true, callback, false);
        callback->startWatchingForeground();

        b.setListener (labelListener);
        // Editing starts last, once the box is placed, modal and wired to its listener.
        b.valueLabel.showEditor();
        return &b;
    }

    PopupValueEditor* PopupValueEditor::launchForLabel (const juce::String& nameText,
                                                        juce::Rectangle<int> area,
                                                        juce::Component& parent,
                                                        juce::Label& targetLabel)
    {
        return launch (nameText, targetLabel.getText(), area, parent, nullptr, &targetLabel);
    }

    void PopupValueEditor::setListener (juce::Label::Listener* newListener)
    {
        listener = newListener;
        // A listener that is also a component is tracked by a safe pointer so its deletion can be
        // seen; any other listener cannot be checked.
        listenerComponent = dynamic_cast<juce::Component*> (newListener);
        listenerIsComponent = listenerComponent != nullptr;
    }

    juce::Label::Listener* PopupValueEditor::getLiveListener() const
    {
        // Example: a component listener deleted while the box is open leaves the safe pointer
        // null, so null is returned and no call is made.
        if (listenerIsComponent && listenerComponent == nullptr)
            return nullptr;

        return listener;
    }

    void PopupValueEditor::labelTextChanged (juce::Label* label)
    {
        if (label == &valueLabel)
            handOver (true);
    }

    void PopupValueEditor::handOverShownText()
    {
        handOver (false);
    }

    void PopupValueEditor::handOver (bool evenWhenTheTargetShowsIt)
    {
        const auto text = valueLabel.getText();

        // Without a target the listener hears of the value line itself, or nobody does when it is
        // null or deleted.
        if (! hasTargetLabel)
        {
            if (auto* live = getLiveListener())
                live->labelTextChanged (&valueLabel);
            return;
        }

        if (targetLabel == nullptr)
            return;

        // A label tells its listeners only of a new text. A knob's read-out
        // shows a rounded value ("1.20" for 1.2049): typing what it shows
        // means that value, so the read-out must hear it all the same.
        if (evenWhenTheTargetShowsIt && targetLabel->getText() == text)
            targetLabel->setText (text.isEmpty() ? " " : juce::String(), juce::dontSendNotification);

        targetLabel->setText (text, juce::sendNotification);
    }

    void PopupValueEditor::resized()
    {
        const int w = getWidth();
        const int h = getHeight();
        nameLabel.setBounds (0, 4, w, 15);
        // With the fixed height of 40, the name line spans y 4–19 and the value line y 21–36,
        // inset 4 px at each side.
        valueLabel.setBounds (4, h - 19, w - 8, 15);

        outline.clear();
        // The outline is rebuilt on each resize, inset one pixel with 4 px corners; paint() fills
        // and strokes it.
        outline.addRoundedRectangle (1.0f, 1.0f, static_cast<float> (w - 2), static_cast<float> (h - 2), 4.0f);
    }

    void PopupValueEditor::paint (juce::Graphics& g)
    {
        g.setColour (backgroundColour);
        g.fillPath (outline);
        // 0x99 of 0xFF gives the outline about 60 % opacity.
        g.setColour (textColour.withAlpha (static_cast<juce::uint8> (0x99)));
        g.strokePath (outline, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
} // namespace hvk
