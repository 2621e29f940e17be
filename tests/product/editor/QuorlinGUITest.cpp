/*
 * Tests the main editor as a host drives it, inside the scaling wrapper that the fixture builds
 * through the processor's createEditor. Tests read the layout and the parameter the host is told
 * about for each child. They send keys either straight to keyPressed or through a FocusedWindow
 * that routes real mouse and key events, and they change parameter trees to see controls follow.
 * Every control writes through processor->undoManager, so tests clear its history or build a known
 * one with prepareUndoAndRedo before comparing it. Posted work such as clicks, pop-ups, rebuilds
 * and alerts is awaited with pumpMessagesUntil. Tests that stub
 * PopupValueEditor::isApplicationInForeground put the real check back at the end.
 */
#include "product/editor/ProductEditorTestSupport.h"

#include "gui/look/FieldLabel.h"
#include "gui/widgets/BorderlessPopup.h"
#include "gui/widgets/PopupValueEditor.h"
#include "gui/widgets/TextInputSheet.h"

#include "support/FocusedWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace
{
    class QuorlinGUITest : public quorlin::test::ProductEditorTest
    {
    protected:
        QuorlinGUITest() { openEditor(); }

        // Reads the gain property of the parameter tree as a double.
        double gain() const { return static_cast<double> (params()[hvk::id::gain]); }

        /** Two gain edits as two undo steps, the second one undone: both undo
            and redo have something to do. */
        void prepareUndoAndRedo()
        {
            // Starting from the default -6, this leaves gain at 1.0 with one step to undo (back to
            // -6) and one to redo (to 2.0).
            auto tree = params();
            tree.setProperty (hvk::id::gain, 1.0, &processor->undoManager);
            // Closes the first step so the second write is its own step rather than merged into
            // it.
            processor->undoManager.beginNewTransaction();
            tree.setProperty (hvk::id::gain, 2.0, &processor->undoManager);
            // Closes the second step before undoing, so the undo takes back only the write of 2.0.
            processor->undoManager.beginNewTransaction();
            processor->undoManager.undo();
            ASSERT_EQ (gain(), 1.0);
        }

        /** The inner editors the wrapper gains, one entry per editor. */
        struct AddedEditors : juce::ComponentListener
        {
            // Runs on each change to the wrapper's children and adds every current child, so a
            // rebuilt editor counts once however often this fires; a second editor would show as
            // an extra entry.
            void componentChildrenChanged (juce::Component& wrapperComponent) override
            {
                for (auto* child : wrapperComponent.getChildren())
                    editors.insert (child);
            }
            std::set<juce::Component*> editors;
        };
    };
} // namespace

TEST_F (QuorlinGUITest, ChildrenStandInTheirOrderWithNamesParametersAndBounds)
{
    auto& e = editor();

    // One child of the editor: its expected name, the parameter index the host hears over it, and
    // its bounds.
    struct Child
    {
        juce::Component* component;
        const char* name;
        std::optional<int> parameter;
        std::optional<juce::Rectangle<int>> bounds; ///< nothing: checked below
    };

    // Listed in the expected z-order; the loop checks each index is greater than the one before.
    const std::vector<Child> children = {
        { &e.settingsButton, "new button", std::nullopt, juce::Rectangle<int> (0, 1, 140, 26) },
        { &e.productNameLabel, "new label", std::nullopt, juce::Rectangle<int> (22, 0, 125, 26) },
        { &e.gearButton, "new button", std::nullopt, juce::Rectangle<int> (3, 3, 22, 22) },
        { &e.presetSection, nullptr, std::nullopt, std::nullopt },
        { &e.undoButton, "new button", std::nullopt, std::nullopt },
        { &e.redoButton, "new button", std::nullopt, std::nullopt },
        { &e.listenButton, "check delta", 1, juce::Rectangle<int> (25, 207, 24, 24) },
        { &e.enableButton, "new button", 0, juce::Rectangle<int> (576, 4, 20, 20) },
        { &e.resolutionKnob, "resolution", 2, juce::Rectangle<int> (12, 126, 50, 50) },
        { &e.resolutionLabel, "new label", 2, juce::Rectangle<int> (1, 108, 72, 20) },
        { &e.gainKnob, "delta gain", 3, juce::Rectangle<int> (12, 53, 50, 50) },
        { &e.gainLabel, "new label", 3, juce::Rectangle<int> (1, 35, 72, 20) },
        { &e.frequencyView, nullptr, std::nullopt, juce::Rectangle<int> (75, 28, 525, 222) },
        { &e.deltaLabel, "new label", 1, juce::Rectangle<int> (1, 189, 72, 20) },
    };

    // The bounds below are for the unscaled 600 by 250 editor.
    ASSERT_EQ (e.getWidth(), 600);
    ASSERT_EQ (e.getHeight(), 250);

    // Starts at -1 so the first child passes at any index.
    int previousIndex = -1;
    for (const auto& child : children)
    {
        SCOPED_TRACE (child.component->getName() + " at " + child.component->getBounds().toString());

        const auto index = e.getIndexOfChildComponent (child.component);
        EXPECT_GT (index, previousIndex); // each above the ones before it
        previousIndex = index;

        EXPECT_TRUE (child.component->isVisible());
        // A null name skips the name check, used for the preset section and the frequency view.
        if (child.name != nullptr)
        {
            EXPECT_EQ (child.component->getName(), child.name);
        }
        if (child.bounds.has_value())
        {
            EXPECT_EQ (child.component->getBounds(), *child.bounds);
        }

        // What the host hears over the child, through the wrapper it talks to.
        if (child.component != &e.frequencyView)
        {
            // -1 is the answer for a child with no parameter.
            EXPECT_EQ (wrapper->getControlParameterIndex (*child.component), child.parameter.value_or (-1));
        }
    }

    // The preset name sits in the middle of the editor, undo and redo right of the bar.
    const auto nameCentre = e.getLocalArea (&e.presetSection, e.presetSection.nameLabel->getBounds()).getCentreX();
    EXPECT_NEAR (nameCentre, 300, 1);
    // Undo sits 4 px right of the preset section and redo right after it, both 20 by 20 at y 4.
    EXPECT_EQ (e.undoButton.getBounds(), juce::Rectangle<int> (e.presetSection.getRight() + 4, 4, 20, 20));
    EXPECT_EQ (e.redoButton.getBounds(), juce::Rectangle<int> (e.undoButton.getRight(), 4, 20, 20));

    // The settings page is there but not shown.
    EXPECT_EQ (e.settingsPane->getParentComponent(), &e);
    EXPECT_FALSE (e.settingsPane->isVisible());
    EXPECT_EQ (e.guiBlocker, nullptr);
}

