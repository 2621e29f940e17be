/*
 * Exercises PopupValueEditor, which opens a small edit box in a BorderlessPopup child of the
 * editor. The tests cover how the box closes (Return, a click outside, Escape or a lost
 * foreground), what the target label and listeners are told, and deletion of the editor, listener
 * or label while it is open. They also check the box's size and position, and placePopup's
 * centring and clamping on their own. The fixture points the static isApplicationInForeground hook
 * at a flag it controls and restores the process check in TearDown. pumpMessagesUntil runs the
 * message loop until the asynchronous close is done.
 */
#include "framework/gui/EditorTestSupport.h"

#include "gui/widgets/PopupValueEditor.h"

#include "support/FocusedWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    using hvk::test::FocusedWindow;
    using hvk::test::pumpMessages;
    using hvk::test::pumpMessagesUntil;

    const juce::KeyPress returnKey (juce::KeyPress::returnKey);
    const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);

    /** Remembers every text a label listener is told of. */
    struct HeardTexts : juce::Label::Listener
    {
        // Every notification is recorded in order, so a duplicate or a stray notification shows up
        // in the comparison.
        void labelTextChanged (juce::Label* label) override { texts.push_back (label->getText()); }
        std::vector<juce::String> texts;
    };

    /** A listener that is a component, so the editor can delete it. */
    struct ListeningComponent : juce::Component,
                                HeardTexts
    {
    };

    /** An editor in a focused window with a read-out the pop-up edits and an
        empty area to click on. */
    class PopupValueEditorTest : public ::testing::Test
    {
    protected:
        quorlin::test::EditorTestProcessor processor;
        // Held by pointer so a test can delete the editor while the pop-up is open.
        std::unique_ptr<quorlin::test::TestEditor> editor = std::make_unique<quorlin::test::TestEditor> (processor);
        juce::Label readout;
        juce::Component elsewhere;
        HeardTexts heard;
        std::unique_ptr<FocusedWindow> window;
        // The value the replaced foreground hook returns; tests flip it to act as if the
        // application left or regained the foreground.
        bool foreground = true;

        void SetUp() override
        {
            editor->addAndMakeVisible (readout);
            editor->addAndMakeVisible (elsewhere);
            readout.setBounds (100, 100, 38, 14);
            readout.setText ("5", juce::dontSendNotification);
            readout.addListener (&heard);
            elsewhere.setBounds (400, 150, 100, 80);
            // The lambda captures this, which is why TearDown restores the hook: left in place, it
            // would read a destroyed fixture in a later test.
            hvk::PopupValueEditor::isApplicationInForeground = [this] { return foreground; };
            window = std::make_unique<FocusedWindow> (*editor);
        }

        void TearDown() override
        {
            window.reset();
            editor.reset();
            // Runs the message loop until no modal component remains, so a pop-up still closing
            // cannot leak into the next test.
            pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
            hvk::PopupValueEditor::isApplicationInForeground = [] { return juce::Process::isForegroundProcess(); };
        }

        hvk::PopupValueEditor* openOnReadout()
        {
            auto* box = hvk::PopupValueEditor::launchForLabel ("gain dB", readout.getBounds(), *editor, readout);
            // Editing starts at once, so typed keys go into the box without a click.
            EXPECT_TRUE (box->valueLabel.isBeingEdited());
            return box;
        }

        hvk::BorderlessPopup* findPopup() const
        {
            // A test may already have deleted the editor; the pop-up is looked for among the
            // editor's direct children only.
            if (editor != nullptr)
                for (auto* child : editor->getChildren())
                    if (auto* popup = dynamic_cast<hvk::BorderlessPopup*> (child))
                        return popup;
            return nullptr;
        }

        /** Waits for the pop-up to close and be deleted. */
        bool closes (int timeoutMilliseconds = 2000)
        {
            // Returns false on timeout, so with ASSERT a pop-up that never closes fails the test
            // instead of stalling it.
            return pumpMessagesUntil ([this] { return findPopup() == nullptr; }, timeoutMilliseconds);
        }
    };
} // namespace

