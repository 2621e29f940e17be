/*
 * Tests the preset bar (hvk::PresetSection) on the fixture's editor and processor. The tests cover
 * stepping with the arrows through presets written into the fixture's presets folder, passing over
 * broken files and FIFOs, following the name and description held in the parameter tree, editing
 * the description in a modal call-out and the name in a label, and the length limits on both. They
 * also cover drawing against reference images and drawing characters from an installed font. Each
 * test changes tree properties or calls the bar directly, or sends clicks and keys through a
 * focused window. It then pumps the message loop until the posted effect shows. The fixture's
 * dialogs object records failure reports and menus shown, and the tests check those records.
 */
#include "framework/gui/PresetTestSupport.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/presets/PresetSection.h"
#include "support/FocusedWindow.h"
#include "support/InstalledFonts.h"
#include "support/ReferenceImages.h"
#include "support/SpecialFiles.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

using presettest::PresetFixture;
using hvk::test::FocusedWindow;

namespace
{
    // The fixture places one bar on the editor, at the same bounds the drawing test uses when it
    // rebuilds the bar.
    class PresetBar : public PresetFixture
    {
    protected:
        PresetBar()
        {
            // The bar is built on the editor it is given, so the editor must outlive it.
            bar = std::make_unique<hvk::PresetSection> (*editor);
            editor->addAndMakeVisible (*bar);
            bar->setBounds (160, 5, 280, 20);
        }

        ~PresetBar() override
        {
            // The derived destructor body runs before the base fixture's members are destroyed, so
            // the bar goes while the editor it was built on still exists.
            bar.reset();
        }

        // The setting is written without an undo manager, so changing it leaves no undo step. A
        // later test shows the text "1" is read as on too.
        void setCycleAll (bool on) { processor.globalParamsTree.setProperty (hvk::id::cycleallpresets, on, nullptr); }

        std::unique_ptr<hvk::PresetSection> bar;
    };

    /** Records every value a property takes. */
    struct PropertyLog : private juce::ValueTree::Listener
    {
        // The ValueTree copy is a handle to the same shared data as the watched tree, so the
        // listener hears changes made through the processor's tree.
        PropertyLog (juce::ValueTree treeToWatch, juce::Identifier propertyToLog)
            : tree (std::move (treeToWatch)), property (std::move (propertyToLog))
        {
            tree.addListener (this);
        }

        // Unregisters in the destructor so the tree never calls back into a destroyed log.
        ~PropertyLog() override { tree.removeListener (this); }

        juce::StringArray values;

    private:
        juce::ValueTree tree;
        juce::Identifier property;

        // Listeners also hear property changes in child trees, so the callback filters on both the
        // tree and the property. Each accepted change is appended as text, in the order it
        // arrived.
        void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& changedProperty) override
        {
            if (changed == tree && changedProperty == property)
                values.add (changed[property].toString());
        }
    };

    // One Return key press shared by the tests that confirm a label edit.
    const juce::KeyPress returnKey (juce::KeyPress::returnKey);
} // namespace

