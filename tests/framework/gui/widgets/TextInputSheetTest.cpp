/*
 * Tests showTextInputSheet, which puts a modal TextInputSheet over an editor component and answers
 * through a callback with a result code and text. Return or OK answers 0 with the field's text,
 * and Escape or Cancel answers 1 with empty text. Each case builds a fresh 600 by 250 editor and
 * window, acts on the sheet, and waits for answers. It then checks that exactly one answer
 * arrived, on the message thread, and that the sheet and all modal state are gone. Other tests
 * check that no answer comes once the editor is deleted, and that without a callback nothing is
 * shown.
 */
#include "gui/widgets/TextInputSheet.h"
#include "support/FocusedWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using hvk::test::FocusedWindow;

    struct Answer
    {
        int result;
        std::string text;
    };

    const juce::KeyPress returnKey (juce::KeyPress::returnKey);
    const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);

    juce::KeyPress ctrl (char key, bool withShift = false)
    {
        // commandModifier is Command on macOS and Ctrl elsewhere, so the same shortcuts drive the
        // field on each platform.
        auto modifiers = juce::ModifierKeys::commandModifier | (withShift ? juce::ModifierKeys::shiftModifier : 0);
        return juce::KeyPress (key, modifiers, 0);
    }

    class TextInputSheetTest : public ::testing::Test
    {
    protected:
        // A fresh editor is made per case; the cases replace it to start clean.
        std::unique_ptr<juce::Component> editor = makeEditor();
        std::vector<Answer> answers;

        static std::unique_ptr<juce::Component> makeEditor()
        {
            auto component = std::make_unique<juce::Component>();
            component->setSize (600, 250);
            return component;
        }

        void show (const std::string& defaultText)
        {
            hvk::showTextInputSheet ("Save preset", "Name of the preset:", defaultText, *editor,
                                     [this] (int result, std::string text) {
                                         // Each answer must arrive on the message thread.
                                         EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
                                         answers.push_back ({ result, std::move (text) });
                                     });
        }

        hvk::TextInputSheet* findSheet() const
        {
            if (editor != nullptr)
                for (auto* child : editor->getChildren())
                    if (auto* sheet = dynamic_cast<hvk::TextInputSheet*> (child))
                        return sheet;

            return nullptr;
        }

        // Looks only at direct children. Buttons must also match the given text, while any other
        // type matches its first child of that type.
        template <typename ChildType>
        static ChildType* findChild (juce::Component& parent, const juce::String& text = {})
        {
            for (auto* child : parent.getChildren())
            {
                auto* typed = dynamic_cast<ChildType*> (child);

                if constexpr (std::is_base_of_v<juce::Button, ChildType>)
                {
                    if (typed != nullptr && typed->getButtonText() == text)
                        return typed;
                }
                else if (typed != nullptr)
                {
                    return typed;
                }
            }

            return nullptr;
        }

        /** Lets any further answer arrive, then returns the answers so far. */
        const std::vector<Answer>& settledAnswers()
        {
            // Waits for the first answer, then 100 ms more, so a second answer would still arrive
            // and fail the count.
            hvk::test::pumpMessagesUntil ([this] { return ! answers.empty(); });
            hvk::test::pumpMessages (100);
            return answers;
        }
    };
} // namespace

TEST_F (TextInputSheetTest, AnswersOnceWithTheTextOrNothing)
{
    using Act = std::function<void (FocusedWindow&, hvk::TextInputSheet&)>;

    struct Case
    {
        const char* name;
        std::string defaultText;
        Act act;
        Answer expected;
    };

    const Case cases[] = {
        { "typed text and Return", "Init", [] (FocusedWindow& w, auto&) {
             w.typeText ("Bass boost");
             w.pressKey (returnKey);
         },
          { 0, "Bass boost" } },
        { "OK on an empty field", "", [] (FocusedWindow& w, auto& sheet) { w.click (*findChild<juce::TextButton> (sheet, "OK")); }, { 0, "" } },
        { "Escape after typing", "Init", [] (FocusedWindow& w, auto&) {
             w.typeText ("abc");
             w.pressKey (escapeKey);
         },
          { 1, "" } },
        { "Cancel after typing", "Init", [] (FocusedWindow& w, auto& sheet) {
             w.typeText ("abc");
             w.click (*findChild<juce::TextButton> (sheet, "Cancel"));
         },
          { 1, "" } },
        { "Return while a click on OK is on its way", "Init", [] (FocusedWindow& w, auto& sheet) {
             // triggerClick posts its click asynchronously, so Return gets in first; the late
             // click must not add a second answer.
             findChild<juce::TextButton> (sheet, "OK")->triggerClick();
             w.pressKey (returnKey);
         },
          { 0, "Init" } },
        { "default text outside ASCII", "B\xc3\xa4sse \xe2\x88\x9e", [] (FocusedWindow& w, auto&) { w.pressKey (returnKey); }, { 0, "B\xc3\xa4sse \xe2\x88\x9e" } },
        { "clipboard, undo and redo keys in the field", "Init", [] (FocusedWindow& w, auto&) {
             // Traced: copy takes the default text, which starts out selected, and End clears the
             // selection. Two pastes give InitInitInit, two undos return to Init, and the shifted
             // undo redoes one paste, giving InitInit.
             w.pressKey (ctrl ('c'));
             w.pressKey (juce::KeyPress (juce::KeyPress::endKey));
             w.pressKey (ctrl ('v'));
             w.pressKey (ctrl ('v'));
             w.pressKey (ctrl ('z'));
             w.pressKey (ctrl ('z'));
             w.pressKey (ctrl ('z', true));
             w.pressKey (returnKey);
         },
          { 0, "InitInit" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor = makeEditor();
        answers.clear();
        FocusedWindow window (*editor);

        show (c.defaultText);
        auto* sheet = findSheet();
        ASSERT_NE (sheet, nullptr);
        // A 400x200 sheet centred across the 600-wide editor starts at (600-400)/2=100, at the top
        // edge.
        EXPECT_EQ (sheet->getBounds(), juce::Rectangle<int> (100, 0, 400, 200));
        EXPECT_TRUE (sheet->isCurrentlyModal());
        // The field has focus at once, so typing needs no click.
        EXPECT_TRUE (findChild<juce::TextEditor> (*sheet)->hasKeyboardFocus (false));

        c.act (window, *sheet);

        const auto& settled = settledAnswers();
        ASSERT_EQ (settled.size(), 1u);
        EXPECT_EQ (settled[0].result, c.expected.result);
        EXPECT_EQ (settled[0].text, c.expected.text);
        EXPECT_EQ (findSheet(), nullptr);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}

TEST_F (TextInputSheetTest, NoAnswerOnceTheEditorIsGone)
{
    struct Case
    {
        const char* name;
        bool answerFirst;
    };

    const Case cases[] = {
        { "editor closed while the sheet is open", false },
        { "editor closed between Return and the answer", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor = makeEditor();
        answers.clear();
        FocusedWindow window (*editor);

        show ("Init");
        ASSERT_NE (findSheet(), nullptr);
        window.typeText ("abc");

        if (c.answerFirst)
            window.pressKey (returnKey);

        // Deleting the editor, whether the sheet is still open or Return was already pressed, must
        // drop any answer still due in the 200 ms that follow.
        editor.reset();
        hvk::test::pumpMessages (200);

        EXPECT_TRUE (answers.empty());
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}

TEST_F (TextInputSheetTest, WithoutACallbackNothingIsShown)
{
    // An empty std::function as the callback.
    hvk::showTextInputSheet ("Save preset", "Name:", "Init", *editor, {});

    EXPECT_EQ (findSheet(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