TEST_F (PopupValueEditorTest, ReturnAndAClickOutsideCommitTheTypedTextEscapeDoesNot)
{
    struct Case
    {
        const char* name;
        std::function<void (FocusedWindow&, juce::Component& elsewhere)> close;
        bool commits;
    };

    const Case cases[] = {
        { "Return", [] (FocusedWindow& w, juce::Component&) { w.pressKey (returnKey); }, true },
        { "click outside", [] (FocusedWindow& w, juce::Component& outside) { w.click (outside); }, true },
        { "Escape", [] (FocusedWindow& w, juce::Component&) { w.pressKey (escapeKey); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        readout.setText ("5", juce::dontSendNotification);
        heard.texts.clear();

        openOnReadout();
        window->typeText ("-12,5");
        c.close (*window, elsewhere);

        ASSERT_TRUE (closes());
        // The text is committed exactly as typed; the comma is not turned into a point.
        EXPECT_EQ (readout.getText(), c.commits ? "-12,5" : "5");
        // A commit notifies once with the typed text; Escape notifies nothing.
        EXPECT_EQ (heard.texts, c.commits ? std::vector<juce::String> { "-12,5" } : std::vector<juce::String> {});
    }
}

TEST_F (PopupValueEditorTest, ALostForegroundClosesAndCommitsButOnlyAfterItWasSeen)
{
    // Inside a host the plug-in's window may not have had the focus yet.
    foreground = false;
    openOnReadout();
    window->typeText ("7");
    // Half a second without ever having the foreground leaves the pop-up open.
    pumpMessages (500);
    ASSERT_NE (findPopup(), nullptr) << "closed before the window ever had the focus";

    foreground = true;
    pumpMessages (700); // several checks, even on a loaded machine
    ASSERT_NE (findPopup(), nullptr);

    // The foreground was seen, so losing it now closes the pop-up and commits the typed text.
    foreground = false;
    ASSERT_TRUE (closes()) << "still open after the application left the foreground";
    EXPECT_EQ (readout.getText(), "7");
    EXPECT_EQ (heard.texts, std::vector<juce::String> { "7" });
}

TEST_F (PopupValueEditorTest, AListenerHearsTheShownTextAtReturnThenTheTypedText)
{
    struct Case
    {
        const char* typed;
        std::vector<juce::String> expected;
    };

    const Case cases[] = {
        { "", { "5" } },       // unchanged: the shown text once
        { "8", { "5", "8" } }, // the text shown when editing began, then the typed one
    };

    for (const auto& c : cases)
    {
        HeardTexts listener;
        // This launch is given the shown text and a listener instead of a target label.
        hvk::PopupValueEditor::launch ("mix", "5", readout.getBounds(), *editor, &listener, nullptr);
        window->typeText (c.typed);
        window->pressKey (returnKey);
        ASSERT_TRUE (closes());
        EXPECT_EQ (listener.texts, c.expected) << c.typed;
    }
}

TEST_F (PopupValueEditorTest, TheEditorOrTheListenerMayBeDeletedWhileItIsOpen)
{
    auto listener = std::make_unique<ListeningComponent>();
    editor->addAndMakeVisible (*listener);
    hvk::PopupValueEditor::launch ("mix", "5", readout.getBounds(), *editor, listener.get(), nullptr);
    window->typeText ("9");
    // The listener is gone before Return, so the commit must reach no one.
    listener.reset();
    window->pressKey (returnKey); // nobody left to tell
    ASSERT_TRUE (closes());

    auto target = std::make_unique<juce::Label>();
    editor->addAndMakeVisible (*target);
    hvk::PopupValueEditor::launchForLabel ("mix", readout.getBounds(), *editor, *target);
    window->typeText ("4");
    // The target label is deleted while the pop-up edits it.
    target.reset();
    window->pressKey (returnKey);
    ASSERT_TRUE (closes());

    openOnReadout();
    window->typeText ("3");
    editor.reset(); // as a host closes the plug-in's window
    window.reset();
    // With the editor gone, its pop-up must not stay modal.
    EXPECT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

TEST_F (PopupValueEditorTest, FitsItsNameAndStaysInsideTheEditor)
{
    struct Case
    {
        juce::String name;
        juce::Rectangle<int> area;
        int expectedX;
        int expectedY;
    };

    const auto wideName = juce::String::repeatedString ("wide ", 30);

    // The editor is 600 by 250 here, as the clamped rows show. For the first row the box is 80
    // wide (the minimum 64 plus 16) and 40 tall. Centred over 100,100,38,14, whose centre is
    // 119,107, it lands at 79,87. The second row is clamped to 600-80=520 and 250-40=210.
    const Case cases[] = {
        { "gain dB", { 100, 100, 38, 14 }, 79, 87 },   // centred over the area, 80 wide
        { "gain dB", { 580, 240, 38, 14 }, 520, 210 }, // flush with the right and bottom edges
        { "gain dB", { -30, -20, 10, 10 }, 0, 0 },     // and the left and top ones
        { wideName, { 300, 100, 38, 14 }, 0, 87 },     // wider than the editor: its width at x 0
    };

    for (const auto& c : cases)
    {
        auto* box = hvk::PopupValueEditor::launch (c.name, "1", c.area, *editor, nullptr, nullptr);
        auto* popup = findPopup();
        ASSERT_NE (popup, nullptr);

        const int nameWidth = (int) std::ceil (box->nameLabel.getFont().getStringWidthFloat (c.name));
        // The box is the name's width rounded up, at least 64, plus 16, at a fixed height of 40;
        // the pop-up holding it is capped at the editor's width.
        EXPECT_EQ (box->getWidth(), std::max (nameWidth, 64) + 16) << c.name;
        EXPECT_EQ (box->getHeight(), 40);
        EXPECT_EQ (popup->getBounds(), juce::Rectangle<int> (c.expectedX, c.expectedY, std::min (box->getWidth(), 600), 40))
            << c.name << " over " << c.area.toString();

        window->pressKey (escapeKey);
        ASSERT_TRUE (closes());
    }
}

TEST (BorderlessPopupPlacement, CentresOnTheTargetAndStaysInside)
{
    struct Case
    {
        juce::Rectangle<int> target;
        juce::Rectangle<int> available;
        juce::Point<int> content;
        juce::Rectangle<int> expected;
    };

    // Traced for the second row: the target's centre is 101+37/2=119 and 101+13/2=107 in integer
    // halves, minus half the 81x41 content (40 and 20), which gives 79,87. In the third row
    // 595-58=537 is clamped to 600-116=484. Content larger than the area shrinks to the area's
    // height or width and sits at its corner.
    const Case cases[] = {
        { { 100, 100, 38, 14 }, { 0, 0, 600, 250 }, { 80, 40 }, { 79, 87, 80, 40 } },
        { { 101, 101, 37, 13 }, { 0, 0, 600, 250 }, { 81, 41 }, { 79, 87, 81, 41 } }, // halves rounded toward zero
        { { 590, 0, 10, 10 }, { 0, 0, 600, 250 }, { 116, 40 }, { 484, 0, 116, 40 } },
        { { 10, 10, 10, 10 }, { 50, 50, 100, 30 }, { 80, 40 }, { 50, 50, 80, 30 } }, // lower area: its height
        { { 10, 10, 10, 10 }, { 0, 0, 60, 250 }, { 80, 40 }, { 0, 0, 60, 40 } },     // narrower area: its width
    };

    for (const auto& c : cases)
        EXPECT_EQ (hvk::placePopup (c.target, c.available, c.content), c.expected) << c.target.toString();
}