TEST_F (PresetBar, ArrowsStepThroughTheFolderOrTheWholeTreeAndPassOverPresetsThatFailToLoad)
{
    // One row of the stepping table. A direction of 1 steps to the next preset and 0 to the
    // previous one. reported says whether exactly one failure report is expected.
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

    // Single-character strings of the noncharacters U+FFFE and U+FFFF. They are appended to file
    // and folder names that must not load as presets.
    const auto fffe = juce::String::charToString (0xfffe);
    const auto ffff = juce::String::charToString (0xffff);

    // Worked rows: with cycle-all on, the order is Bass/x, Bass/y, z, so next from z wraps to
    // Bass/x. "seven levels down" expects next from b to wrap to a, so the deep preset is never
    // reached. With files C, a and b, the current name "c" is matched to C, and next gives a. With
    // C, c and d, the exact match c is used, and next gives d.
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

    // Every case rebuilds the folder from nothing, so no files from the previous case remain.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);

        // Asserted so that a leftover file cannot silently change the order in a later case.
        ASSERT_TRUE (presetsFolder().deleteRecursively());
        for (const auto& name : c.good)
            writePreset (name + ".qrlnpreset");
        for (const auto& name : c.broken)
            writeBrokenPreset (name + ".qrlnpreset");

        setCycleAll (c.cycleAll);
        setProgramName (c.current);
        // Cleared so that only this case's failure report is counted below.
        dialogs.failures.clear();

        // The step is called directly and acts at once, with no message pumping.
        bar->stepPreset (c.direction);

        EXPECT_EQ (programName(), c.expectedName);
        // Stepping posts nothing to the processor's GUI event tree.
        EXPECT_EQ (processor.guiEventsTree.getNumChildren(), 0);
        // Asserted rather than expected, so failures[0] below is only read when it exists.
        ASSERT_EQ (dialogs.failures.size(), c.reported ? 1u : 0u);

        if (c.reported)
        {
            // The single report names every broken preset followed by a colon. In "nothing else
            // loads" that means both "b:" and "c:".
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
    // b is a FIFO, and c is a link to a FIFO. Both sit between the two loadable presets, so each
    // step has to pass over them.
    hvk::test::makeSpecialFile (fifo, SpecialFile::fifo);
    hvk::test::makeSpecialFile (linked, SpecialFile::linkToFifo);
    writePreset ("Attack/d.qrlnpreset");

    // Made after the special files exist, so it watches both paths for the whole test.
    const hvk::test::FifoWatchdog watchdog (juce::Array<juce::File> { fifo, linked });

    // Both stepping modes must pass over the same two files.
    for (const auto cycleAll : { false, true })
    {
        SCOPED_TRACE (cycleAll ? "whole tree" : "own folder");
        setCycleAll (cycleAll);
        setProgramName ("Attack/a");

        // Next from a skips b and c and lands on d. Previous from d then skips them again and
        // comes back to a.
        bar->stepPreset (1);
        EXPECT_EQ (programName(), "Attack/d");
        bar->stepPreset (0);
        EXPECT_EQ (programName(), "Attack/a");
    }

    EXPECT_FALSE (watchdog.fired()) << "a FIFO was opened";
    // Passing over a FIFO is not reported as a failed load.
    EXPECT_TRUE (dialogs.failures.empty());
}

TEST_F (PresetBar, ClickOnTheArrowsStepsAndTheSettingIsReadAsText)
{
    writePreset ("Bass/x.qrlnpreset");
    writePreset ("z.qrlnpreset");
    setProgramName ("z");

    // Settings come back from the settings file as texts.
    processor.globalParamsTree.setProperty (hvk::id::cycleallpresets, "1", nullptr);
    // A click acts through the message loop, hence the pumping. With only z in its own folder,
    // own-folder stepping would stay on z. Reaching Bass/x therefore shows that the text "1" was
    // read as cycle-all on.
    bar->nextButton->triggerClick();
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return programName() == "Bass/x"; }));

    // Previous from Bass/x wraps to z, the last preset in whole-tree order.
    bar->prevButton->triggerClick();
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return programName() == "z"; }));
}

TEST_F (PresetBar, NameAndDescriptionFollowTheTree)
{
    // Both properties are set through the undo manager, as a user edit would be. The label and the
    // tooltip must follow without any call to the bar.
    processor.paramsTree.setProperty (hvk::id::progname, "Drums/Kick", &processor.undoManager);
    processor.paramsTree.setProperty (hvk::id::presetdesc, "Punchy.", &processor.undoManager);

    EXPECT_EQ (bar->nameLabel->getText(), "Drums/Kick");
    EXPECT_EQ (bar->descriptionButton->getTooltip(), "Punchy.");

    // A bar without a manager opens no menu and steps without one.
    editor->presetManager.reset();
    // With no manager, stepping changes nothing and does not crash, so the name stays Drums/Kick.
    bar->stepPreset (1);
    EXPECT_EQ (programName(), "Drums/Kick");
}

