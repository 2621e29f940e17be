#include "gui/widgets/TextInputSheet.h"

#include "gui/look/EmbeddedTypefaces.h"
#include "gui/look/FontHelpers.h"

#include <algorithm>

namespace hvk
{
    void showTextInputSheet (const std::string& title,
                             const std::string& prompt,
                             const std::string& defaultText,
                             juce::Component& parent,
                             TextInputCallback callback,
                             int maxLength)
    {
        if (! callback)
            return;

        auto* sheet = new TextInputSheet (juce::String::fromUTF8 (title.c_str()),
                                          juce::String::fromUTF8 (prompt.c_str()),
                                          juce::String::fromUTF8 (defaultText.c_str()),
                                          std::move (callback),
                                          maxLength);
        sheet->showInside (parent);
    }

    TextInputSheet::TextInputSheet (const juce::String& titleText, const juce::String& promptText, const juce::String& defaultText,
                                    TextInputCallback callbackToUse, int maxLength)
        : callback (std::move (callbackToUse))
    {
        title.setText (titleText, juce::dontSendNotification);
        title.setFont (juce::Font (embeddedFamilyName, "Bold", 15.0f));
        title.setJustificationType (juce::Justification::centred);

        prompt.setText (promptText, juce::dontSendNotification);
        prompt.setFont (fontRegular13());
        prompt.setJustificationType (juce::Justification::topLeft);

        field.setFont (fontRegular15());
        field.setInputRestrictions (std::max (0, maxLength));
        field.setText (defaultText, false);
        field.onReturnKey = [this] { answer (ok); };
        field.onEscapeKey = [this] { answer (cancel); };

        okButton.onClick = [this] { answer (ok); };
        cancelButton.onClick = [this] { answer (cancel); };

        // The field keeps the focus, so Return and Escape always reach it.
        for (auto* button : { &okButton, &cancelButton })
            button->setWantsKeyboardFocus (false);

        for (auto* child : std::initializer_list<juce::Component*> { &title, &prompt, &field, &okButton, &cancelButton })
            addAndMakeVisible (child);

        setSize (width, height);
        setWantsKeyboardFocus (true);
    }

    TextInputSheet::~TextInputSheet()
    {
        if (auto* parent = getParentComponent())
            parent->removeComponentListener (this);
    }

    void TextInputSheet::showInside (juce::Component& parent)
    {
        parent.addAndMakeVisible (this);
        parent.addComponentListener (this);
        setAlwaysOnTop (true);
        placeInParent();
        toFront (false);

        enterModalState (true);
        focusKeeper = std::make_unique<FieldFocusKeeper> (field);
        field.selectAll();
    }

    void TextInputSheet::paint (juce::Graphics& g)
    {
        g.fillAll (findColour (juce::AlertWindow::backgroundColourId));
        g.setColour (findColour (juce::AlertWindow::outlineColourId));
        g.drawRect (getLocalBounds());
    }

    void TextInputSheet::parentHierarchyChanged()
    {
        updateTextColours();
    }

    void TextInputSheet::lookAndFeelChanged()
    {
        updateTextColours();
    }

    void TextInputSheet::updateTextColours()
    {
        const auto background = findColour (juce::AlertWindow::backgroundColourId);
        const auto text = findColour (juce::AlertWindow::textColourId);

        for (auto* label : { &title, &prompt })
            label->setColour (juce::Label::textColourId, text);

        // The field sits a shade off the sheet, so that its box shows whether
        // or not it has the focus.
        field.setColour (juce::TextEditor::backgroundColourId, background.interpolatedWith (text, 0.06f));
        field.setColour (juce::TextEditor::textColourId, text);
        field.setColour (juce::TextEditor::outlineColourId, text.withAlpha (0.45f));
        field.setColour (juce::CaretComponent::caretColourId, text);
        field.applyColourToAllText (text);
    }

    void TextInputSheet::resized()
    {
        // The frames of the sheet's layout, top-left origin.
        title.setBounds (20, 20, 360, 28);
        prompt.setBounds (20, 57, 360, 48);
        field.setBounds (20, 117, 360, 23);
        cancelButton.setBounds (215, 158, 80, 27);
        okButton.setBounds (305, 158, 80, 27);
    }

    bool TextInputSheet::keyPressed (const juce::KeyPress& key)
    {
        if (key == juce::KeyPress::returnKey)
            answer (ok);
        else if (key == juce::KeyPress::escapeKey)
            answer (cancel);
        else
            return focusKeeper != nullptr && focusKeeper->forwardKey (key);

        return true;
    }

    void TextInputSheet::answer (Answer result)
    {
        // Return and a click on OK can both arrive before the sheet is gone.
        if (answered)
            return;

        answered = true;
        focusKeeper.reset();
        const auto text = result == ok ? field.getText().toStdString() : std::string();

        exitModalState (result);
        setVisible (false);

        // The answer is delivered from the message loop, never from inside the
        // key or click that gave it: the callback may delete the editor, and
        // with it this sheet, which must not happen under its own handlers.
        // Deleting the editor before then deletes the sheet, and the pointer
        // tells the callback that there is no one left to answer.
        juce::MessageManager::callAsync ([safeSheet = SafePointer<TextInputSheet> (this), result, text] {
            if (auto* sheet = safeSheet.getComponent())
            {
                auto callbackToRun = std::move (sheet->callback);
                delete sheet;
                callbackToRun ((int) result, text);
            }
        });
    }

    void TextInputSheet::placeInParent()
    {
        if (auto* parent = getParentComponent())
            setTopLeftPosition (juce::jmax (0, (parent->getWidth() - width) / 2), 0);
    }

    void TextInputSheet::componentMovedOrResized (juce::Component&, bool, bool wasResized)
    {
        if (wasResized)
            placeInParent();
    }

    void TextInputSheet::componentBeingDeleted (juce::Component&)
    {
        delete this;
    }
} // namespace hvk