// Band points map to parameters from 4 upward by index, and only a distance under 10 px counts.
TEST_F (QuorlinGUITest, TheHostHearsTheBandNearestTheMouseWithinTenPixels)
{
    struct Case
    {
        std::vector<std::pair<float, float>> points;
        int mouseX;
        int parameter;
    };

    // Traced: 110 - 100.5 = 9.5 gives band 0, parameter 4; exactly 10 gives -1; at 108 both bands
    // are 8 px off and the first wins; at 203 the distances are 203, 153 and 3, so band 2,
    // parameter 6.
    const Case cases[] = {
        { { { 100.5f, 50.0f } }, 110, 4 },                    // 9.5 px away
        { { { 100.0f, 50.0f } }, 110, -1 },                   // 10 px away
        { { { 100.0f, 50.0f }, { 116.0f, 50.0f } }, 108, 4 }, // a tie: the lower band
        { { { 100.0f, 50.0f }, { 115.0f, 50.0f } }, 110, 5 }, // strictly nearer wins
        { { { 0.0f, 0.0f }, { 50.0f, 0.0f }, { 200.0f, 0.0f } }, 203, 6 },
        { {}, 110, -1 }, // no bands
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mouse at " + juce::String (c.mouseX));
        EXPECT_EQ (QuorlinGUI::bandParameterNear (c.points, c.mouseX), c.parameter);
    }
}

// keyPressed must return true only for the keys it acts on; false leaves the key to the host.
TEST_F (QuorlinGUITest, UndoRedoAndSnapshotKeysAreTakenAndEveryOtherKeyIsLeftToTheHost)
{
    using juce::ModifierKeys;
    const auto ctrl = ModifierKeys::ctrlModifier;
    const auto shift = ModifierKeys::shiftModifier;
    const auto alt = ModifierKeys::altModifier;

    struct Case
    {
        int keyCode;
        int modifiers;
        bool handled;
        double gainAfter; ///< 1 unchanged, the default -6 after an undo, 2 after a redo
    };

    // Ctrl+Z in either case undoes, Ctrl+Shift+Z and Ctrl+Y redo; any other modifier mix, and
    // other Ctrl keys, are refused.
    const Case cases[] = {
        { 'z', ctrl, true, -6.0 },
        { 'Z', ctrl, true, -6.0 },
        { 'z', ctrl | shift, true, 2.0 },
        { 'y', ctrl, true, 2.0 },
        { 'z', ctrl | alt, false, 1.0 },
        { 'z', 0, false, 1.0 },
        { 'y', ctrl | shift, false, 1.0 },
        { 's', ctrl, false, 1.0 }, // the host's save key
        { 'x', ctrl, false, 1.0 },
        { juce::KeyPress::spaceKey, 0, false, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::KeyPress (c.keyCode, ModifierKeys (c.modifiers), 0).getTextDescription());

        // Each case rebuilds the same history, so gain is 1.0 with -6 to undo to and 2.0 to redo
        // to, whatever the case before did.
        processor->undoManager.clearUndoHistory();
        params().removeProperty (hvk::id::gain, nullptr);
        params().setProperty (hvk::id::gain, -6.0, nullptr);
        prepareUndoAndRedo();

        // The return value shows whether the editor took the key; the gain shows what it did with
        // it.
        EXPECT_EQ (editor().keyPressed (juce::KeyPress (c.keyCode, ModifierKeys (c.modifiers), 0)), c.handled);
        EXPECT_EQ (gain(), c.gainAfter);
    }

    const auto pictures = juce::File::getSpecialLocation (juce::File::userPicturesDirectory);
    // Ctrl+S without Alt must not write the snapshot file into the pictures folder.
    EXPECT_FALSE (pictures.getChildFile ("Quorlin.pdf").exists());
}

TEST_F (QuorlinGUITest, AfterAClickIntoTheEditorItsKeysReachItThroughTheWindow)
{
    auto& e = editor();
    prepareUndoAndRedo();
    // FocusedWindow delivers clicks and keys as real events, so keys go through focus and the
    // window's routing rather than straight to keyPressed.
    hvk::test::FocusedWindow window (*wrapper);

    // A click into the editor gives it the keyboard; Ctrl+Z then undoes back to -6.
    window.click (e.gainLabel);
    EXPECT_TRUE (window.pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (gain(), -6.0);

    // The host's save key goes on to the host.
    EXPECT_FALSE (window.pressKey (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0)));
}