//==============================================================================
TEST_F (PresetBar, TheDescriptionEditorWritesEveryKeystrokeAndGoesWithTheBar)
{
    // A real focused window, so that clicks and typed keys reach the components as user input
    // would.
    FocusedWindow window (*editor);
    ASSERT_TRUE (window.isFocused());

    // Emptied first, so the first value logged is the first keystroke.
    processor.paramsTree.setProperty (hvk::id::presetdesc, {}, nullptr);
    PropertyLog log (processor.paramsTree, hvk::id::presetdesc);

    window.click (*bar->descriptionButton);
    // The call-out opens through the message loop, not within the click.
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return bar->getDescriptionCallout() != nullptr; }));

    auto* callout = bar->getDescriptionCallout();
    // The info editor is expected as the call-out's first child. Asserted before any of its
    // members are used.
    auto* infoEditor = dynamic_cast<hvk::PresetInfoEditor*> (callout->getChildComponent (0));
    ASSERT_NE (infoEditor, nullptr);
    // The info editor is 300 by 180, and the call-out is modal over the editor.
    EXPECT_EQ (infoEditor->getWidth(), 300);
    EXPECT_EQ (infoEditor->getHeight(), 180);
    EXPECT_TRUE (callout->isCurrentlyModal());

    // Ready for typing as it opens, with no click into it.
    EXPECT_TRUE (hvk::test::pumpMessagesUntil ([infoEditor] { return infoEditor->textEditor->hasKeyboardFocus (false); }));

    // The text editor reports each change through a posted message.
    for (const auto* key : { "H", "i" })
    {
        // Waits after each key for one more logged value, because each change arrives through a
        // posted message.
        const auto before = log.values.size();
        window.typeText (key);
        ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&log, before] { return log.values.size() > before; })) << key;
    }

    // Exactly one write per keystroke, each holding the whole text so far.
    EXPECT_EQ (log.values, juce::StringArray ({ "H", "Hi" }));
    EXPECT_EQ (bar->descriptionButton->getTooltip(), "Hi");
    // The writes go through the processor's undo manager.
    EXPECT_TRUE (processor.undoManager.canUndo());

    // The last key's change is still on its way when the bar goes.
    window.typeText ("!");

    // With the bar goes the call-out, at once: nothing stays modal over the editor.
    bar.reset();
    // No modal components remain after the reset, so the editor takes input again.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FALSE (editor->isCurrentlyBlockedByAnotherModalComponent());
    // The "!" typed just before the reset is already in the tree when reset() returns.
    EXPECT_EQ (processor.paramsTree[hvk::id::presetdesc].toString(), "Hi!");

    // Nothing more is written once it has gone.
    processor.paramsTree.setProperty (hvk::id::presetdesc, "Loaded", nullptr);
    // Pumps long enough for any stray posted change to arrive. None must overwrite the value set
    // after the bar went.
    hvk::test::pumpMessages (100);
    EXPECT_EQ (processor.paramsTree[hvk::id::presetdesc].toString(), "Loaded");
}

