#include "framework/gui/PresetTestSupport.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/presets/PresetSection.h"
#include "support/FocusedWindow.h"
#include "support/ReferenceImages.h"
#include "support/SpecialFiles.h"

#include <memory>

using presettest::PresetFixture;
using hvk::test::FocusedWindow;

namespace
{
    class PresetBar : public PresetFixture
    {
    protected:
        PresetBar()
        {
            bar = std::make_unique<hvk::PresetSection> (*editor);
            editor->addAndMakeVisible (*bar);
            bar->setBounds (160, 5, 280, 20);
        }

        ~PresetBar() override
        {
            bar.reset();
        }

        void setCycleAll (bool on) { processor.globalParamsTree.setProperty (hvk::id::cycleallpresets, on, nullptr); }

        std::unique_ptr<hvk::PresetSection> bar;
    };

    /** Records every value a property takes. */
    struct PropertyLog : private juce::ValueTree::Listener
    {
        PropertyLog (juce::ValueTree treeToWatch, juce::Identifier propertyToLog)
            : tree (std::move (treeToWatch)), property (std::move (propertyToLog))
        {
            tree.addListener (this);
        }

        ~PropertyLog() override { tree.removeListener (this); }

        juce::StringArray values;

    private:
        juce::ValueTree tree;
        juce::Identifier property;

        void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& changedProperty) override
        {
            if (changed == tree && changedProperty == property)
                values.add (changed[property].toString());
        }
    };

    const juce::KeyPress returnKey (juce::KeyPress::returnKey);
} // namespace

TEST_F (PresetBar, ArrowsStepThroughTheFolderOrTheWholeTreeAndPassOverPresetsThatFailToLoad)
{
    struct Case
    {
        const char* label;
        juce::StringArray good;   ///< presets that load
        juce::StringArray broken; ///< presets that fail to load
        bool cycleAll;
        juce::String current;
        int direction;
        juce::String expectedName;
        bool reported;
    };

    const auto fffe = juce::String::charToString (0xfffe);
    const auto ffff = juce::String::charToString (0xffff);

    const Case cases[] {
        { "next from the last wraps", { "a", "b", "c" }, {}, false, "c", 1, "a", false },
        { "previous from the first wraps", { "a", "b", "c" }, {}, false, "a", 0, "c", false },
        { "one preset", { "a" }, {}, false, "a", 1, "a", false },
        { "own folder only", { "Bass/x", "Bass/y", "z" }, {}, false, "Bass/y", 1, "Bass/x", false },
        { "whole tree, sub-folders first", { "Bass/x", "Bass/y", "z" }, {}, true, "z", 1, "Bass/x", false },
        { "whole tree, previous", { "Bass/x", "Bass/y", "z" }, {}, true, "Bass/x", 0, "z", false },
        { "whole tree, into the next folder", { "Bass/x", "Bass/y", "z" }, {}, true, "Bass/y", 1, "z", false },
        { "seven levels down is out of reach", { "a", "L1/L2/L3/L4/L5/L6/L7/deep", "b" }, {}, true, "b", 1, "a", false },
        { "a dot in the name", { "Lead v1.5", "Lead v1.6" }, {}, false, "Lead v1.5", 1, "Lead v1.6", false },
        { "broken preset passed over", { "a", "c" }, { "b" }, false, "a", 1, "c", false },
        { "broken preset passed over backwards", { "a", "c" }, { "b" }, false, "c", 0, "a", false },
        { "nothing else loads", { "a" }, { "b", "c" }, false, "a", 1, "a", true },
        { "no preset of the current name", { "a", "b" }, {}, false, "Unsaved", 1, "Unsaved", false },
        { "current name leaves the folder", { "a", "b" }, {}, false, "../a", 1, "../a", false },
        { "current name absolute", { "a", "b" }, {}, false, "/a", 1, "/a", false },
        { "case differs from the file", { "C", "a", "b" }, {}, false, "c", 1, "a", false },
        { "exact case wins", { "C", "c", "d" }, {}, false, "c", 1, "d", false },
        // Files whose names cannot load are not offered, so nothing is tried and nothing reported.
        { "a noncharacter in a name", { "a", "b" + fffe, "c" + ffff }, {}, false, "a", 1, "a", false },
        { "a noncharacter in a folder's name", { "a", "X" + ffff + "/b", "Y" + fffe + "/c" }, {}, true, "a", 0, "a", false },
        { "a backslash in a name", { "a", "b\\c" }, {}, true, "a", 1, "a", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);

        ASSERT_TRUE (presetsFolder().deleteRecursively());
        for (const auto& name : c.good)
            writePreset (name + ".qrlnpreset");
        for (const auto& name : c.broken)
            writeBrokenPreset (name + ".qrlnpreset");

        setCycleAll (c.cycleAll);
        setProgramName (c.current);
        dialogs.failures.clear();

        bar->stepPreset (c.direction);

        EXPECT_EQ (programName(), c.expectedName);
        EXPECT_EQ (processor.guiEventsTree.getNumChildren(), 0);
        ASSERT_EQ (dialogs.failures.size(), c.reported ? 1u : 0u);

        if (c.reported)
        {
            for (const auto& name : c.broken)
                EXPECT_TRUE (dialogs.failures[0].text.contains (name + ":")) << dialogs.failures[0].text;
        }
    }
}