// Ctrl+Alt+S writes a PDF snapshot into the pictures folder and shows its path in the notice; a
// second press picks the "(2)" name instead of overwriting.
TEST_F (QuorlinGUITest, CtrlAltSWritesTheSnapshotAndANumberedSiblingTheSecondTime)
{
    const auto snapshotKey = juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0);
    const auto first = juce::File::getSpecialLocation (juce::File::userPicturesDirectory).getChildFile ("Quorlin.pdf");
    const auto second = first.getSiblingFile ("Quorlin(2).pdf");

    EXPECT_TRUE (editor().keyPressed (snapshotKey));
    ASSERT_TRUE (first.existsAsFile());
    const auto firstBytes = first.loadFileAsString();
    // The file must be a PDF, checked by its header.
    EXPECT_TRUE (firstBytes.startsWith ("%PDF"));
    EXPECT_TRUE (editor().snapshotNotice.isVisible());
    EXPECT_TRUE (editor().snapshotNotice.getText().contains (first.getFullPathName()));

    EXPECT_TRUE (editor().keyPressed (snapshotKey));
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_EQ (first.loadFileAsString(), firstBytes); // never overwritten
    EXPECT_TRUE (editor().snapshotNotice.getText().contains (second.getFullPathName()));
}

// A snapshot that cannot be written still consumes the key and explains itself in the notice.
TEST_F (QuorlinGUITest, AFailedSnapshotTellsWhyAndTheKeyIsStillTaken)
{
    // A plain file where the pictures folder should be: no folder can be made.
    const auto pictures = juce::File::getSpecialLocation (juce::File::userPicturesDirectory);
    // The pictures folder is replaced by a plain file of the same name, so no folder can be
    // created there.
    ASSERT_TRUE (pictures.deleteRecursively());
    ASSERT_TRUE (pictures.getParentDirectory().createDirectory());
    ASSERT_TRUE (pictures.replaceWithText ("not a folder"));

    EXPECT_TRUE (editor().keyPressed (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0)));
    EXPECT_TRUE (editor().snapshotNotice.isVisible());
    EXPECT_TRUE (editor().snapshotNotice.getText().startsWith ("Snapshot not written"));
}

TEST_F (QuorlinGUITest, UndoAndRedoButtonsFollowTheUndoManager)
{
    auto& e = editor();
    // Dispatches pending messages so the buttons have followed the undo manager's change notice.
    const auto settle = [] { dispatchMessages(); };

    settle();
    EXPECT_FALSE (e.undoButton.isEnabled());
    EXPECT_FALSE (e.redoButton.isEnabled());

    params().setProperty (hvk::id::gain, 3.0, &processor->undoManager);
    settle();
    EXPECT_TRUE (e.undoButton.isEnabled());
    EXPECT_FALSE (e.redoButton.isEnabled());

    // Clicks are posted asynchronously, so the test waits for the redo button to enable.
    e.undoButton.triggerClick();
    hvk::test::pumpMessagesUntil ([&] { return e.redoButton.isEnabled(); });
    EXPECT_FALSE (e.undoButton.isEnabled());
    EXPECT_TRUE (e.redoButton.isEnabled());

    e.redoButton.triggerClick();
    hvk::test::pumpMessagesUntil ([&] { return e.undoButton.isEnabled(); });
    EXPECT_EQ (gain(), 3.0);

    // A new edit after an undo leaves nothing to redo.
    processor->undoManager.undo();
    processor->undoManager.beginNewTransaction();
    params().setProperty (hvk::id::gain, 4.0, &processor->undoManager);
    settle();
    EXPECT_TRUE (e.undoButton.isEnabled());
    EXPECT_FALSE (e.redoButton.isEnabled());
}

TEST_F (QuorlinGUITest, ABandPopupLeftWithEscapeLeavesTheUndoHistoryAsItWas)
{
    // The press of a double-click moves the band, and the double-click takes
    // that back; the editor's timer, which closes the undo step once the user
    // has paused, may tick between the two clicks.
    struct History
    {
        // A name for the trace and a function that builds the undo history before the clicks.
        const char* label;
        std::function<void()> make;
    };

    // With a step to redo, a stray new step would wipe the redo history, which the checks below
    // would catch.
    const History histories[] = {
        { "no history", [] {} },
        { "a step to redo", [this] { prepareUndoAndRedo(); } },
    };

    // The pop-up checks whether the application is in front; forced true so it opens under the
    // test runner.
    hvk::PopupValueEditor::isApplicationInForeground = [] { return true; };
    auto& e = editor();
    auto& undoManager = processor->undoManager;
    // The 1 kHz band's gain, read from the eq child of the plugin data.
    const auto band1kGain = [this] { return processor->pluginData.getChildWithName (hvk::id::eq)[QuorlinIdentifiers::gain1k]; };
    // Only direct children of the editor are searched for the pop-up.
    const auto findPopup = [&e]() -> hvk::BorderlessPopup* {
        for (auto* child : e.getChildren())
            if (auto* popup = dynamic_cast<hvk::BorderlessPopup*> (child))
                return popup;
        return nullptr;
    };

    // Near the top of the 1 kHz band: the first press moves the band far.
    juce::Component spot;
    // The spot takes no clicks itself, so clicks at its place reach the frequency view beneath it.
    spot.setInterceptsMouseClicks (false, false);
    e.addAndMakeVisible (spot);
    // bandPoint gives the band's point in view coordinates; adding the view's position gives
    // editor coordinates.
    const auto dot = e.frequencyView.bandPoint (6).toInt() + e.frequencyView.getPosition();
    // Placed at the band's x but 20 px below the view's top, so the first press drags the band far
    // from its value.
    spot.setBounds (dot.x - 2, e.frequencyView.getY() + 20, 4, 4);

    for (const auto& history : histories)
    {
        for (const bool tickBetweenTheClicks : { false, true })
        {
            SCOPED_TRACE (juce::String (history.label) + (tickBetweenTheClicks ? ", a tick between the clicks" : ""));
            undoManager.clearUndoHistory();
            history.make();
            dispatchMessages();
            // Both histories, the gain and the redo button state are recorded before the clicks to
            // compare afterwards.
            const auto undoSteps = undoManager.getUndoDescriptions();
            const auto redoSteps = undoManager.getRedoDescriptions();
            const auto gainBefore = band1kGain();
            const bool redoShown = e.redoButton.isEnabled();

            {
                hvk::test::FocusedWindow window (*wrapper);
                ASSERT_TRUE (window.isFocused());
                e.undoCountdownMs = -1; // the user has paused before
                window.click (spot);
                // The timer is ticked by hand to run its step-closing code between the two
                // presses.
                if (tickBetweenTheClicks)
                    e.timerCallback();
                window.click (spot);
                ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&] { return findPopup() != nullptr; }));

                // Escape leaves the pop-up; the band's gain must go back and no step may remain.
                window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
                ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&] { return findPopup() == nullptr; }));
                // One more tick after the pop-up closes, so a step the timer would close is closed
                // before the history is compared.
                e.timerCallback();
            }

            dispatchMessages();
            EXPECT_EQ (band1kGain(), gainBefore);
            EXPECT_EQ (undoManager.getUndoDescriptions(), undoSteps);
            EXPECT_EQ (undoManager.getRedoDescriptions(), redoSteps);
            EXPECT_EQ (e.redoButton.isEnabled(), redoShown);
            // Waits until nothing modal is left before the next case starts.
            hvk::test::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
        }
    }

    // Restores the real foreground check for later tests.
    hvk::PopupValueEditor::isApplicationInForeground = [] { return juce::Process::isForegroundProcess(); };
}