TEST_F (PresetBar, ASingleClickOnTheNameOpensTheMenuAndADoubleClickEditsTheNameAsOneUndoStep)
{
    FocusedWindow window (*editor);
    ASSERT_TRUE (window.isFocused());
    // Cleared so that canUndo at the end can only reflect the name edit.
    processor.undoManager.clearUndoHistory();

    window.click (*bar->nameLabel);
    // The single click opens the menu through the message loop. The manager is given the current
    // name and the editor as the owner of its dialogs.
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return ! dialogs.menusShown.empty(); }));
    EXPECT_EQ (manager().getCurrentName(), "Init");
    EXPECT_EQ (manager().getDialogOwner(), editor.get());

    dialogs.menusShown.clear();
    // Two quick clicks form a double-click, which opens the label's editor at once.
    window.click (*bar->nameLabel);
    window.click (*bar->nameLabel);
    ASSERT_TRUE (bar->nameLabel->isBeingEdited());

    // Waits past the double-click timeout with a margin. A single-click menu still pending would
    // have shown by then, so an empty record proves the double-click cancelled it.
    hvk::test::pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 150);
    EXPECT_TRUE (dialogs.menusShown.empty());

    window.typeText ("Drums/Kick");
    window.pressKey (returnKey);

    // The text editor hands Return on through a posted message.
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return ! bar->nameLabel->isBeingEdited(); }));
    EXPECT_EQ (programName(), "Drums/Kick");

    // One undo brings back Init in both the tree and the label. canUndo then being false proves
    // the edit was a single step.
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

    // A parent reference, an absolute path, a lone tilde and an empty path segment. Each must be
    // refused.
    for (const auto* typed : { "../x", "/etc/x", "~", "a//b" })
    {
        SCOPED_TRACE (typed);
        // Cleared per name so that each rejection shows exactly one report.
        dialogs.failures.clear();

        // Opens the editor directly, with none of the click timing of the double-click test.
        bar->nameLabel->showEditor();
        window.typeText (typed);
        window.pressKey (returnKey);
        ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return ! bar->nameLabel->isBeingEdited(); }));

        // After a refusal both the tree and the label keep Init, and one report titled "Invalid
        // preset name" is shown.
        EXPECT_EQ (programName(), "Init");
        EXPECT_EQ (bar->nameLabel->getText(), "Init");
        ASSERT_EQ (dialogs.failures.size(), 1u);
        EXPECT_EQ (dialogs.failures[0].title, "Invalid preset name");
    }

    // None of the refused names left an undo step.
    EXPECT_FALSE (processor.undoManager.canUndo());
}

//==============================================================================
TEST_F (PresetBar, DrawsShortAndLongNamesInBothShippedSchemesAsReviewed)
{
    // Each snapshot is drawn at three times its size.
    constexpr int scale = 3;
    // Each row is 26 units high and the bar is 20, leaving 3 above and 3 below.
    constexpr int rowHeight = 26;
    const juce::StringArray schemes { "bright", "dark" };
    const juce::StringArray names { "Init", "Drums/Acoustic Kits/Brushed Snare With Very Long Room Tail v1.5" };
    const auto shippedSchemes = juce::File (QUORLIN_SOURCE_DIR).getChildFile ("resources").getChildFile ("ColorSchemes");

    // 280 times 3 gives a width of 840. 26 units times 2 schemes times 2 names times 3 gives a
    // height of 312, holding four rows.
    juce::Image image (juce::Image::ARGB, 280 * scale, rowHeight * schemes.size() * names.size() * scale, true);
    juce::Graphics g (image);
    int row = 0;

    for (const auto& scheme : schemes)
    {
        // A scheme change rebuilds the editor: the bar takes its colours when made.
        editor->colorScheme = std::make_unique<hvk::ColorScheme> (shippedSchemes);
        ASSERT_TRUE (editor->colorScheme->loadScheme (scheme));
        // Rebuilt after the scheme loads, because the bar takes its colours when it is made.
        // Assigning the pointer destroys the previous bar.
        bar = std::make_unique<hvk::PresetSection> (*editor);
        editor->addAndMakeVisible (*bar);
        bar->setBounds (160, 5, 280, 20);

        for (const auto& name : names)
        {
            setProgramName (name);
            // Row tops fall at 0, 78, 156 and 234 pixels.
            const auto top = row++ * rowHeight * scale;
            // Each row is filled with the scheme's background first, so the bar's transparent
            // parts match what the editor shows behind it.
            g.setColour (juce::Colour (editor->getColor (hvk::colorid::backgroundtop.getText())));
            g.fillRect (0, top, image.getWidth(), rowHeight * scale);
            // Drawn 9 pixels down (3 units times the scale), which centres the 60-pixel bar in its
            // 78-pixel row.
            g.drawImageAt (bar->createComponentSnapshot (bar->getLocalBounds(), true, static_cast<float> (scale)), 0, top + 3 * scale);
        }
    }

    // The image must match the stored reference named "preset-bar".
    EXPECT_TRUE (testsupport::matchesReference (image, testsupport::referenceFolder ("framework/gui"), "preset-bar"));
}

