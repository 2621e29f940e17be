// Text fields opened in an embedded window keep the keyboard: after the late
// focus event with which JUCE hands the focus back to an older component, and
// when a host keeps the focus itself and only passes the keys on.
#include "gui/look/LookNFeel.h"
#include "gui/widgets/ComboBoxLargeItems.h"
#include "gui/widgets/LabelLeftEllipses.h"
#include "gui/widgets/PopupValueEditor.h"
#include "gui/widgets/TextInputSheet.h"
#include "support/FocusedWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
    using hvk::test::FocusedWindow;

    /** An editor stand-in with one component that takes the focus on clicks,
        as the product's editor does, a preset name and an editable combo box
        drawn by the editor's look-and-feel. */
    struct Editor : juce::Component
    {
        Editor()
        {
            setLookAndFeel (&look);
            setSize (600, 250);
            other.setWantsKeyboardFocus (true);
            other.setBounds (0, 220, 50, 20);
            addAndMakeVisible (other);
            target.setBounds (200, 100, 60, 20);
            addAndMakeVisible (target);
            name.setEditable (false, true, false);
            name.setBounds (200, 5, 170, 18);
            addAndMakeVisible (name);
            box.setEditableText (true);
            box.addItemList ({ "50 %", "100 %" }, 1);
            box.setText ("100 %", juce::dontSendNotification);
            box.setBounds (400, 100, 64, 17);
            addAndMakeVisible (box);
        }

        ~Editor() override
        {
            setLookAndFeel (nullptr);
        }

        hvk::LookNFeel look;
        juce::Component other;
        juce::Label target { "target", "0" };
        hvk::LabelLeftEllipses name { "preset name", "Init" };
        hvk::ComboBoxLargeItems box;
    };

    struct Field
    {
        const char* label;
        std::function<void (Editor&)> open;
    };

    const Field fields[] {
        { "text-input sheet", [] (Editor& e) { hvk::showTextInputSheet ("Save preset", "Name:", "Init", e, [] (int, std::string) {}); } },
        { "value pop-up", [] (Editor& e) { hvk::PopupValueEditor::launch ("gain dB", "0", e.target.getBounds(), e, nullptr, &e.target); } },
        { "label edited in place", [] (Editor& e) { e.name.showEditor(); } },
        { "editable combo box", [] (Editor& e) { e.box.showEditor(); } },
    };

    juce::TextEditor* openField()
    {
        return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    }

    juce::TextEditor* findTextEditor (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                return editor;
            if (auto* found = findTextEditor (*child))
                return found;
        }
        return nullptr;
    }
} // namespace

TEST (FieldFocusKeeper, TheFieldTakesTheFocusBackFromTheWindowsLateFocusEvent)
{
    for (const auto& field : fields)
    {
        SCOPED_TRACE (field.label);
        Editor editor;
        FocusedWindow window (editor);
        ASSERT_TRUE (window.isFocused());

        // The window lost the keyboard while `other` had it, then took it
        // back for the click that opens the field; its FocusIn comes later.
        editor.other.grabKeyboardFocus();
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleFocusLoss();

        field.open (editor);
        auto* textEditor = findTextEditor (editor);
        ASSERT_NE (textEditor, nullptr);

        peer->handleFocusGain();
        EXPECT_TRUE (hvk::test::pumpMessagesUntil ([textEditor] { return textEditor->hasKeyboardFocus (false); }));
        EXPECT_EQ (openField(), textEditor);

        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        hvk::test::pumpMessages (50);
    }
}

TEST (FieldFocusKeeper, KeysThatReachTheFieldsSurroundingsAreTyped)
{
    for (const auto& field : fields)
    {
        SCOPED_TRACE (field.label);
        Editor editor;
        FocusedWindow window (editor);
        ASSERT_TRUE (window.isFocused());

        field.open (editor);
        auto* textEditor = findTextEditor (editor);
        ASSERT_NE (textEditor, nullptr);
        hvk::test::pumpMessages (50);

        // A host that keeps the keyboard passes keys to the window, where
        // JUCE gives them to the modal component.
        juce::Component::unfocusAllComponents();
        ASSERT_FALSE (textEditor->hasKeyboardFocus (false));
        auto* modal = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (modal, nullptr);

        textEditor->selectAll();
        for (const auto character : juce::String ("-12"))
            modal->keyPressed (juce::KeyPress (character, {}, character));

        EXPECT_EQ (textEditor->getText(), "-12");

        // Escape among them, passed on by the window as JUCE does, leaves
        // the field and keeps what it edits.
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (hvk::test::pumpMessagesUntil ([&editor] { return findTextEditor (editor) == nullptr; }));
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_EQ (editor.target.getText(), "0");
        EXPECT_EQ (editor.name.getText(), "Init");
        EXPECT_EQ (editor.box.getText(), "100 %");

        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        hvk::test::pumpMessages (50);
    }
}