TEST_F (QuorlinGUITest, TheEnableSwitchWritesBypassAsOneStepAndFollowsUndo)
{
    auto& e = editor();
    ASSERT_FALSE (static_cast<bool> (params()[hvk::id::bypass]));
    ASSERT_TRUE (e.enableButton.getToggleState());

    int clicks = 0;
    // The click handler is wrapped to count clicks while still running the original handler.
    e.enableButton.onStateChange = nullptr;
    const auto previousClick = e.enableButton.onClick;
    e.enableButton.onClick = [&] { ++clicks; previousClick(); };

    // triggerClick is posted, so the test waits until the wrapped handler has run once.
    e.enableButton.triggerClick();
    hvk::test::pumpMessagesUntil ([&] { return clicks == 1; });
    // The switch shows enabled, so turning it off writes bypass true.
    EXPECT_TRUE (static_cast<bool> (params()[hvk::id::bypass]));
    EXPECT_FALSE (e.enableButton.getToggleState());

    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_FALSE (static_cast<bool> (params()[hvk::id::bypass]));
    EXPECT_TRUE (e.enableButton.getToggleState());
    EXPECT_FALSE (processor->undoManager.canUndo()); // it was one step
    EXPECT_EQ (clicks, 1);                           // followed without a click

    // A host's bypass moves the switch too.
    params().setProperty (hvk::id::bypass, true, nullptr);
    EXPECT_FALSE (e.enableButton.getToggleState());
}

TEST_F (QuorlinGUITest, InTheLv2BuildTheSwitchKeepsItsOwnBypassAndShowsTheHosts)
{
    // The editor is destroyed before the processor it was built for is replaced.
    wrapper.reset();
    // Applies only to the next processor constructed; reset right after so later processors are
    // not LV2 ones.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    processor = std::make_unique<QuorlinAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // JUCE's LV2 wrapper would write its "enabled" port into a named bypass
    // parameter before every block; none is named, the own one stays.
    EXPECT_EQ (processor->getBypassParameter(), nullptr);
    ASSERT_NE (processor->getOwnBypassParameter(), nullptr);
    EXPECT_EQ (processor->getOwnBypassParameter()->getName (100), "Bypass");

    // A new editor for the LV2 processor, with the undo history cleared.
    openEditor();
    processor->prepareToPlay (48000.0, 256);
    auto& e = editor();
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // One host state, the switch and parameter state expected after a click, and how many undo
    // steps the click left.
    struct Step
    {
        const char* label;
        bool hostBypasses;
        bool ownBypassAfterClick;
        bool switchOnAfterClick;
        int undoSteps;
    };
    const Step steps[] {
        { "host bypasses: the switch shows it, a click changes nothing", true, false, false, 0 },
        { "host runs: a click switches the own bypass as one step", false, true, false, 1 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.label);
        // Each step starts from the own bypass off and an empty history.
        params().setProperty (hvk::id::bypass, false, nullptr);
        processor->undoManager.clearUndoHistory();

        buffer.clear();
        // A bypassed block is how the host reports its bypass; isHostBypassing must follow the
        // block type used.
        if (step.hostBypasses)
            processor->processBlockBypassed (buffer, midi);
        else
            processor->processBlock (buffer, midi);

        EXPECT_EQ (processor->isHostBypassing(), step.hostBypasses);
        EXPECT_TRUE (hvk::test::pumpMessagesUntil ([&] { return e.enableButton.getToggleState() == ! step.hostBypasses; }));

        e.enableButton.triggerClick();
        // A fixed pump, since in the host-bypassed step the click must change nothing that could
        // be waited for.
        hvk::test::pumpMessages (150);
        EXPECT_EQ (static_cast<bool> (params()[hvk::id::bypass]), step.ownBypassAfterClick);
        EXPECT_EQ (e.enableButton.getToggleState(), step.switchOnAfterClick);

        // Closes any open step, then counts every undo that succeeds.
        processor->undoManager.beginNewTransaction();
        int undone = 0;
        while (processor->undoManager.undo())
            ++undone;
        EXPECT_EQ (undone, step.undoSteps);
    }

    processor->releaseResources();
}