namespace
{
    /** How a drawing covers an area of an opaque image: each pixel counts
        its largest channel difference from the background (0..1); the
        columns where a pixel differs by a quarter or more bound the ink. */
    struct Ink
    {
        // The sum over every pixel in the area of its difference. Faint anti-aliased pixels count
        // here even when they do not widen the bounds.
        float amount = 0.0f;
        int left = -1;
        int right = -1; ///< one past the last inked column

        // An area with no inked pixel gives -1 minus -1, which is 0.
        int width() const { return right - left; }
    };

    // The scan runs column by column, so left is set by the first column holding a strong pixel,
    // and right follows the last one. A pixel whose largest channel differs by 64 out of 255
    // (about 0.251) counts toward the bounds. A difference of 63 (about 0.247) does not. Alpha is
    // ignored, so the image must be opaque.
    Ink inkOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
    {
        Ink ink;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            for (int y = area.getY(); y < area.getBottom(); ++y)
            {
                const auto c = pixels.getPixelColour (x, y);
                // The largest of the three channel differences, scaled to 0..1.
                const auto difference = (float) std::max ({ std::abs ((int) c.getRed() - (int) background.getRed()),
                                                            std::abs ((int) c.getGreen() - (int) background.getGreen()),
                                                            std::abs ((int) c.getBlue() - (int) background.getBlue()) })
                                        / 255.0f;
                ink.amount += difference;

                if (difference >= 0.25f)
                {
                    if (ink.left < 0)
                        ink.left = x;
                    ink.right = x + 1;
                }
            }
        }

        return ink;
    }

    /** A drawing of one text where the editor shows it, at twice the size. */
    struct DrawnText
    {
        juce::Image image;
        juce::Rectangle<int> area; ///< where the text may be drawn
        juce::Colour background;
        float layoutLeft = -1.0f; ///< where the widget's layout starts the text, when it tells
        float layoutWidth = 0.0f; ///< how wide the widget's layout takes the text to be
        float fontHeight = 0.0f;
    };

    // Each text is drawn at twice its size, so sizes in units are doubled in pixels.
    constexpr int drawScale = 2;

    /** `image` laid on an opaque `background`. */
    juce::Image onBackground (const juce::Image& image, juce::Colour background)
    {
        // Starts transparent, then is filled with the background before the image is drawn. Partly
        // transparent pixels therefore blend into an opaque colour that inkOf can compare.
        juce::Image canvas (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        juce::Graphics g (canvas);
        g.fillAll (background);
        g.drawImageAt (image, 0, 0);
        return canvas;
    }
} // namespace

