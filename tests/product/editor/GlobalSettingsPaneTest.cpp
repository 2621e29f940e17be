/*
 * Tests the global settings page through the editor that owns it. Each case sets the global
 * settings tree directly with no undo manager, then drives a combo box, toggle or button as a user
 * would. It checks the stored value, what the box shows and whether the processor's undo manager
 * gained a step. The fixture opens the editor on construction, so every test can use pane() and
 * editor() at once. Alerts are looked up on the desktop by title and dismissed with exitModalState
 * before the test ends. Scheme tests copy the shipped scheme files into the user's scheme folder
 * before they show the page.
 */
#include "product/editor/ProductEditorTestSupport.h"

#include "platform/DesktopOpener.h"
#include "support/FocusedWindow.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
    // A single U+2009 character; the scale box is expected to put it between the number and the
    // percent sign.
    const juce::String thinSpace = juce::String::charToString (0x2009);

    // Builds the scale text a box is expected to show, e.g. percentText (125) gives "125", a thin
    // space, then "%".
    juce::String percentText (int percent) { return juce::String (percent) + thinSpace + "%"; }

    class GlobalSettingsPaneTest : public quorlin::test::ProductEditorTest
    {
    protected:
        // openEditor also clears the undo history the editor's construction left, so canUndo
        // starts false in every test.
        GlobalSettingsPaneTest() { openEditor(); }

        /** A user's edit of a box: typed text, or the item it names. */
        static void enter (juce::ComboBox& box, const juce::String& text)
        {
            // With sendNotificationSync the box's change handler runs before setText returns, so
            // the tree can be read straight after without pumping messages.
            box.setText (text, juce::sendNotificationSync);
        }

        /** The dialog windows on the desktop with the given title. */
        static juce::AlertWindow* findAlert (const juce::String& title)
        {
            // Alerts are separate desktop windows rather than children of the editor, so they are
            // searched for among the desktop's components.
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                    if (alert->getName() == title)
                        return alert;
            // Null when no alert with that title is up; tests poll this both to wait for an alert
            // to appear and to wait for it to go.
            return nullptr;
        }
    };
} // namespace

// Each case marks the setting with a text value and clears the undo history, so a write shows both
// as a double in the tree and as a new undo step.
TEST_F (GlobalSettingsPaneTest, BoxEditsWriteTheClampedNumberAndNothingForNonNumbers)
{
    // One box edit and the value expected in the tree afterwards.
    struct Case
    {
        const char* box;
        const char* text;
        std::optional<double> written; ///< nothing: the setting keeps its value
    };

    // Text that starts with no number writes the minimum; NaN and infinity write nothing.
    const Case cases[] = {
        { "scale", "90", 90.0 },
        { "scale", "1000", 500.0 },
        { "scale", "letters", 25.0 },
        { "scale", "33.7", 33.7 },
        { "scale", "-5", 25.0 },
        { "scale", "nan", std::nullopt },
        { "scale", "inf", std::nullopt },
        { "scale", "1e999", std::nullopt },
        { "rate", "300", 250.0 },
        { "rate", "0", 1.0 },
        { "rate", "abc", 1.0 },
        { "rate", "-nan", std::nullopt },
        { "rate", "60", 60.0 }, // one of the items: chosen rather than typed
    };

    // Worked examples from the table: "1000" in the scale box stores the maximum 500, "-5" the
    // minimum 25; "300" in the rate box stores 250 and "0" stores 1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.box) + " box, text \"" + c.text + "\"");

        // The box name picks both the property read back and the combo box edited.
        const bool isScale = juce::String (c.box) == "scale";
        const auto& property = isScale ? hvk::id::guiscale : hvk::id::guirate;
        // A string marker rather than a number, so a case that must write nothing is recognised by
        // the value still reading "unchanged".
        globalParams().setProperty (property, "unchanged", nullptr);
        // Cleared after the reset so canUndo afterwards reflects only the box edit.
        processor->undoManager.clearUndoHistory();

        enter (isScale ? pane().guiScaleBox : pane().redrawRateBox, c.text);

        const auto stored = globalParams()[property];
        if (c.written.has_value())
        {
            // Asserted first so a write that stored text such as "90" instead of a number fails
            // here rather than at the comparison.
            ASSERT_TRUE (stored.isDouble());
            // A tolerance rather than equality, because "33.7" goes through text-to-double
            // parsing.
            EXPECT_NEAR (static_cast<double> (stored), *c.written, 1e-9);
            EXPECT_TRUE (processor->undoManager.canUndo());
        }
        else
        {
            // Both checks together show the box neither wrote the tree nor recorded an empty undo
            // step.
            EXPECT_EQ (stored.toString(), "unchanged");
            EXPECT_FALSE (processor->undoManager.canUndo());
        }
    }
}