TEST_F (QuorlinGUITest, KnobsAndTheListenSwitchFollowTheirParameters)
{
    auto& e = editor();

    // Written without undo at the top of each range; the knobs show normalised positions, so 100
    // and 24 both read as 1.0.
    params().setProperty (QuorlinIdentifiers::resolution, 100.0, nullptr);
    params().setProperty (hvk::id::gain, 24.0, nullptr);
    params().setProperty (QuorlinIdentifiers::listenmasked, true, nullptr);

    EXPECT_NEAR (e.resolutionKnob.getValue(), 1.0, 1e-4);
    EXPECT_NEAR (e.gainKnob.getValue(), 1.0, 1e-4);
    EXPECT_TRUE (e.listenButton.getToggleState());
    EXPECT_FALSE (processor->undoManager.canUndo()); // following writes nothing back

    // The resolution knob has a reset value of 50 and the gain knob one of 0.
    EXPECT_TRUE (e.resolutionKnob.hasResetValue);
    EXPECT_EQ (e.resolutionKnob.resetValue, 50.0);
    EXPECT_EQ (e.gainKnob.resetValue, 0.0);
}

TEST_F (QuorlinGUITest, TheSettingsPageOpensOverTheBlockerAndAClickOnTheBlockerClosesIt)
{
    auto& e = editor();
    hvk::test::FocusedWindow window (*wrapper);

    // A click on the product name reaches the settings button under it.
    window.click (e.productNameLabel);
    ASSERT_TRUE (e.isShowingSettings());
    ASSERT_NE (e.guiBlocker, nullptr);
    // The blocker covers the whole editor, so clicks beside the page land on it.
    EXPECT_EQ (e.guiBlocker->getBounds(), e.getLocalBounds());
    // The 400 by 200 page is centred: (600 - 400) / 2 = 100 and (250 - 200) / 2 = 25.
    EXPECT_EQ (e.settingsPane->getBounds(), juce::Rectangle<int> (100, 25, 400, 200));
    // z-order: the page above the blocker, the blocker above the last editor control.
    EXPECT_GT (e.getIndexOfChildComponent (e.settingsPane.get()), e.getIndexOfChildComponent (e.guiBlocker.get()));
    EXPECT_GT (e.getIndexOfChildComponent (e.guiBlocker.get()), e.getIndexOfChildComponent (&e.deltaLabel));

    // A click on the blocker beside the page, over the listen switch: the
    // page closes and the switch below stays as it was.
    const auto listenBefore = e.listenButton.getToggleState();
    window.click (e.listenButton);
    EXPECT_FALSE (e.isShowingSettings());
    EXPECT_EQ (e.guiBlocker, nullptr);
    EXPECT_EQ (e.listenButton.getToggleState(), listenBefore);

    // The gear opens it again.
    window.click (e.gearButton);
    EXPECT_TRUE (e.isShowingSettings());
}

TEST_F (QuorlinGUITest, ASchemeChangeRebuildsTheEditorOnceAndShowsTheSettingsAgain)
{
    installShippedSchemes();
    // Resolution 40 is set beforehand so the rebuilt editor must read 0.4 from the state.
    params().setProperty (QuorlinIdentifiers::resolution, 40.0, nullptr);
    editor().showGlobalSettings();
    dispatchMessages();

    // A SafePointer becomes null when the old editor is deleted, which tells when the rebuild has
    // replaced it.
    juce::Component::SafePointer<juce::Component> former (&editor());
    // Records every child the wrapper gains during the rebuild.
    AddedEditors added;
    wrapper->addComponentListener (&added);

    // The synchronous pick writes the setting at once, while the rebuild itself is posted.
    editor().settingsPane->colorSchemeBox.setText ("dark", juce::sendNotificationSync);
    ASSERT_EQ (globalParams()[hvk::id::guicolorscheme].toString(), "dark");
    hvk::test::pumpMessagesUntil ([&] { return former == nullptr; });
    dispatchMessages (100);
    wrapper->removeComponentListener (&added);

    EXPECT_EQ (former, nullptr);
    auto& rebuilt = editor();
    // Only the rebuilt editor was added to the wrapper, so the rebuild ran once.
    EXPECT_EQ (added.editors, std::set<juce::Component*> { &rebuilt }); // built once

    EXPECT_TRUE (rebuilt.isShowingSettings());
    EXPECT_EQ (rebuilt.getParentComponent(), wrapper.get());
    // The rebuilt editor sits at the wrapper's origin, and the wrapper holds only it.
    EXPECT_EQ (rebuilt.getBounds().getTopLeft(), juce::Point<int>());
    EXPECT_NEAR (rebuilt.resolutionKnob.getValue(), 0.4, 1e-4);
    // Drawn in the new scheme: the dark one's background is not the default's.
    EXPECT_NE (rebuilt.getColor ("backgroundtop"), 0xFFDCDCDCu);
    EXPECT_EQ (wrapper->getNumChildComponents(), 1);
}

// The host destroys the wrapper while the rebuild is still posted; the rebuild must then leave no
// editor open.
TEST_F (QuorlinGUITest, AnEditorClosedBeforeItsRebuildRunsLeavesTheRebuildWithoutEffect)
{
    installShippedSchemes();
    editor().settingsPane->colorSchemeBox.setText ("dark", juce::sendNotificationSync);

    // The host closes the window before the posted rebuild runs.
    wrapper.reset();
    dispatchMessages (200);

    // Both the static editor count and the editorsopen parameter must read zero.
    EXPECT_EQ (hvk::PluginEditor::openEditorCount.load(), 0);
    EXPECT_EQ (static_cast<int> (params()[hvk::id::editorsopen]), 0);
}