// Typed text was drawn without the characters the embedded faces lack (a
// CJK name showed as its Latin part alone, its layout still counting the
// missing glyph's empty advance): they come from an installed font, in the
// name, the preset menu and the description alike, and every layout's width
// is that of what it draws.
TEST_F (PresetBar, CharactersTheEmbeddedFacesLackAreDrawnFromAnInstalledFontInTheNameTheMenuAndTheDescription)
{
    // The code point the test needs an installed font to cover.
    const juce::juce_wchar ideograph = 0x4E2D;
    // Skipped rather than failed when no installed font covers the character.
    if (testsupport::installedFontFileFor (ideograph).isEmpty())
        GTEST_SKIP() << testsupport::noInstalledFontMessage (ideograph);

    const auto whole = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xc3\xbc \xc3\x9f \xe4\xb8\xad")); // Café ü ß 中
    // Drops the final space and the ideograph, leaving the Latin part as the baseline.
    const auto latinPart = whole.dropLastCharacters (2);
    auto& lookAndFeel = editor->getLookAndFeel();
    // The drawing scale as a float, for snapshots and transforms.
    constexpr auto scale = (float) drawScale;

    // Sets the program name and snapshots the label at twice its size. The area is reduced by 2
    // pixels on each side to keep the label's edges out of the ink count. The layout width is the
    // label font's string width, doubled.
    const auto drawName = [&] (const juce::String& text) {
        setProgramName (text);
        auto& label = *bar->nameLabel;
        DrawnText drawn;
        // Made opaque, because onBackground and inkOf need an opaque background.
        drawn.background = juce::Colour (editor->getColor (hvk::colorid::presetbackground.getText())).withAlpha (1.0f);
        drawn.image = onBackground (label.createComponentSnapshot (label.getLocalBounds(), true, scale), drawn.background);
        drawn.area = drawn.image.getBounds().reduced (drawScale);
        const auto font = lookAndFeel.getLabelFont (label);
        drawn.layoutWidth = font.getStringWidthFloat (text) * scale;
        drawn.fontHeight = font.getHeight() * scale;
        return drawn;
    };

    // Draws one item directly through the look-and-feel into a 480 by 48 image under a doubling
    // transform. The flags give an item that is not a separator, is active, and is not
    // highlighted, ticked or a sub-menu.
    const auto drawMenuItem = [&] (const juce::String& text) {
        const juce::Rectangle<int> item (0, 0, 240, 24);
        DrawnText drawn;
        drawn.background = lookAndFeel.findColour (juce::PopupMenu::backgroundColourId).withAlpha (1.0f);
        drawn.image = juce::Image (juce::Image::ARGB, item.getWidth() * drawScale, item.getHeight() * drawScale, true);
        juce::Graphics g (drawn.image);
        g.fillAll (drawn.background);
        g.addTransform (juce::AffineTransform::scale (scale));
        lookAndFeel.drawPopupMenuItem (g, item, false, true, false, false, false, text, {}, nullptr, nullptr);
        // The whole item may hold ink.
        drawn.area = drawn.image.getBounds();
        const auto font = lookAndFeel.getPopupMenuFont();
        drawn.layoutWidth = font.getStringWidthFloat (text) * scale;
        drawn.fontHeight = font.getHeight() * scale;
        return drawn;
    };

    const auto drawDescription = [&] (const juce::String& text) {
        // The info editor reads its text from this property when it is made.
        processor.paramsTree.setProperty (hvk::id::presetdesc, text, nullptr);
        hvk::PresetInfoEditor info (processor.paramsTree, nullptr);
        // Added to the editor to get the scheme's colours, and removed again before the local
        // editor is destroyed at the end of the lambda.
        editor->addAndMakeVisible (info); // for the scheme's colours
        auto& field = *info.textEditor;

        // The caret rectangles at the start and end of the text give where the field's own layout
        // starts the text and how wide it takes the text to be.
        field.setCaretPosition (0);
        const auto start = field.getCaretRectangle();
        field.setCaretPosition (text.length());
        const auto end = field.getCaretRectangle();

        const auto snapshot = info.createComponentSnapshot (info.getLocalBounds(), true, scale);
        DrawnText drawn;
        // The background is sampled at the middle column, 20 pixels above the bottom of the
        // snapshot.
        drawn.background = snapshot.getPixelAt (snapshot.getWidth() / 2, snapshot.getHeight() - 10 * drawScale).withAlpha (1.0f);
        drawn.image = onBackground (snapshot, drawn.background);
        // The first line, clear of the field's outline.
        drawn.area = juce::Rectangle<int> (3, 3, info.getWidth() - 6, end.getBottom() + 2) * drawScale;
        drawn.layoutLeft = (float) start.getX() * scale;
        drawn.layoutWidth = (float) (end.getX() - start.getX()) * scale;
        drawn.fontHeight = field.getFont().getHeight() * scale;
        editor->removeChildComponent (&info);
        return drawn;
    };

    const struct
    {
        const char* place;
        std::function<DrawnText (const juce::String&)> draw;
    } places[] = {
        { "preset name", drawName },
        { "menu item", drawMenuItem },
        { "description", drawDescription },
    };

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.place);
        // Each place is drawn with and without the ideograph. The difference in ink belongs to the
        // ideograph alone.
        const auto withIdeograph = place.draw (whole);
        const auto withoutIt = place.draw (latinPart);
        const auto ink = inkOf (withIdeograph.image, withIdeograph.area, withIdeograph.background);
        const auto latinInk = inkOf (withoutIt.image, withoutIt.area, withoutIt.background);
        // A Latin part with no ink would make the difference below meaningless.
        ASSERT_GT (latinInk.amount, 0.0f);

        // An ideograph of this size covers more than a square of the font's
        // height one pixel wide with ink; a blank gap covers nothing.
        const auto ideographInk = ink.amount - latinInk.amount;
        // For example, with a font 14 high the doubled height is 28, so the ideograph must add
        // more than 28 units of ink.
        const auto drawnWhole = ideographInk > withIdeograph.fontHeight;
        EXPECT_TRUE (drawnWhole) << "ink of the ideograph " << ideographInk << ", font height " << withIdeograph.fontHeight;

        // The ink spans the width the layout gave the text (less the side
        // bearings of its first and last glyphs), no empty advance beside it.
        const auto widthAgrees = (float) ink.width() <= withIdeograph.layoutWidth + scale
                                 && (float) ink.width() >= withIdeograph.layoutWidth - 3.0f * scale;
        EXPECT_TRUE (widthAgrees) << "ink " << ink.left << ".." << ink.right << " (" << ink.width() << " wide), layout "
                                  << withIdeograph.layoutWidth << " wide";

        // Only the description reports where its layout starts. There the ink must end within 4
        // pixels of the caret after the text.
        if (withIdeograph.layoutLeft >= 0.0f)
        {
            EXPECT_NEAR ((float) ink.right, withIdeograph.layoutLeft + withIdeograph.layoutWidth, 2.0f * scale) << "the caret after the text";
        }

        // On a failure the drawing is written as a PNG for inspection.
        if (! drawnWhole || ! widthAgrees)
        {
            const auto folder = juce::File ("/tmp/quorlin-rendered");
            folder.createDirectory();
            const auto file = folder.getChildFile ("fallback-" + juce::String (place.place).replaceCharacter (' ', '-') + ".png");
            // Deleted first because a FileOutputStream appends to an existing file, which would
            // leave an unreadable PNG.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (withIdeograph.image, out);
        }
    }
}