TEST_F (GlobalSettingsPaneTest, ChoosingARateItemSelectsItAndAnEditIsOneUndoStep)
{
    // Written without an undo manager so the box edit is the only step undo can take back.
    globalParams().setProperty (hvk::id::guirate, 30.0, nullptr);
    processor->undoManager.clearUndoHistory();

    enter (pane().redrawRateBox, "60");
    // Choosing "60" must select the list item carrying that text, id 3, rather than leave it as
    // typed text.
    EXPECT_EQ (pane().redrawRateBox.getSelectedId(), 3);
    EXPECT_EQ (static_cast<double> (globalParams()[hvk::id::guirate]), 60.0);

    // One undo restoring 30.0 shows the choice was recorded as a single step, and the box text
    // follows the tree back to "30".
    processor->undoManager.undo();
    EXPECT_EQ (static_cast<double> (globalParams()[hvk::id::guirate]), 30.0);
    EXPECT_EQ (pane().redrawRateBox.getText(), "30");
}

TEST_F (GlobalSettingsPaneTest, BoxesShowFiniteClampedSettingsWithoutWritingThem)
{
    // Stored values and what the scale and rate boxes are expected to show for them.
    struct Case
    {
        juce::var scale;
        juce::String scaleShown;
        int scaleItem; ///< 0: no item selected
        juce::var rate;
        juce::String rateShown;
    };

    // Values arrive as numbers or, from the settings file, as text; a corrupt
    // scale draws at 100 % and so shows 100 %.
    const Case cases[] = {
        { 125.0, percentText (125), 4, 30.0, "30" },
        { "125", percentText (125), 4, "60", "60" },
        { 110.0, percentText (110), 0, 45.5, "45" },
        { 33.7, percentText (33), 0, 0.5, "1" },
        { "1e30", percentText (100), 3, "1e30", "250" },
        { "nan", percentText (100), 3, "nan", "1" },
        { "-inf", percentText (100), 3, "inf", "1" },
        { 800.0, percentText (500), 0, 1000.0, "250" },
        { 10.0, percentText (100), 3, -4.0, "1" },
        { juce::var(), percentText (100), 3, juce::var(), "1" },
    };

    // From the table: 800 shows 500 % with no item, 10, 1e30, NaN, -inf and a void var all show
    // 100 % with item 3; rate 45.5 shows "45", 0.5 and NaN show "1".
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("scale " + c.scale.toString() + ", rate " + c.rate.toString());

        // Written straight into the tree with no undo manager; the open pane must update from the
        // tree change alone.
        globalParams().setProperty (hvk::id::guiscale, c.scale, nullptr);
        globalParams().setProperty (hvk::id::guirate, c.rate, nullptr);

        // Shown by a pane that is open and by one built afterwards alike.
        GlobalSettingsPane fresh (editor());
        for (auto* shown : { &pane(), &fresh })
        {
            EXPECT_EQ (shown->guiScaleBox.getText(), c.scaleShown);
            EXPECT_EQ (shown->guiScaleBox.getSelectedId(), c.scaleItem);
            EXPECT_EQ (shown->redrawRateBox.getText(), c.rateShown);
        }

        // Lets any write the display code posted land before the tree is compared with what was
        // stored.
        dispatchMessages();
        // equalsWithSameType also fails if a string such as "125" was rewritten as the double
        // 125.0, which plain equality would accept.
        EXPECT_TRUE (globalParams()[hvk::id::guiscale].equalsWithSameType (c.scale));
        EXPECT_TRUE (globalParams()[hvk::id::guirate].equalsWithSameType (c.rate));
        EXPECT_FALSE (processor->undoManager.canUndo());
    }
}

