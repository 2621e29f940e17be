// The large-item combo box in a real, focused editor window: its menu opens
// inside the editor, ticks the selection and reports the choice.
#include "framework/gui/EditorTestSupport.h"

#include "gui/widgets/ComboBoxLargeItems.h"

#include "support/FocusedWindow.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{
    using hvk::test::FocusedWindow;
    using hvk::test::pumpMessages;
    using hvk::test::pumpMessagesUntil;

    /** A menu window is the only modal component these tests make. */
    bool isMenuOpen() { return juce::Component::getCurrentlyModalComponent() != nullptr; }

    // Counts the change notifications that the box sends to its listeners.
    struct ChangeCounter : juce::ComboBox::Listener
    {
        void comboBoxChanged (juce::ComboBox*) override { ++changes; }
        int changes = 0;
    };

    // Each test gets a box on a test editor, at 160 by 24, with the counter listening.
    class ComboBoxLargeItemsTest : public ::testing::Test
    {
    protected:
        ComboBoxLargeItemsTest()
        {
            editor.addAndMakeVisible (*box);
            box->setBounds (100, 40, 160, 24);
            box->addListener (&counter);
        }

        ~ComboBoxLargeItemsTest() override
        {
            // A test may have deleted the box already, so the listener is removed only from a box
            // that still exists.
            if (box != nullptr)
                box->removeListener (&counter);
        }

        /** Items 1 and 2, then a sub-menu with 3 and 4. */
        void fillWithSubMenu()
        {
            // Ids 1 and 2 sit at the top level. Ids 3 and 4 sit in a sub-menu after a separator,
            // so the tick checks must reach inside the sub-menu.
            box->addItem ("Bright", 1);
            box->addItem ("Dark", 2);

            juce::PopupMenu more;
            more.addItem (3, "Contrast");
            more.addItem (4, "Night");
            box->getRootMenu()->addSeparator();
            box->getRootMenu()->addSubMenu ("More", more);
        }

        /** The open menu window, once it is there. */
        juce::Component* openMenu (FocusedWindow& window)
        {
            window.click (*box);
            // The result of the wait is ignored, so a menu that never opens comes back as null.
            // Callers assert on that.
            pumpMessagesUntil (isMenuOpen);
            return juce::Component::getCurrentlyModalComponent();
        }

        std::map<int, bool> tickedItems()
        {
            std::map<int, bool> ticks;
            // The iterator is told to search recursively, so sub-menu items are visited. Id 0
            // skips the separator and the sub-menu's own entry.
            for (juce::PopupMenu::MenuItemIterator iterator (*box->getRootMenu(), true); iterator.next();)
                if (iterator.getItem().itemID != 0)
                    ticks[iterator.getItem().itemID] = iterator.getItem().isTicked;
            return ticks;
        }

        quorlin::test::EditorTestProcessor processor;
        quorlin::test::TestEditor editor { processor };
        // Held by pointer so that a test can delete the box while its menu is open.
        std::unique_ptr<hvk::ComboBoxLargeItems> box = std::make_unique<hvk::ComboBoxLargeItems> ("new combo box");
        ChangeCounter counter;
    };
} // namespace

TEST_F (ComboBoxLargeItemsTest, OpensInsideTheEditorWithTallItemsAndTicksTheSelectionInSubMenus)
{
    fillWithSubMenu();
    FocusedWindow window (editor);
    ASSERT_TRUE (window.isFocused());

    const struct
    {
        int selectedId;
        // Selecting 3 ticks only that item inside the sub-menu. Id 0 ticks nothing.
        std::map<int, bool> ticks;
    } cases[] = {
        { 3, { { 1, false }, { 2, false }, { 3, true }, { 4, false } } },
        { 2, { { 1, false }, { 2, true }, { 3, false }, { 4, false } } },
        { 0, { { 1, false }, { 2, false }, { 3, false }, { 4, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selectedId);
        box->setSelectedId (c.selectedId, juce::dontSendNotification);

        auto* menu = openMenu (window);
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (tickedItems(), c.ticks);

        // The menu window is a child of the editor, and at least as wide as the box.
        EXPECT_EQ (menu->getParentComponent(), &editor);
        EXPECT_GE (menu->getWidth(), box->getWidth());

        for (auto* item : menu->getChildren())
        {
            // Any child taller than 13 pixels is a regular item and must be 26 high.
            if (item->getHeight() > 13) // separators are half as high
            {
                EXPECT_EQ (item->getHeight(), 26);
            }
        }

        // Closed and waited for, so the next case opens a fresh menu.
        window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! box->isPopupActive(); }));
    }
}