// Mend: the arrows try neighbouring presets until one loads, and so reached a
// FIFO by themselves and waited on it forever. A watchdog opens the FIFOs for
// writing after a few seconds, so a regression fails instead of hanging.
TEST_F (PresetBar, ArrowsPassOverFifosWithoutOpeningThem)
{
    using hvk::test::SpecialFile;

    writePreset ("Attack/a.qrlnpreset");
    const auto fifo = presetsFolder().getChildFile ("Attack/b.qrlnpreset");
    const auto linked = presetsFolder().getChildFile ("Attack/c.qrlnpreset");
    hvk::test::makeSpecialFile (fifo, SpecialFile::fifo);
    hvk::test::makeSpecialFile (linked, SpecialFile::linkToFifo);
    writePreset ("Attack/d.qrlnpreset");

    const hvk::test::FifoWatchdog watchdog (juce::Array<juce::File> { fifo, linked });

    for (const auto cycleAll : { false, true })
    {
        SCOPED_TRACE (cycleAll ? "whole tree" : "own folder");
        setCycleAll (cycleAll);
        setProgramName ("Attack/a");

        bar->stepPreset (1);
        EXPECT_EQ (programName(), "Attack/d");
        bar->stepPreset (0);
        EXPECT_EQ (programName(), "Attack/a");
    }

    EXPECT_FALSE (watchdog.fired()) << "a FIFO was opened";
    EXPECT_TRUE (dialogs.failures.empty());
}

TEST_F (PresetBar, ClickOnTheArrowsStepsAndTheSettingIsReadAsText)
{
    writePreset ("Bass/x.qrlnpreset");
    writePreset ("z.qrlnpreset");
    setProgramName ("z");

    // Settings come back from the settings file as texts.
    processor.globalParamsTree.setProperty (hvk::id::cycleallpresets, "1", nullptr);
    bar->nextButton->triggerClick();
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return programName() == "Bass/x"; }));

    bar->prevButton->triggerClick();
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return programName() == "z"; }));
}

TEST_F (PresetBar, NameAndDescriptionFollowTheTree)
{
    processor.paramsTree.setProperty (hvk::id::progname, "Drums/Kick", &processor.undoManager);
    processor.paramsTree.setProperty (hvk::id::presetdesc, "Punchy.", &processor.undoManager);

    EXPECT_EQ (bar->nameLabel->getText(), "Drums/Kick");
    EXPECT_EQ (bar->descriptionButton->getTooltip(), "Punchy.");

    // A bar without a manager opens no menu and steps without one.
    editor->presetManager.reset();
    bar->stepPreset (1);
    EXPECT_EQ (programName(), "Drums/Kick");
}