// Out-of-range and text-typed values are stored, the page is shown twice with a close in between,
// and the whole tree must still match a copy taken before.
TEST_F (GlobalSettingsPaneTest, OpeningTheSettingsWritesNothingAndAddsNoUndoStep)
{
    installShippedSchemes();
    globalParams().setProperty (hvk::id::guiscale, "1e30", nullptr);
    globalParams().setProperty (hvk::id::guirate, "33.7", nullptr);
    // Stored as text "1"; the toggle is expected to read it as on.
    globalParams().setProperty (hvk::id::tooltips, "1", nullptr);
    processor->undoManager.clearUndoHistory();
    // createCopy takes a deep copy, so changes to the live tree cannot alter the reference.
    const auto before = globalParams().createCopy();

    editor().showGlobalSettings();
    dispatchMessages (200);
    editor().closeOverlay();
    editor().showGlobalSettings();
    dispatchMessages (200);

    EXPECT_TRUE (globalParams().isEquivalentTo (before));
    EXPECT_FALSE (processor->undoManager.canUndo());
    EXPECT_TRUE (pane().tooltipsToggle.getToggleState());
}

// Checks when the scheme list is filled and what it holds when the scheme folder is empty and when
// it holds the shipped files.
TEST_F (GlobalSettingsPaneTest, SchemeListHoldsTheSchemeFilesOnceShown)
{
    // The editor rebuilds itself for the new scheme.
    globalParams().setProperty (hvk::id::guicolorscheme, "dark", nullptr);
    // Lets the posted rebuild run, so pane() then refers to the rebuilt editor's pane.
    dispatchMessages();

    // Before the first showing the built-in names stand.
    EXPECT_EQ (pane().colorSchemeBox.getNumItems(), 2);

    // The editor wrote the shipped files as it opened. With them gone again:
    // an empty list, the scheme's name shown as text.
    EXPECT_TRUE (hvk::getAppDataSubfolder ("ColorSchemes").getChildFile ("dark.xml").existsAsFile());
    // Removes every file directly inside the scheme folder; subfolders are not searched.
    for (const auto& file : hvk::getAppDataSubfolder ("ColorSchemes").findChildFiles (juce::File::findFiles, false))
        ASSERT_TRUE (file.deleteFile());

    editor().showGlobalSettings();
    dispatchMessages();
    // With no files the list is empty, yet the box shows the stored scheme name as text and the
    // setting keeps it.
    EXPECT_EQ (pane().colorSchemeBox.getNumItems(), 0);
    EXPECT_EQ (pane().colorSchemeBox.getText(), "dark");
    EXPECT_EQ (globalParams()[hvk::id::guicolorscheme].toString(), "dark");

    // The two shipped files: listed, the current one selected.
    installShippedSchemes();
    // Closing the overlay and hiding the pane makes the next showGlobalSettings a fresh showing,
    // which is expected to list the folder again.
    editor().closeOverlay();
    pane().setVisible (false);
    editor().showGlobalSettings();
    dispatchMessages();
    ASSERT_EQ (pane().colorSchemeBox.getNumItems(), 2);
    // Items appear sorted by name, so "dark" is second and carries id 2.
    EXPECT_EQ (pane().colorSchemeBox.getItemText (0), "bright");
    EXPECT_EQ (pane().colorSchemeBox.getItemText (1), "dark");
    EXPECT_EQ (pane().colorSchemeBox.getSelectedId(), 2);
    // Showing and filling the list records no undo step.
    EXPECT_FALSE (processor->undoManager.canUndo());
}