TEST_F (ComboBoxLargeItemsTest, AChoiceSelectsItsItemAndTellsTheListenersLaterAndDismissingSelectsNothing)
{
    fillWithSubMenu();
    // Selected without notification, so the counter starts at 0.
    box->setSelectedId (2, juce::dontSendNotification);
    FocusedWindow window (editor);
    ASSERT_TRUE (window.isFocused());

    ASSERT_NE (openMenu (window), nullptr);
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessagesUntil ([this] { return ! box->isPopupActive(); });
    // An extra 100 milliseconds, so any late notification from the dismissal would already be
    // counted.
    pumpMessages (100);

    EXPECT_EQ (box->getSelectedId(), 2);
    EXPECT_EQ (counter.changes, 0);

    // The first item is highlighted by the first Down key.
    ASSERT_NE (openMenu (window), nullptr);
    window.pressKey (juce::KeyPress (juce::KeyPress::downKey));
    window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (box->getSelectedId(), 2); // not yet: the choice comes back through the message loop

    // The selection changes to item 1 together with exactly one notification, and the menu is
    // gone.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return counter.changes > 0; }));
    EXPECT_EQ (box->getSelectedId(), 1);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_FALSE (box->isPopupActive());
    EXPECT_FALSE (isMenuOpen());
}

TEST_F (ComboBoxLargeItemsTest, DeletingTheBoxWhileItsMenuIsOpenIsSafe)
{
    fillWithSubMenu();
    FocusedWindow window (editor);
    ASSERT_TRUE (window.isFocused());

    ASSERT_NE (openMenu (window), nullptr);
    // The listener is removed before the box goes, so the counter cannot be reached through a
    // deleted box.
    box->removeListener (&counter);
    box.reset();
    // Pumped so that the closing of the orphaned menu runs. Afterwards no modal component remains
    // and no change was reported.
    pumpMessages (200);

    EXPECT_FALSE (isMenuOpen());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (counter.changes, 0);
}

TEST_F (ComboBoxLargeItemsTest, AnEmptyMenuLeavesTheBoxReadyForTheNextClick)
{
    FocusedWindow window (editor);
    ASSERT_TRUE (window.isFocused());

    // With no items, a click opens nothing. The box must not be left marked as having its popup
    // active.
    window.click (*box);
    pumpMessages (200);

    EXPECT_FALSE (box->isPopupActive());
    EXPECT_FALSE (isMenuOpen());

    // Items arrive later (a scheme file was added): the box opens.
    box->addItem ("Bright", 1);
    // The same box opens normally once it has an item.
    EXPECT_NE (openMenu (window), nullptr);
    EXPECT_TRUE (box->isPopupActive());

    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessagesUntil ([this] { return ! box->isPopupActive(); });
}

TEST (ComboBoxLargeItems, OutsideAnEditorTheMenuOpensInsideTheBoxsWindow)
{
    // Plain components with no editor. The box sits inside a panel, inside a top-level component.
    juce::Component window;
    juce::Component panel;
    hvk::ComboBoxLargeItems box;

    window.setSize (300, 200);
    window.addAndMakeVisible (panel);
    panel.setBounds (20, 20, 260, 160);
    panel.addAndMakeVisible (box);
    box.setBounds (10, 10, 120, 30);
    box.addItem ("Bright", 1);

    FocusedWindow focused (window);
    ASSERT_TRUE (focused.isFocused());

    focused.click (box);
    ASSERT_TRUE (pumpMessagesUntil (isMenuOpen));

    auto* menu = juce::Component::getCurrentlyModalComponent();
    // The menu is parented to the outer component rather than to the panel. Here its first item is
    // 32 high for a box 30 high.
    EXPECT_EQ (menu->getParentComponent(), &window);
    EXPECT_EQ (menu->getChildComponent (0)->getHeight(), 32);

    focused.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpMessagesUntil ([&box] { return ! box.isPopupActive(); }));
}