TEST_F (QuorlinGUITest, AStateRestoredFromAHostThreadReachesTheEditorOnTheMessageThreadOnly)
{
    auto& e = editor();

    // A saved state with other values than the defaults.
    auto tree = params();
    tree.setProperty (QuorlinIdentifiers::resolution, 20.0, nullptr);
    tree.setProperty (hvk::id::gain, 24.0, nullptr);
    tree.setProperty (QuorlinIdentifiers::listenmasked, true, nullptr);
    tree.setProperty (hvk::id::bypass, true, nullptr);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    tree.setProperty (QuorlinIdentifiers::resolution, 75.0, nullptr);
    tree.setProperty (hvk::id::gain, -6.0, nullptr);
    tree.setProperty (QuorlinIdentifiers::listenmasked, false, nullptr);
    tree.setProperty (hvk::id::bypass, false, nullptr);

    /** Notes whether the tree told anyone of a change on another thread. */
    struct ThreadProbe : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                offMessageThread = true;
        }
        // Atomic because it may be written on the host thread and read on this one.
        std::atomic<bool> offMessageThread { false };
    } probe;
    tree.addListener (&probe);

    std::atomic<bool> restored { false };
    // setStateInformation is called from a separate thread as a host would.
    std::thread host ([&] {
        processor->setStateInformation (saved.getData(), (int) saved.getSize());
        restored = true;
    });
    // The message loop is pumped while the host thread runs, so restore work handed to the message
    // thread can go ahead.
    hvk::test::pumpMessagesUntil ([&] { return restored.load(); });
    host.join();
    dispatchMessages (200);
    tree.removeListener (&probe);

    EXPECT_FALSE (probe.offMessageThread.load());
    // Restored resolution 20 is shown as 0.2, gain 24 as 1.0, and bypass on turns the enable
    // switch off.
    EXPECT_NEAR (e.resolutionKnob.getValue(), 0.2, 1e-4);
    EXPECT_NEAR (e.gainKnob.getValue(), 1.0, 1e-4);
    EXPECT_TRUE (e.listenButton.getToggleState());
    EXPECT_FALSE (e.enableButton.getToggleState());
}

TEST_F (QuorlinGUITest, EveryTextEditedInPlaceIsAFieldThatKeepsTheKeyboard)
{
    // A label that edits in place as a plain juce::Label loses the keyboard
    // in hosts (FieldLabel.h): every one in the editor, the settings page's
    // included, must be a FieldLabel.
    auto& e = editor();
    // The settings page is shown so its labels are collected too.
    e.showGlobalSettings();

    std::vector<juce::Label*> editable;
    // Walks the whole component tree and collects every label that can be edited.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isEditable())
                editable.push_back (label);
            collect (*child);
        }
    };
    collect (e);

    // Both the preset name and a combo box label must be among those found, so the walk reached
    // both kinds.
    ASSERT_NE (std::find (editable.begin(), editable.end(), e.presetSection.nameLabel.get()), editable.end());
    ASSERT_TRUE (std::any_of (editable.begin(), editable.end(), [] (auto* label) {
        return dynamic_cast<juce::ComboBox*> (label->getParentComponent()) != nullptr;
    }));
    for (auto* label : editable)
    {
        SCOPED_TRACE ((label->getParentComponent()->getName() + " / " + label->getName()).toStdString());
        EXPECT_NE (dynamic_cast<hvk::FieldLabel*> (label), nullptr);
    }
}

namespace
{
    /** The first component of type T in `parent`'s tree, or null. */
    template <typename T>
    T* findInside (juce::Component& parent)
    {
        // Depth-first: a child is tested before its own children, so the first match in that order
        // is returned.
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<T*> (child))
                return found;
            if (auto* found = findInside<T> (*child))
                return found;
        }
        return nullptr;
    }

    /** What the editor holds that a key could change: every parameter and setting. */
    juce::String everyValue (const juce::ValueTree& params, const juce::ValueTree& globals)
    {
        // Both trees as XML, so any change to a property of either changes the string.
        return params.toXmlString() + globals.toXmlString();
    }

    /** Whether anything opened: a modal component (a pop-up, a sheet, an
        alert), a combo box's list or a pop-up menu. Dismisses the menus. */
    bool anythingOpened (juce::Component& editor)
    {
        // Checks every combo box in the tree, at any depth, for an open list.
        std::function<bool (juce::Component&)> comboOpen = [&] (juce::Component& parent) {
            for (auto* child : parent.getChildren())
                if (auto* box = dynamic_cast<juce::ComboBox*> (child); (box != nullptr && box->isPopupActive()) || comboOpen (*child))
                    return true;
            return false;
        };

        // Both values are computed before the || so the menus are always dismissed, even when a
        // modal component already answers true.
        const auto modal = juce::Component::getNumCurrentlyModalComponents() > 0;
        const auto menus = juce::PopupMenu::dismissAllActiveMenus();
        return modal || menus || comboOpen (editor);
    }
} // namespace