// Mend: a scheme file that does not load (empty, not XML, a FIFO) was
// offered, and picking it showed the default colours and put its name in the
// settings. Now only schemes that load are offered, and one that broke after
// it was listed is refused with an alert in the editor's look.
TEST_F (GlobalSettingsPaneTest, OnlySchemesThatLoadAreOfferedAndABrokenChoiceIsRefusedWithAnAlert)
{
    // Three schemes that load (bright, dark, mine) are mixed with three files that do not: an
    // empty file, plain text and a FIFO.
    installShippedSchemes();
    const auto folder = hvk::getAppDataSubfolder ("ColorSchemes");
    ASSERT_TRUE (folder.getChildFile ("dark.xml").copyFileTo (folder.getChildFile ("mine.xml")));
    ASSERT_TRUE (folder.getChildFile ("empty.xml").replaceWithText ({}));
    ASSERT_TRUE (folder.getChildFile ("notxml.xml").replaceWithText ("not a scheme"));
    const auto fifo = folder.getChildFile ("fifo.xml");
    // A read from a FIFO with no writer can block, so listing the folder must not open it.
    hvk::test::makeSpecialFile (fifo, hvk::test::SpecialFile::fifo);
    // fired() reports whether the FIFO was opened while the watchdog was alive; it is checked near
    // the end.
    const hvk::test::FifoWatchdog watchdog (juce::Array<juce::File> { fifo });

    // Kept so the refusal can be checked against the scheme that was in use before the pick.
    const auto schemeInUse = globalParams()[hvk::id::guicolorscheme].toString();
    editor().showGlobalSettings();
    dispatchMessages();

    auto& box = pane().colorSchemeBox;
    juce::StringArray offered;
    for (int i = 0; i < box.getNumItems(); ++i)
        offered.add (box.getItemText (i));
    // Only files that load are listed, sorted by name.
    EXPECT_EQ (offered, juce::StringArray ({ "bright", "dark", "mine" }));

    // The file breaks after the list was made; the user picks it.
    ASSERT_TRUE (folder.getChildFile ("mine.xml").replaceWithText ({}));
    // The item id is looked up from the entry's index rather than assumed; the synchronous
    // notification runs the pick handler at once.
    box.setSelectedId (box.getItemId (offered.indexOf ("mine")), juce::sendNotificationSync);

    const auto title = juce::String ("Color scheme not readable.");
    // The alert is shown asynchronously, so messages are pumped until it appears.
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&] { return findAlert (title) != nullptr; }));
    auto* alert = findAlert (title);
    // The alert uses the same LookAndFeel object as the pane.
    EXPECT_EQ (&alert->getLookAndFeel(), &pane().getLookAndFeel());

    // Refused: the setting, the box text and the undo history all stay as before the pick.
    EXPECT_EQ (globalParams()[hvk::id::guicolorscheme].toString(), schemeInUse);
    EXPECT_EQ (box.getText(), schemeInUse);
    EXPECT_FALSE (processor->undoManager.canUndo());
    EXPECT_FALSE (watchdog.fired()) << "a FIFO was opened";

    // Dismissed so no modal window outlives this test.
    alert->exitModalState (0);
    EXPECT_TRUE (hvk::test::pumpMessagesUntil ([&] { return findAlert (title) == nullptr; }));
}