// The description and the name took typed or pasted text of any length,
// which could push the next save past the size that a restore reads.
TEST_F (PresetBar, TheDescriptionAndTheNameTakeNoMoreThanTheirLimitsTypedOrPasted)
{
    FocusedWindow window (*editor);
    ASSERT_TRUE (window.isFocused());
    // The command modifier, which JUCE maps to Ctrl on platforms without a Command key.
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

    // as(n) is a string of n letters a.
    const auto as = [] (int count) { return juce::String::repeatedString ("a", count); };
    // The steps build on one another, because the field is never cleared. The paste leaves one
    // place free. Typing "bc" adds b and drops c. Pasting "def" at the limit adds nothing.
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

    // Closed and waited for, so the call-out no longer holds focus when the name is edited.
    bar->closeDescriptionEditor();
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return bar->getDescriptionCallout() == nullptr; }));

    // The name, pasted past its limit while it is edited.
    window.click (*bar->nameLabel);
    window.click (*bar->nameLabel);
    ASSERT_TRUE (bar->nameLabel->isBeingEdited());
    // Waits past the double-click timeout so that no single-click menu arrives during the edit.
    hvk::test::pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 150);

    // Selecting all makes the paste replace the current name rather than add to it.
    bar->nameLabel->getCurrentTextEditor()->selectAll();
    juce::SystemClipboard::copyTextToClipboard (juce::String::repeatedString ("n", hvk::longestPresetNameLength + 50));
    window.pressKey (paste);
    window.pressKey (returnKey);
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([this] { return ! bar->nameLabel->isBeingEdited(); }));
    // The confirmed name is cut to exactly longestPresetNameLength characters.
    EXPECT_EQ (programName(), juce::String::repeatedString ("n", hvk::longestPresetNameLength));
}