//==============================================================================
TEST_F (PresetBar, TheDescriptionEditorWritesEveryKeystrokeAndGoesWithTheBar)
{
    FocusedWindow window (*editor);
    ASSERT_TRUE (window.isFocused());

    processor.paramsTree.setProperty (hvk::id::presetdesc, {}, nullptr);
    PropertyLog log (processor.paramsTree, hvk::id::presetdesc);

    window.click (*bar->descriptionButton);
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return bar->getDescriptionCallout() != nullptr; }));

    auto* callout = bar->getDescriptionCallout();
    auto* infoEditor = dynamic_cast<hvk::PresetInfoEditor*> (callout->getChildComponent (0));
    ASSERT_NE (infoEditor, nullptr);
    EXPECT_EQ (infoEditor->getWidth(), 300);
    EXPECT_EQ (infoEditor->getHeight(), 180);
    EXPECT_TRUE (callout->isCurrentlyModal());

    // Ready for typing as it opens, with no click into it.
    EXPECT_TRUE (hvk::test::pumpMessagesUntil ([infoEditor] { return infoEditor->textEditor->hasKeyboardFocus (false); }));

    // The text editor reports each change through a posted message.
    for (const auto* key : { "H", "i" })
    {
        const auto before = log.values.size();
        window.typeText (key);
        ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&log, before] { return log.values.size() > before; })) << key;
    }

    EXPECT_EQ (log.values, juce::StringArray ({ "H", "Hi" }));
    EXPECT_EQ (bar->descriptionButton->getTooltip(), "Hi");
    EXPECT_TRUE (processor.undoManager.canUndo());

    // The last key's change is still on its way when the bar goes.
    window.typeText ("!");

    // With the bar goes the call-out, at once: nothing stays modal over the editor.
    bar.reset();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FALSE (editor->isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_EQ (processor.paramsTree[hvk::id::presetdesc].toString(), "Hi!");

    // Nothing more is written once it has gone.
    processor.paramsTree.setProperty (hvk::id::presetdesc, "Loaded", nullptr);
    hvk::test::pumpMessages (100);
    EXPECT_EQ (processor.paramsTree[hvk::id::presetdesc].toString(), "Loaded");
}

TEST_F (PresetBar, ASingleClickOnTheNameOpensTheMenuAndADoubleClickEditsTheNameAsOneUndoStep)
{
    FocusedWindow window (*editor);
    ASSERT_TRUE (window.isFocused());
    processor.undoManager.clearUndoHistory();

    window.click (*bar->nameLabel);
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return ! dialogs.menusShown.empty(); }));
    EXPECT_EQ (manager().getCurrentName(), "Init");
    EXPECT_EQ (manager().getDialogOwner(), editor.get());

    dialogs.menusShown.clear();
    window.click (*bar->nameLabel);
    window.click (*bar->nameLabel);
    ASSERT_TRUE (bar->nameLabel->isBeingEdited());

    hvk::test::pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 150);
    EXPECT_TRUE (dialogs.menusShown.empty());

    window.typeText ("Drums/Kick");
    window.pressKey (returnKey);

    // The text editor hands Return on through a posted message.
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return ! bar->nameLabel->isBeingEdited(); }));
    EXPECT_EQ (programName(), "Drums/Kick");

    EXPECT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (programName(), "Init");
    EXPECT_EQ (bar->nameLabel->getText(), "Init");
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (PresetBar, ANameThatIsNoPresetNameIsRefusedInTheLabel)
{
    FocusedWindow window (*editor);
    ASSERT_TRUE (window.isFocused());
    processor.undoManager.clearUndoHistory();

    for (const auto* typed : { "../x", "/etc/x", "~", "a//b" })
    {
        SCOPED_TRACE (typed);
        dialogs.failures.clear();

        bar->nameLabel->showEditor();
        window.typeText (typed);
        window.pressKey (returnKey);
        ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return ! bar->nameLabel->isBeingEdited(); }));

        EXPECT_EQ (programName(), "Init");
        EXPECT_EQ (bar->nameLabel->getText(), "Init");
        ASSERT_EQ (dialogs.failures.size(), 1u);
        EXPECT_EQ (dialogs.failures[0].title, "Invalid preset name");
    }

    EXPECT_FALSE (processor.undoManager.canUndo());
}