TEST_F (GlobalSettingsPaneTest, ButtonsOpenTheirAddressesThroughTheOpener)
{
    juce::StringArray opened;
    // Replaces the real opener with one that records each target and reports success, so no
    // program is started.
    pane().openTarget = [&] (const juce::String& target) { opened.add (target); return true; };

    const auto manual = hvk::getAppDataFolder().getChildFile ("Quorlin Manual.pdf");
    // The manual must exist as a file for its button to call the opener.
    ASSERT_TRUE (manual.replaceWithText ("%PDF-1.4"));

    // triggerClick posts the click asynchronously, hence the pump until all three targets arrive.
    for (auto* button : { &pane().websiteButton, &pane().updateButton, &pane().manualButton })
        button->triggerClick();
    hvk::test::pumpMessagesUntil ([&] { return opened.size() == 3; });

    // In button order: the website, the update address with the build's version string appended,
    // then the manual's full path.
    const juce::StringArray expected { "https://havelund.com",
                                       "https://havelund.com/updates/quorlin?v=" JucePlugin_VersionString,
                                       manual.getFullPathName() };
    EXPECT_EQ (opened, expected);
}

// With no manual file the opener is never called and an alert with a single button is shown.
TEST_F (GlobalSettingsPaneTest, AMissingManualShowsTheWarningInsteadOfOpening)
{
    juce::StringArray opened;
    pane().openTarget = [&] (const juce::String& target) { opened.add (target); return true; };
    const auto title = juce::String ("Manual pdf file not found.");

    pane().manualButton.triggerClick();
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&] { return findAlert (title) != nullptr; }));

    EXPECT_TRUE (opened.isEmpty());

    auto* alert = findAlert (title);
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getNumButtons(), 1);
    alert->exitModalState (0);
    EXPECT_TRUE (hvk::test::pumpMessagesUntil ([&] { return findAlert (title) == nullptr; }));
}

// desktopOpenerCommand returns the argument list itself; the target stays one element, with no
// quoting or shell.
TEST_F (GlobalSettingsPaneTest, TheOpenerGetsTheTargetAsOneArgumentWithoutAShell)
{
    // Quotes, blanks and shell characters stay inside the one argument.
    const juce::String target = "/tmp/a b'; touch x; echo \"$(id)\".pdf";
    const juce::StringArray expected { "xdg-open", target };
    EXPECT_EQ (hvk::platform::desktopOpenerCommand (target), expected);
}

// The close button must hide the page, destroy the blocker and detach the pane from the editor.
TEST_F (GlobalSettingsPaneTest, TheCloseButtonHidesThePageAndRemovesTheBlocker)
{
    editor().showGlobalSettings();
    ASSERT_TRUE (editor().isShowingSettings());
    ASSERT_NE (editor().guiBlocker, nullptr);

    pane().closeButton.triggerClick();
    // The close handling runs from a posted message, so the test waits for the page to close.
    hvk::test::pumpMessagesUntil ([&] { return ! editor().isShowingSettings(); });

    EXPECT_FALSE (editor().isShowingSettings());
    EXPECT_EQ (editor().guiBlocker, nullptr);
    EXPECT_EQ (pane().getParentComponent(), nullptr);
}

TEST_F (GlobalSettingsPaneTest, TheTooltipSwitchWritesThroughUndoAndFollowsTheSetting)
{
    // Set without undo and dispatched so the toggle already shows off before the history is
    // cleared.
    globalParams().setProperty (hvk::id::tooltips, false, nullptr);
    dispatchMessages();
    processor->undoManager.clearUndoHistory();

    // A click must write true through the undo manager and make the editor create its tooltip
    // window.
    pane().tooltipsToggle.triggerClick();
    hvk::test::pumpMessagesUntil ([&] { return static_cast<bool> (globalParams()[hvk::id::tooltips]); });
    EXPECT_TRUE (static_cast<bool> (globalParams()[hvk::id::tooltips]));
    EXPECT_NE (editor().tooltipWindow, nullptr);

    // Undoing the click turns the toggle off and removes the tooltip window again.
    processor->undoManager.undo();
    hvk::test::pumpMessagesUntil ([&] { return ! pane().tooltipsToggle.getToggleState(); });
    EXPECT_FALSE (pane().tooltipsToggle.getToggleState());
    EXPECT_EQ (editor().tooltipWindow, nullptr);
}