TEST_F (QuorlinGUITest, WhenAFieldClosesTheEditorsKeysWorkAtOnceAndNoUnseenFocusTakesReturnOrSpace)
{
    using hvk::test::pumpMessagesUntil;
    const juce::KeyPress returnKey (juce::KeyPress::returnKey);
    const juce::KeyPress tabKey (juce::KeyPress::tabKey);
    const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);
    // Space with its text character, as a real key press carries it.
    const juce::KeyPress spaceKey (juce::KeyPress::spaceKey, {}, ' ');
    const juce::KeyPress undoKey ('z', juce::ModifierKeys::ctrlModifier, 0);
    const juce::KeyPress redoKey ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0);

    // Forced true so the value pop-ups open under the test runner; restored at the end.
    hvk::PopupValueEditor::isApplicationInForeground = [] { return true; };
    auto& e = editor();
    auto& undoManager = processor->undoManager;
    // The save sheet opens inside the editor, where this test looks for it.
    e.presetManager->setDialogOwner (&e);
    int targetsOpened = 0;
    // Counts any target a settings button would open; every check expects zero.
    e.settingsPane->openTarget = [&] (const juce::String&) { ++targetsOpened; return true; };

    hvk::test::FocusedWindow window (*wrapper);
    ASSERT_TRUE (window.isFocused());

    const auto doubleClick = [&] (juce::Component& target) {
        window.click (target);
        window.click (target);
    };
    const auto popupOpen = [&] { return findInside<hvk::BorderlessPopup> (e) != nullptr; };
    const auto labelOfBox = [] (juce::ComboBox& box) -> juce::Component& { return *findInside<juce::Label> (box); };
    const auto eqGain1k = [this] { return processor->pluginData.getChildWithName (hvk::id::eq)[QuorlinIdentifiers::gain1k]; };
    // Opens the page only when it is not already showing; the page's fields come last and it stays
    // open between them.
    const auto showSettings = [&] {
        if (! e.isShowingSettings())
            e.showGlobalSettings();
    };

    // The 1 kHz band's dot: a double-click there opens its pop-up.
    juce::Component bandDot;
    bandDot.setInterceptsMouseClicks (false, false);
    e.addAndMakeVisible (bandDot);
    const auto dot = e.frequencyView.bandPoint (6).toInt() + e.frequencyView.getPosition();
    // A 2 by 2 spot centred on the band's dot, taking no clicks itself.
    bandDot.setBounds (dot.x - 1, dot.y - 1, 2, 2);

    using Value = std::function<juce::var()>;
    // keeping: the key closes the field and what was typed stays; leaving: it closes and the value
    // stays as before; no: the key does not close it, so that pairing is skipped.
    enum class Closes
    {
        keeping,
        leaving,
        no
    };
    struct Field
    {
        const char* name;
        std::function<void()> open;
        std::function<bool()> isOpen;
        const char* typed;
        Value value;
        // The value expected after a keeping close, computed from the value before; the
        // description's "x" goes in front of the old text.
        std::function<juce::var (const juce::var& before)> kept;
        Closes onReturn, onTab, onEscape;
    };
    // Builds a kept function that ignores the old value and returns n.
    const auto number = [] (double n) { return [n] (const juce::var&) { return juce::var (n); }; };

    // The settings page's fields come last: the page, once shown, stays.
    const Field fields[] = {
        { "gain pop-up", [&] { doubleClick (e.gainKnob); }, popupOpen, "-3", [this] { return params()[hvk::id::gain]; }, number (-3.0),
          Closes::keeping, Closes::keeping, Closes::leaving },
        { "resolution pop-up", [&] { doubleClick (e.resolutionKnob); }, popupOpen, "40", [this] { return params()[QuorlinIdentifiers::resolution]; },
          number (40.0), Closes::keeping, Closes::keeping, Closes::leaving },
        { "band pop-up", [&] { doubleClick (bandDot); }, popupOpen, "7", eqGain1k, number (7.0), Closes::keeping, Closes::keeping, Closes::leaving },
        { "preset name", [&] { doubleClick (*e.presetSection.nameLabel); }, [&] { return e.presetSection.nameLabel->isBeingEdited(); },
          "renamed", [this] { return params()[hvk::id::progname]; }, [] (const juce::var&) { return juce::var ("renamed"); },
          Closes::keeping, Closes::keeping, Closes::leaving },
        // Return starts a new line here and Escape stays with the text; Tab
        // closes it, and what is typed stays.
        { "description", [&] { window.click (*e.presetSection.descriptionButton); }, [&] { return e.presetSection.getDescriptionCallout() != nullptr; },
          "x", [this] { return params()[hvk::id::presetdesc]; }, [] (const juce::var& before) { return juce::var ("x" + before.toString()); },
          Closes::no, Closes::keeping, Closes::no },
        { "save sheet", [&] { e.presetManager->saveCurrentProgramFlow (&undoManager, "proposed"); },
          [&] { return findInside<hvk::TextInputSheet> (e) != nullptr; }, "saved", [this] { return params()[hvk::id::progname]; },
          [] (const juce::var&) { return juce::var ("saved"); }, Closes::keeping, Closes::no, Closes::leaving },
        { "gui scale box", [&] { showSettings(); window.click (labelOfBox (e.settingsPane->guiScaleBox)); },
          [&] { return e.settingsPane != nullptr && dynamic_cast<juce::Label&> (labelOfBox (e.settingsPane->guiScaleBox)).isBeingEdited(); },
          "150", [this] { return globalParams()[hvk::id::guiscale]; }, number (150.0), Closes::keeping, Closes::keeping, Closes::leaving },
        { "redraw rate box", [&] { showSettings(); window.click (labelOfBox (e.settingsPane->redrawRateBox)); },
          [&] { return dynamic_cast<juce::Label&> (labelOfBox (e.settingsPane->redrawRateBox)).isBeingEdited(); },
          "45", [this] { return globalParams()[hvk::id::guirate]; }, number (45.0), Closes::keeping, Closes::keeping, Closes::leaving },
    };

    struct Key
    {
        const char* name;
        juce::KeyPress key;
        // A member pointer choosing which of the field's three outcomes applies to this key.
        Closes Field::*outcome;
    };
    const Key closingKeys[] = { { "Return", returnKey, &Field::onReturn }, { "Tab", tabKey, &Field::onTab }, { "Escape", escapeKey, &Field::onEscape } };

    for (const auto& field : fields)
    {
        for (const auto& closing : closingKeys)
        {
            const auto outcome = field.*(closing.outcome);
            if (outcome == Closes::no)
                continue;

            SCOPED_TRACE (juce::String (field.name) + ", closed with " + closing.name);

            // A step before, which Ctrl+Z takes back when the field wrote nothing.
            const bool listenBefore = params()[QuorlinIdentifiers::listenmasked];
            params().setProperty (QuorlinIdentifiers::listenmasked, ! listenBefore, &undoManager);
            undoManager.beginNewTransaction();
            // Read after the toggle, so it is the field's value just before opening.
            const auto before = field.value();

            // Clicks closer together than the double-click time would join
            // the last case's clicks on the same place.
            hvk::test::pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 50);
            field.open();
            ASSERT_TRUE (pumpMessagesUntil (field.isOpen)) << "the field did not open";
            // The keyboard must be with a text editor before typing, or the typed text would go
            // elsewhere.
            ASSERT_TRUE (pumpMessagesUntil ([] { return juce::Component::getCurrentlyFocusedComponent() != nullptr
                                                        && dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr; }))
                << "the field did not take the keyboard; it is with "
                << (juce::Component::getCurrentlyFocusedComponent() != nullptr ? typeid (*juce::Component::getCurrentlyFocusedComponent()).name() : "nothing");
            window.typeText (field.typed);
            window.pressKey (closing.key);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return ! field.isOpen() && juce::Component::getNumCurrentlyModalComponents() == 0; }))
                << "the field did not close";

            const auto kept = field.kept (before);
            // Waits for the tree to reach the kept value or, on a leaving close, to stay as
            // before.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return field.value() == (outcome == Closes::keeping ? kept : before); }))
                << "holds " << field.value().toString() << " instead of " << (outcome == Closes::keeping ? kept : before).toString();

            // Nothing unseen holds the keyboard: Return and Space change no
            // value and open nothing.
            const auto valuesAfterClosing = everyValue (params(), globalParams());
            // false means the key reached no handler that took it.
            EXPECT_FALSE (window.pressKey (returnKey));
            EXPECT_FALSE (window.pressKey (spaceKey));
            hvk::test::pumpMessages (50);
            EXPECT_EQ (everyValue (params(), globalParams()), valuesAfterClosing);
            EXPECT_FALSE (anythingOpened (e));
            EXPECT_EQ (targetsOpened, 0);

            // Undo and redo reach the editor at once, with no click in between.
            ASSERT_TRUE (window.pressKey (undoKey));
            if (outcome == Closes::keeping)
            {
                EXPECT_TRUE (pumpMessagesUntil ([&] { return field.value() == before; })) << "undo left " << field.value().toString();
                ASSERT_TRUE (window.pressKey (redoKey));
                EXPECT_TRUE (pumpMessagesUntil ([&] { return field.value() == kept; })) << "redo left " << field.value().toString();
                ASSERT_TRUE (window.pressKey (undoKey));
                EXPECT_TRUE (pumpMessagesUntil ([&] { return field.value() == before; }));
            }
            else
            {
                // The field wrote nothing, so the undo took back the listen toggle made before.
                EXPECT_EQ (static_cast<bool> (params()[QuorlinIdentifiers::listenmasked]), listenBefore);
            }
        }
    }

    // Restores the real foreground check.
    hvk::PopupValueEditor::isApplicationInForeground = [] { return juce::Process::isForegroundProcess(); };
}