//==============================================================================
TEST_F (PresetBar, DrawsShortAndLongNamesInBothShippedSchemesAsReviewed)
{
    constexpr int scale = 3;
    constexpr int rowHeight = 26;
    const juce::StringArray schemes { "bright", "dark" };
    const juce::StringArray names { "Init", "Drums/Acoustic Kits/Brushed Snare With Very Long Room Tail v1.5" };
    const auto shippedSchemes = juce::File (QUORLIN_SOURCE_DIR).getChildFile ("resources").getChildFile ("ColorSchemes");

    juce::Image image (juce::Image::ARGB, 280 * scale, rowHeight * schemes.size() * names.size() * scale, true);
    juce::Graphics g (image);
    int row = 0;

    for (const auto& scheme : schemes)
    {
        // A scheme change rebuilds the editor: the bar takes its colours when made.
        editor->colorScheme = std::make_unique<hvk::ColorScheme> (shippedSchemes);
        ASSERT_TRUE (editor->colorScheme->loadScheme (scheme));
        bar = std::make_unique<hvk::PresetSection> (*editor);
        editor->addAndMakeVisible (*bar);
        bar->setBounds (160, 5, 280, 20);

        for (const auto& name : names)
        {
            setProgramName (name);
            const auto top = row++ * rowHeight * scale;
            g.setColour (juce::Colour (editor->getColor (hvk::colorid::backgroundtop.getText())));
            g.fillRect (0, top, image.getWidth(), rowHeight * scale);
            g.drawImageAt (bar->createComponentSnapshot (bar->getLocalBounds(), true, static_cast<float> (scale)), 0, top + 3 * scale);
        }
    }

    EXPECT_TRUE (testsupport::matchesReference (image, testsupport::referenceFolder ("framework/gui"), "preset-bar"));
}

// The description and the name took typed or pasted text of any length,
// which could push the next save past the size that a restore reads.
TEST_F (PresetBar, TheDescriptionAndTheNameTakeNoMoreThanTheirLimitsTypedOrPasted)
{
    FocusedWindow window (*editor);
    ASSERT_TRUE (window.isFocused());
    const juce::KeyPress paste ('v', juce::ModifierKeys::commandModifier, 0);
    const auto limit = hvk::longestDescriptionLength;

    processor.paramsTree.setProperty (hvk::id::presetdesc, {}, nullptr);
    window.click (*bar->descriptionButton);
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return bar->getDescriptionCallout() != nullptr; }));
    auto* infoEditor = dynamic_cast<hvk::PresetInfoEditor*> (bar->getDescriptionCallout()->getChildComponent (0));
    ASSERT_NE (infoEditor, nullptr);
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([infoEditor] { return infoEditor->textEditor->hasKeyboardFocus (false); }));

    struct Step
    {
        const char* what;
        juce::String pasted;
        juce::String typed;
        juce::String expected;
    };

    const auto as = [] (int count) { return juce::String::repeatedString ("a", count); };
    const Step steps[] = {
        { "pasted to one short of the limit", as (limit - 1), {}, as (limit - 1) },
        { "typed to the limit and past it", {}, "bc", as (limit - 1) + "b" },
        { "pasted past the limit", "def", {}, as (limit - 1) + "b" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);

        if (step.pasted.isNotEmpty())
        {
            juce::SystemClipboard::copyTextToClipboard (step.pasted);
            window.pressKey (paste);
        }

        window.typeText (step.typed);
        // The field itself holds no more, not only the tree.
        EXPECT_EQ (infoEditor->textEditor->getText(), step.expected);
        EXPECT_TRUE (hvk::test::pumpMessagesUntil ([this, &step] { return processor.paramsTree[hvk::id::presetdesc].toString() == step.expected; }))
            << processor.paramsTree[hvk::id::presetdesc].toString().length();
    }

    // All of it replaced by a paste past the limit.
    infoEditor->textEditor->selectAll();
    juce::SystemClipboard::copyTextToClipboard (juce::String::repeatedString ("x", limit + 100));
    window.pressKey (paste);
    EXPECT_EQ (infoEditor->textEditor->getText(), juce::String::repeatedString ("x", limit));
    EXPECT_TRUE (hvk::test::pumpMessagesUntil ([this, limit] { return processor.paramsTree[hvk::id::presetdesc].toString() == juce::String::repeatedString ("x", limit); }))
        << processor.paramsTree[hvk::id::presetdesc].toString().length();

    bar->closeDescriptionEditor();
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return bar->getDescriptionCallout() == nullptr; }));

    // The name, pasted past its limit while it is edited.
    window.click (*bar->nameLabel);
    window.click (*bar->nameLabel);
    ASSERT_TRUE (bar->nameLabel->isBeingEdited());
    hvk::test::pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 150);

    bar->nameLabel->getCurrentTextEditor()->selectAll();
    juce::SystemClipboard::copyTextToClipboard (juce::String::repeatedString ("n", hvk::longestPresetNameLength + 50));
    window.pressKey (paste);
    window.pressKey (returnKey);
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return ! bar->nameLabel->isBeingEdited(); }));
    EXPECT_EQ (programName(), juce::String::repeatedString ("n", hvk::longestPresetNameLength));
}