TEST_F (QuorlinGUITest, NoControlThatTakesTheKeyboardUnseenTakesReturnOrSpace)
{
    auto& e = editor();
    int targetsOpened = 0;
    // Counts targets a button would open; Return or Space on a settings button must open none.
    e.settingsPane->openTarget = [&] (const juce::String&) { ++targetsOpened; return true; };
    hvk::test::FocusedWindow window (*wrapper);
    ASSERT_TRUE (window.isFocused());
    e.showGlobalSettings();
    // With steps to undo and redo, a Return or Space that clicked either button would change the
    // gain and show in the value check.
    prepareUndoAndRedo();

    // Every component a click or Tab can give the keyboard to, the settings
    // page's included; text editors show their caret and take typed keys.
    std::vector<juce::Component*> takers;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            // Only showing components that want the keyboard; text editors are left out because
            // they are meant to take typed keys.
            if (child->isShowing() && child->getWantsKeyboardFocus() && dynamic_cast<juce::TextEditor*> (child) == nullptr)
                takers.push_back (child);
            collect (*child);
        }
    };
    collect (e);
    ASSERT_FALSE (takers.empty());

    for (auto* taker : takers)
    {
        SCOPED_TRACE ((juce::String (typeid (*taker).name()) + " \"" + taker->getName() + "\"").toStdString());
        // Focus is given directly and asserted, so each component is tested with the keyboard.
        taker->grabKeyboardFocus();
        ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), taker);

        const auto valuesBefore = everyValue (params(), globalParams());
        for (const auto& key : { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ') })
            window.pressKey (key);
        hvk::test::pumpMessages (50);

        EXPECT_EQ (everyValue (params(), globalParams()), valuesBefore);
        EXPECT_FALSE (anythingOpened (e));
        EXPECT_EQ (targetsOpened, 0);
        // Return and Space must not close the settings page either.
        EXPECT_TRUE (e.isShowingSettings());

        // An alert or list opened by mistake goes, so the next case starts clean.
        for (int i = juce::Component::getNumCurrentlyModalComponents(); --i >= 0;)
            if (auto* modal = juce::Component::getCurrentlyModalComponent (i))
                modal->exitModalState (0);
        hvk::test::pumpMessagesUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; });
        // Reopens the page if a key closed it, so later components on it are still showing.
        if (! e.isShowingSettings())
            e.showGlobalSettings();
    }
}
