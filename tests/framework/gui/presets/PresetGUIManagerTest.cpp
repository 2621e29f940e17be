/*
 * Tests the preset manager's menu and its actions: listing the presets folder as a menu, loading a
 * chosen preset, saving under a typed name, importing, exporting and revealing the folder. Most
 * tests drive the fixture's manager through presetMenuAction with item ids. The fixture's scripted
 * dialogs supply typed names, confirmations and chosen files, and record the questions, failures
 * and file requests shown. Results are checked through the program name, the files on disk, the
 * undo history and the events posted to the GUI event tree. Some tests clear the scripted hooks so
 * that JUCE's own sheet, alert window and file chooser appear, and then pump the message loop
 * until they act. Helpers flatten a menu into text lines and list the files below a folder, so
 * outcomes compare as sorted string arrays.
 */
#include "framework/gui/PresetTestSupport.h"

#include "core/ParseGuard.h"
#include "core/PresetFiles.h"
#include "gui/widgets/TextInputSheet.h"
#include "support/FocusedWindow.h"
#include "support/FullDisk.h"
#include "support/SpecialFiles.h"

#include <algorithm>
#include <unistd.h>

using presettest::EventCounter;
using presettest::PresetFixture;
using hvk::PresetGUIManager;
using hvk::test::FocusedWindow;

namespace
{
    /** The menu as lines "Folder/Sub/name id [ticked]", separators as "---". */
    void describeMenu (const juce::PopupMenu& menu, const juce::String& path, juce::StringArray& lines)
    {
        // Walks the items in order and recurses into each submenu with its text and a slash added
        // to the path. Nested presets therefore read as Folder/Sub/name followed by their id.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
                lines.add (path + "---");
            else if (item.subMenu != nullptr)
                describeMenu (*item.subMenu, path + item.text + "/", lines);
            else
                lines.add (path + item.text + " " + juce::String (item.itemID) + (item.isTicked ? " ticked" : ""));
        }
    }

    juce::StringArray describeMenu (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;
        describeMenu (menu, {}, lines);
        return lines;
    }

    /** Every file below a folder, as paths relative to it. */
    juce::StringArray filesBelow (const juce::File& folder)
    {
        // Recursive walk over files only; a directory shows up only through the files inside it.
        juce::StringArray paths;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            paths.add (entry.getFile().getRelativePathFrom (folder));
        // Sorted case-sensitively, so two listings compare equal whatever order the directory
        // gave.
        paths.sort (false);
        return paths;
    }

    // Searches only the direct children of parent and returns the first of the requested type, or
    // nullptr.
    template <typename Type>
    Type* findChildOfType (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (auto* typed = dynamic_cast<Type*> (child))
                return typed;

        return nullptr;
    }

    /** The alert window on the desktop, if one is showing. */
    juce::AlertWindow* findAlertWindow()
    {
        // Looks only at top-level desktop components and passes over hidden alert windows.
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); alert != nullptr && alert->isVisible())
                return alert;

        return nullptr;
    }

    // The fixed tail of a full menu: a separator, then save, import, export and reveal with ids 1,
    // 2, 3 and 9.
    const juce::StringArray standardItems { "---", "save current preset.. 1", "import preset.. 2",
                                            "export current preset.. 3", "manage presets in file browser.. 9" };
} // namespace

class PresetMenu : public PresetFixture
{
};

// Preset items get ids from 1024 upward in menu order. Within each folder, sub-folders come before
// files, and files sort case-insensitively with numbers by value (preset 1, Preset 2, preset 10).
// Left out are the preset inside a seventh nested folder, the hidden file, the Empty folder with
// its text file, and readme.txt.
TEST_F (PresetMenu, ListsTheFolderTreeDepthFirstInPresetOrderLeavingOutWhatHoldsNoReachablePreset)
{
    for (const auto* path : { "A/B/b.qrlnpreset", "A/a.qrlnpreset", "L1/L2/L3/L4/L5/L6/six.qrlnpreset",
                              "L1/L2/L3/L4/L5/L6/L7/seven.qrlnpreset", "Vol.2/v.qrlnpreset", "Loop/l.qrlnpreset",
                              "preset 10.qrlnpreset", "Preset 2.qrlnpreset", "preset 1.qrlnpreset", "Lead v1.5.qrlnpreset",
                              ".hidden.qrlnpreset" })
        writePreset (path);

    ASSERT_TRUE (presetsFolder().getChildFile ("Empty/Deeper").createDirectory().wasOk());
    ASSERT_TRUE (presetsFolder().getChildFile ("Empty/Deeper/notes.txt").replaceWithText ("no preset"));
    ASSERT_TRUE (presetsFolder().getChildFile ("readme.txt").replaceWithText ("no preset"));

    // Links back into the tree: a loop and one to the top. Each real folder is listed once.
    ASSERT_TRUE (presetsFolder().getChildFile ("Loop").createSymbolicLink (presetsFolder().getChildFile ("Loop/again"), true));
    ASSERT_TRUE (presetsFolder().createSymbolicLink (presetsFolder().getChildFile ("Loop/up"), true));

    // Passing a preset's full path to createPresetMenu ticks that item.
    const auto ticked = presetsFolder().getChildFile ("Preset 2.qrlnpreset").getFullPathName();
    const auto menu = manager().createPresetMenu (ticked);

    juce::StringArray expected { "A/B/b 1024", "A/a 1025", "L1/L2/L3/L4/L5/L6/six 1026", "Loop/l 1027", "Vol.2/v 1028",
                                 "Init 1029", "Lead v1.5 1030", "preset 1 1031", "Preset 2 1032 ticked", "preset 10 1033" };
    expected.addArray (standardItems);
    EXPECT_EQ (describeMenu (menu), expected);

    // getMenuIds maps each preset id to its full path. It holds only the ten preset items, not the
    // standard ones.
    const auto& ids = manager().getMenuIds();
    ASSERT_EQ (ids.size(), 10u);
    EXPECT_EQ (ids.at (1032), ticked);
    EXPECT_EQ (ids.at (1024), presetsFolder().getChildFile ("A/B/b.qrlnpreset").getFullPathName());

    // Choosing a preset posts one event, which the processor removes again.
    EventCounter events (processor.guiEventsTree);
    manager().presetMenuAction (1027);
    EXPECT_EQ (events.posted, 1);
    EXPECT_EQ (processor.guiEventsTree.getNumChildren(), 0);
    EXPECT_EQ (programName(), "Loop/l");

    // An id of no listed preset, and ids of no item, do nothing.
    for (const auto id : { 0, 4, 8, 11, 1023, 1034 })
        manager().presetMenuAction (id);
    EXPECT_EQ (events.posted, 1);
    EXPECT_TRUE (dialogs.failures.empty());
}

// Mend: FIFOs, devices, sockets and links to them were listed, and loading one
// hung or filled the memory; a folder "~" walked the home folder and "~root"
// the folder of root. Only folders and regular files are listed now, and "~"
// names are plain names inside the tree (passed over at its top, where no
// preset name may start with "~").
TEST_F (PresetMenu, ListsOnlyFoldersAndRegularFilesAndNeverLeavesThePresetsFolder)
{
    using hvk::test::SpecialFile;

    // "./" keeps the test's own paths from being read as home folders.
    for (const auto* path : { "Attack/a.qrlnpreset", "Drums/~x.qrlnpreset", "Drums/~/y.qrlnpreset",
                              "./~/home.qrlnpreset", "./~root/root.qrlnpreset", "./~top.qrlnpreset" })
        writePreset (path);

    // What a walk of the home folder would find.
    ASSERT_TRUE (juce::File (std::getenv ("HOME")).getChildFile ("Home.qrlnpreset").replaceWithText (statetest::presetXml ({})));

    // Each special file is named like a preset inside Attack, and none of them may appear in the
    // menu.
    for (const auto kind : { SpecialFile::fifo, SpecialFile::linkToFifo, SpecialFile::linkToDevZero, SpecialFile::socket,
                             SpecialFile::danglingLink })
        hvk::test::makeSpecialFile (presetsFolder().getChildFile ("Attack/" + juce::String (hvk::test::describe (kind)) + ".qrlnpreset"), kind);

    // At the top level the ~ names are skipped. Below it, Drums/~ is an ordinary folder, listed
    // before the file Drums/~x because sub-folders come first.
    juce::StringArray expected { "Attack/a 1024", "Drums/~/y 1025", "Drums/~x 1026", "Init 1027" };
    expected.addArray (standardItems);
    EXPECT_EQ (describeMenu (manager().createPresetMenu ({})), expected);

    // Every listed path must lie inside the presets folder, so nothing came from the home folder
    // or root's.
    for (const auto& [id, path] : manager().getMenuIds())
        EXPECT_TRUE (juce::File (path).isAChildOf (presetsFolder())) << path;

    // A "~" name inside the tree is an ordinary preset name.
    const auto tilde = presetsFolder().getChildFile ("Drums/~x.qrlnpreset").getFullPathName();
    const auto& ids = manager().getMenuIds();
    // Finds the id of the ~x preset by its path, since ids depend on menu order.
    const auto chosen = std::find_if (ids.begin(), ids.end(), [&] (const auto& item) { return item.second == tilde; });
    ASSERT_NE (chosen, ids.end());
    manager().presetMenuAction (chosen->first);
    EXPECT_EQ (programName(), "Drums/~x");
    EXPECT_EQ (loadedDescription(), "Drums/~x.qrlnpreset");
    EXPECT_TRUE (dialogs.failures.empty());
}

// Mend: presets whose names held U+FFFE or U+FFFF, in the file's name or a
// folder's, were listed and then refused on load with the name error. The menu
// lists only names the loader takes, by the loader's own rule.
TEST_F (PresetMenu, ListsOnlyPresetsWhoseNamesLoadAndEachListedOneLoads)
{
    // Each of the two characters is placed in a file name, in a folder name, or deeper in the
    // path. The backslash name at the end of the list is left out as well.
    const auto fffe = juce::String::charToString (0xfffe);
    const auto ffff = juce::String::charToString (0xffff);

    for (const auto& name : { juce::String ("Lead"), juce::String ("Bass/Deep"), "a" + fffe, "b" + ffff, "Bass/c" + fffe,
                              "Pads" + fffe + "/inside", "Keys" + ffff + "/inside", "Keys" + ffff + "/Deeper/inside",
                              juce::String ("Bass/c\\d") })
        writePreset (name + ".qrlnpreset", "preset");

    // Only the three names without those characters are listed; Init appears like any other preset
    // in the folder.
    juce::StringArray expected { "Bass/Deep 1024", "Init 1025", "Lead 1026" };
    expected.addArray (standardItems);
    EXPECT_EQ (describeMenu (manager().createPresetMenu ({})), expected);

    const auto ids = manager().getMenuIds();
    ASSERT_EQ (ids.size(), 3u);

    // Every listed id must load without a failure and set the program to the name the loader
    // derives from its file.
    for (const auto& [id, path] : ids)
    {
        dialogs.failures.clear();
        manager().presetMenuAction (id);
        EXPECT_TRUE (dialogs.failures.empty()) << path << ": " << (dialogs.failures.empty() ? juce::String() : dialogs.failures[0].text);
        EXPECT_EQ (programName(), hvk::presetNameForFile (presetsFolder(), juce::File (path)));
    }
}

TEST_F (PresetMenu, WithoutPresetsOrWithALimitedManagerShowsOnlyTheItemsThatApply)
{
    struct Case
    {
        const char* label;
        PresetGUIManager::FeatureLevel level;
        bool removePresetsFolder;
        juce::StringArray expected;
    };

    // The separator before the items stands only below presets.
    juce::StringArray withoutPresets (standardItems);
    // Drops the leading separator: with no preset above them, the standard items start at save.
    withoutPresets.remove (0);

    // The cases run in order on one fixture: the first leaves the folder in place, the second
    // deletes it. A limited manager lists Init, save and reveal but no import or export. With the
    // folder gone, not even Init is listed.
    const Case cases[] {
        { "limited", PresetGUIManager::FeatureLevel::Limited, false, { "Init 1024", "---", "save current preset.. 1", "manage presets in file browser.. 9" } },
        { "no presets folder", PresetGUIManager::FeatureLevel::Full, true, withoutPresets },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        if (c.removePresetsFolder)
        {
            ASSERT_TRUE (presetsFolder().deleteRecursively());
        }

        // Each case builds a separate manager at its own level, so the fixture's manager is not
        // used here.
        auto other = makeManager (c.level);
        EXPECT_EQ (describeMenu (other->createPresetMenu ({})), c.expected);
    }
}

TEST_F (PresetMenu, ABrokenOrVanishedPresetIsReportedAndChangesNothing)
{
    // Broken sorts first and gets 1024, Gone gets 1025. The menu is built while Gone still exists,
    // so its id still maps to the path deleted below.
    writeBrokenPreset ("Broken.qrlnpreset");
    writePreset ("Gone.qrlnpreset");
    manager().createPresetMenu ({});
    ASSERT_TRUE (presetsFolder().getChildFile ("Gone.qrlnpreset").deleteFile());

    for (const auto id : { 1024, 1025 })
    {
        dialogs.failures.clear();
        manager().presetMenuAction (id);

        ASSERT_EQ (dialogs.failures.size(), 1u) << id;
        EXPECT_EQ (dialogs.failures[0].title, "Cannot load the preset");
        EXPECT_TRUE (dialogs.failures[0].text.isNotEmpty());
        // Neither failure changes the program, which stays Init.
        EXPECT_EQ (programName(), "Init");
    }
}

TEST_F (PresetMenu, RevealItemOpensThePresetsFolderMakingItWhenMissing)
{
    // The folder is removed first, so the reveal must create it again before handing it to the
    // opener.
    ASSERT_TRUE (presetsFolder().deleteRecursively());

    manager().presetMenuAction (hvk::PresetMenu::revealItemId);

    ASSERT_EQ (dialogs.revealedFolders.size(), 1u);
    EXPECT_EQ (dialogs.revealedFolders[0], presetsFolder());
    EXPECT_TRUE (presetsFolder().isDirectory());
}

TEST_F (PresetMenu, RevealItemWithoutTheDesktopsOpenerSaysWhichFolderItCouldNotOpen)
{
    // PATH points at an empty folder so no desktop opener can be found. The scripted reveal hook
    // is cleared so the manager takes its own route. The one failure must name the folder it could
    // not open.
    const auto emptyBin = presetsFolder().getSiblingFile ("bin");
    ASSERT_TRUE (emptyBin.createDirectory().wasOk());
    const statetest::ScopedEnvironment path ("PATH", emptyBin.getFullPathName().toStdString());
    manager().dialogs.revealFolder = nullptr;

    manager().presetMenuAction (hvk::PresetMenu::revealItemId);

    ASSERT_EQ (dialogs.failures.size(), 1u);
    EXPECT_EQ (dialogs.failures[0].title, "Cannot show the presets folder");
    EXPECT_TRUE (dialogs.failures[0].text.contains (presetsFolder().getFullPathName())) << dialogs.failures[0].text;
}

//==============================================================================
class PresetSaveFlow : public PresetFixture
{
};

// A name is refused before any write when it climbs out of the folder, is absolute, is empty or
// "~", or holds a backslash or a control character. A valid name that cannot be written fails
// under a different title: here Drums is a file, or the 300-character name is too long. In every
// failure or cancel case the program keeps "Before".
TEST_F (PresetSaveFlow, WritesTheTypedNameOnlyWhenItIsAPresetNameAndRenamesOnlyWhenTheFileIsWritten)
{
    const auto longName = juce::String::repeatedString ("x", 300);

    struct Case
    {
        const char* label;
        std::optional<juce::String> typed; ///< empty: Cancel on the sheet
        const char* existing;              ///< preset file there before, or nullptr
        bool confirm;
        const char* expectedFile;     ///< the file written, or nullptr
        juce::String expectedName;    ///< progname afterwards
        const char* expectedQuestion; ///< the confirmation's title, or nullptr
        const char* expectedFailure;  ///< the failure's title, or nullptr
        std::function<void (const juce::File& presets)> prepare;
    };

    // Makes Drums a regular file, so the sub-folder for Drums/Kick cannot be created.
    const auto folderIsAFile = [] (const juce::File& presets) { ASSERT_TRUE (presets.getChildFile ("Drums").replaceWithText ("a file")); };

    const Case cases[] {
        { "plain name", "Pad", nullptr, true, "Pad.qrlnpreset", "Pad", nullptr, nullptr, {} },
        { "into a sub-folder", "Drums/Kick", nullptr, true, "Drums/Kick.qrlnpreset", "Drums/Kick", nullptr, nullptr, {} },
        { "dot in the name", "Lead v1.5", nullptr, true, "Lead v1.5.qrlnpreset", "Lead v1.5", nullptr, nullptr, {} },
        { "parent folder", "../x", nullptr, true, nullptr, "Before", nullptr, "Invalid preset name", {} },
        { "parent inside", "Drums/../../x", nullptr, true, nullptr, "Before", nullptr, "Invalid preset name", {} },
        { "absolute path", "/etc/x", nullptr, true, nullptr, "Before", nullptr, "Invalid preset name", {} },
        { "empty", "", nullptr, true, nullptr, "Before", nullptr, "Invalid preset name", {} },
        { "home", "~", nullptr, true, nullptr, "Before", nullptr, "Invalid preset name", {} },
        { "backslash", "a\\b", nullptr, true, nullptr, "Before", nullptr, "Invalid preset name", {} },
        { "control character", "a\nb", nullptr, true, nullptr, "Before", nullptr, "Invalid preset name", {} },
        { "cancel on the sheet", std::nullopt, nullptr, true, nullptr, "Before", nullptr, nullptr, {} },
        { "overwrite, OK", "Pad", "Pad.qrlnpreset", true, "Pad.qrlnpreset", "Pad", "Replace existing preset?", nullptr, {} },
        { "overwrite, Cancel", "Pad", "Pad.qrlnpreset", false, nullptr, "Before", "Replace existing preset?", nullptr, {} },
        { "init in a sub-folder", "Bass/INIT", "Bass/INIT.qrlnpreset", true, "Bass/INIT.qrlnpreset", "Bass/INIT", "Replace Init preset?", nullptr, {} },
        { "folder cannot be made", "Drums/Kick", nullptr, true, nullptr, "Before", nullptr, "Cannot save the preset", folderIsAFile },
        { "name too long to write", longName, nullptr, true, nullptr, "Before", nullptr, "Cannot save the preset", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);

        // Each case starts from an empty presets folder. A preset said to exist beforehand is
        // written broken, so the check below can tell it was left untouched.
        ASSERT_TRUE (presetsFolder().deleteRecursively());
        ASSERT_TRUE (presetsFolder().createDirectory().wasOk());
        if (c.prepare)
            c.prepare (presetsFolder());
        if (c.existing != nullptr)
            writeBrokenPreset (c.existing);

        setProgramName ("Before");
        processor.undoManager.clearUndoHistory();
        // Resetting drops earlier questions and failures, and install hooks the fresh dialogs into
        // the manager again.
        dialogs = {};
        dialogs.install (manager());
        dialogs.typedName = c.typed;
        dialogs.confirm = c.confirm;

        // The listing before the save. A successful case must add exactly its file; every other
        // case must leave the tree as it was.
        const auto before = filesBelow (presetsFolder());
        manager().setCurrentName ("Before");
        manager().presetMenuAction (hvk::PresetMenu::saveItemId);

        // The sheet is offered the current name as its proposal.
        EXPECT_EQ (dialogs.proposedName, "Before");
        EXPECT_EQ (programName(), c.expectedName);

        auto expectedFiles = before;
        if (c.expectedFile != nullptr)
            expectedFiles.addIfNotAlreadyThere (c.expectedFile);
        expectedFiles.sort (false);
        EXPECT_EQ (filesBelow (presetsFolder()), expectedFiles);

        if (c.expectedFile != nullptr)
        {
            // A whole state that names the program after the file.
            const auto written = presetsFolder().getChildFile (c.expectedFile).loadFileAsString();
            // The written state carries the new program name, equal to the expected name, inside
            // the file.
            EXPECT_TRUE (written.contains ("progname=\"" + c.expectedName + "\"")) << written;

            // The rename is one undo step.
            EXPECT_TRUE (processor.undoManager.undo());
            EXPECT_EQ (programName(), "Before");
        }
        else
        {
            if (c.existing != nullptr)
            {
                EXPECT_EQ (presetsFolder().getChildFile (c.existing).loadFileAsString(), "not a preset");
            }

            // A refused, cancelled or failed save must not leave an undo step.
            EXPECT_FALSE (processor.undoManager.canUndo());
        }

        // At most one question, asked only where the case expects one. An existing INIT in a
        // sub-folder gets the Init-specific title.
        ASSERT_EQ (dialogs.questions.size(), c.expectedQuestion != nullptr ? 1u : 0u);
        if (c.expectedQuestion != nullptr)
        {
            EXPECT_EQ (dialogs.questions[0].title, c.expectedQuestion);
        }

        ASSERT_EQ (dialogs.failures.size(), c.expectedFailure != nullptr ? 1u : 0u);
        if (c.expectedFailure != nullptr)
        {
            EXPECT_EQ (dialogs.failures[0].title, c.expectedFailure);
            EXPECT_TRUE (dialogs.failures[0].text.isNotEmpty());
        }
    }
}

TEST_F (PresetSaveFlow, AReadOnlyPresetsFolderKeepsTheNameAndSaysWhy)
{
    // Permissions do not bind the super-user (as CI runs): there the folder
    // is one of the kernel's, in which nobody can make a file.
    const auto superUser = geteuid() == 0;
    const auto readOnly = superUser ? juce::File ("/proc/self") : presetsFolder();
    ASSERT_TRUE (readOnly.isDirectory());

    // A manager of its own rooted in the read-only folder and given the editor as dialog owner, so
    // the save runs its full flow.
    editor->presetManager = std::make_unique<PresetGUIManager> (processor.pluginData, juce::String(), hvk::presetFileExtension(),
                                                                PresetGUIManager::FeatureLevel::Full, readOnly,
                                                                hvk::id::loadprogram, hvk::id::exportprogram);
    dialogs.install (manager());
    manager().setDialogOwner (editor.get());

    if (! superUser)
    {
        ASSERT_TRUE (readOnly.setReadOnly (true));
    }

    setProgramName ("Before");
    processor.undoManager.clearUndoHistory();
    dialogs.typedName = "Pad";

    manager().presetMenuAction (hvk::PresetMenu::saveItemId);

    // Write access is given back before any ASSERT below can end the test early, so the folder can
    // still be cleaned up.
    if (! superUser)
        readOnly.setReadOnly (false);

    EXPECT_EQ (programName(), "Before");
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_FALSE (readOnly.getChildFile ("Pad.qrlnpreset").exists());
    ASSERT_EQ (dialogs.failures.size(), 1u);
    EXPECT_EQ (dialogs.failures[0].title, "Cannot save the preset");
    // The failure must name the file that could not be created.
    EXPECT_TRUE (dialogs.failures[0].text.contains ("Pad.qrlnpreset")) << dialogs.failures[0].text;
}

// Saving over a preset on a disk that fills up: the user is told why, the
// program keeps its name and the old preset keeps its bytes.
TEST_F (PresetSaveFlow, ASaveTheDiskCannotHoldShowsWhyAndKeepsTheOldPreset)
{
    // Turns false when a fault could not be set up; after both faults have run, that ends in a
    // skip.
    bool mounted = true;

    for (const auto fault : { hvk::test::DiskFault::smallFileSystem, hvk::test::DiskFault::writesStopShort })
    {
        SCOPED_TRACE (hvk::test::describe (fault));
        dialogs.failures.clear();
        dialogs.questions.clear();

        const auto result = hvk::test::runWithFullDisk (fault, presetsFolder(), [&] (const hvk::test::FillDisk& fillDisk) {
            hvk::test::Problems problems;
            // A preset is written before the disk fills, so the save must overwrite it. A
            // description of the longest allowed length makes the new state large.
            const auto kept = writePreset ("Kept.qrlnpreset");
            const auto before = kept.loadFileAsString();
            fillDisk (8000);
            const auto names = hvk::test::namesIn (presetsFolder());

            setProgramName ("Before");
            processor.paramsTree.setProperty (hvk::id::presetdesc, juce::String::repeatedString ("d", hvk::longestDescriptionLength), nullptr);
            dialogs.typedName = "Kept";
            manager().presetMenuAction (hvk::PresetMenu::saveItemId);

            // The overwrite question must be asked once, and the failed write must show one
            // failure naming the file and the out-of-space error. The old bytes and the folder's
            // names must stay the same.
            problems.expect (dialogs.questions.size() == 1, "the overwrite was not asked about");
            problems.expect (dialogs.failures.size() == 1, juce::String (dialogs.failures.size()) + " failures shown");
            if (dialogs.failures.size() == 1)
            {
                problems.expect (dialogs.failures[0].title == "Cannot save the preset", "the failure is titled " + dialogs.failures[0].title);
                problems.expect (dialogs.failures[0].text == "Cannot write \"" + kept.getFullPathName() + "\": No space left on device",
                                 "the failure says " + dialogs.failures[0].text);
            }
            problems.expect (programName() == "Before", "the program is named " + programName());
            problems.expect (kept.loadFileAsString() == before, "the old preset now has " + juce::String (kept.getSize()) + " bytes");
            problems.expect (hvk::test::namesIn (presetsFolder()) == names, "the folder holds " + hvk::test::namesIn (presetsFolder()).joinIntoString (", "));
            return problems.text();
        });

        mounted = mounted && result.ran;
        EXPECT_EQ (result.problems, juce::String());
    }

    if (! mounted)
        GTEST_SKIP() << "no file system can be mounted here: only the writes that stop short were tried";
}

TEST_F (PresetSaveFlow, ALimitedManagerWritesTheFileButKeepsTheProgramName)
{
    // A limited manager still writes the file but keeps the program name, and its import and
    // export ask for no file.
    editor->presetManager = makeManager (PresetGUIManager::FeatureLevel::Limited);
    dialogs.install (manager());
    manager().setDialogOwner (editor.get());
    dialogs.typedName = "Pad";
    setProgramName ("Before");

    manager().presetMenuAction (hvk::PresetMenu::saveItemId);

    EXPECT_TRUE (presetsFolder().getChildFile ("Pad.qrlnpreset").existsAsFile());
    EXPECT_EQ (programName(), "Before");

    // Nor does it import or export.
    manager().presetMenuAction (hvk::PresetMenu::importItemId);
    manager().presetMenuAction (hvk::PresetMenu::exportItemId);
    EXPECT_TRUE (dialogs.fileRequests.empty());
}

//==============================================================================
class PresetImportExport : public PresetFixture
{
protected:
    // A folder in the user folder where files are imported from and exported to.
    juce::File outside() const { return userFolder.getChildFile ("Outside"); }

    // Writes text to a file in that folder, creating the folder first.
    juce::File writeOutside (const juce::String& name, const juce::String& text)
    {
        const auto file = outside().getChildFile (name);
        EXPECT_TRUE (outside().createDirectory().wasOk());
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    juce::ValueTree settings() { return processor.globalParamsTree; }
};

// An import is refused and reported for a wrong extension, a missing file, an unreadable state or
// a FIFO. The extension matches in any case, and the program takes the file's stem. Choosing no
// file or two files changes nothing and reports nothing.
TEST_F (PresetImportExport, ImportLoadsOnlyOneExistingPresetFileAndReportsWhatItRefuses)
{
    const auto valid = writeOutside ("Found.qrlnpreset", statetest::presetXml ("presetdesc=\"found\""));
    const auto shouting = writeOutside ("LOUD.QRLNPRESET", statetest::presetXml ("presetdesc=\"loud\""));
    const auto text = writeOutside ("notes.txt", statetest::presetXml ("presetdesc=\"text\""));
    const auto broken = writeOutside ("Broken.qrlnpreset", "not a preset");
    const auto missing = outside().getChildFile ("Missing.qrlnpreset");
    const auto fifo = outside().getChildFile ("Fifo.qrlnpreset");
    hvk::test::makeSpecialFile (fifo, hvk::test::SpecialFile::fifo);
    // Watches the FIFO; fired() at the end tells whether anything opened it.
    const hvk::test::FifoWatchdog watchdog (juce::Array<juce::File> { fifo });

    struct Case
    {
        const char* label;
        juce::Array<juce::File> chosen;
        juce::String expectedName; ///< progname afterwards
        bool reported;
    };

    const Case cases[] {
        { "a preset from outside the presets folder", { valid }, "Found", false },
        { "extension in capitals", { shouting }, "LOUD", false },
        { "wrong extension", { text }, "Init", true },
        { "missing file", { missing }, "Init", true },
        { "file the processor refuses", { broken }, "Init", true },
        { "a FIFO, never opened", { fifo }, "Init", true },
        { "nothing chosen", {}, "Init", false },
        { "two files chosen", { valid, shouting }, "Init", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        setProgramName ("Init");
        dialogs.failures.clear();
        dialogs.fileRequests.clear();
        dialogs.chosenFiles = c.chosen;

        manager().presetMenuAction (hvk::PresetMenu::importItemId);

        // Every import asks for one file to open, filtered to the preset extension.
        ASSERT_EQ (dialogs.fileRequests.size(), 1u);
        EXPECT_FALSE (dialogs.fileRequests[0].saving);
        EXPECT_EQ (dialogs.fileRequests[0].title, "Import a preset file (*.qrlnpreset)");
        EXPECT_EQ (dialogs.fileRequests[0].filter, "*.qrlnpreset");

        EXPECT_EQ (programName(), c.expectedName);
        EXPECT_EQ (dialogs.failures.size(), c.reported ? 1u : 0u);
    }

    EXPECT_FALSE (watchdog.fired()) << "a FIFO was opened";
}

TEST_F (PresetImportExport, ExportProposesTheNameInAUsableFolderAddsTheExtensionAndRemembersOnlySuccess)
{
    ASSERT_TRUE (outside().createDirectory().wasOk());
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // The start folder when the remembered one is unusable: the documents folder, or HOME where
    // there is no documents folder.
    const auto fallback = documents.isDirectory() ? documents : juce::File (std::getenv ("HOME"));
    const auto aFile = writeOutside ("plain.txt", "x");
    const auto folderNamedLikeAPreset = outside().getChildFile ("Taken.qrlnpreset");
    ASSERT_TRUE (folderNamedLikeAPreset.createDirectory().wasOk());
    writeOutside ("Existing.qrlnpreset", "old");

    struct Case
    {
        const char* label;
        juce::String lastFolder; ///< `lastexportfolder` before
        juce::File expectedStartFolder;
        juce::String chosen; ///< file name chosen inside Outside
        bool confirm;
        const char* expectedQuestion;
        juce::String expectedWritten; ///< file name written inside Outside, or empty
        bool reported;
    };

    // lastexportfolder is used only when it is an absolute path to an existing directory;
    // relative, ~-based, missing and file paths all fall back. The extension is added when absent.
    // A file already under the resulting name asks first, and a folder under the chosen name is
    // reported.
    const Case cases[] {
        { "name without extension", outside().getFullPathName(), outside(), "Kick", true, nullptr, "Kick.qrlnpreset", false },
        { "name with extension", outside().getFullPathName(), outside(), "Snare.qrlnpreset", true, nullptr, "Snare.qrlnpreset", false },
        { "relative last folder", "Outside", fallback, "Kick", true, nullptr, "Kick.qrlnpreset", false },
        { "last folder from home", "~/Outside", fallback, "Kick", true, nullptr, "Kick.qrlnpreset", false },
        { "last folder missing", "/no/such/folder", fallback, "Kick", true, nullptr, "Kick.qrlnpreset", false },
        { "last folder is a file", aFile.getFullPathName(), fallback, "Kick", true, nullptr, "Kick.qrlnpreset", false },
        { "added extension meets a file, OK", outside().getFullPathName(), outside(), "Existing", true, "Replace existing file?", "Existing.qrlnpreset", false },
        { "added extension meets a file, Cancel", outside().getFullPathName(), outside(), "Existing", false, "Replace existing file?", {}, false },
        { "chosen name is a folder", outside().getFullPathName(), outside(), "Taken.qrlnpreset", true, nullptr, {}, true },
    };

    // Only the last part of this program name, Kick, is proposed as the file name.
    setProgramName ("Drums/Kick");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Removes what earlier cases wrote and restores Existing.qrlnpreset to "old", so each case
        // starts alike.
        for (const auto* name : { "Kick.qrlnpreset", "Snare.qrlnpreset" })
            outside().getChildFile (name).deleteFile();
        writeOutside ("Existing.qrlnpreset", "old");

        settings().setProperty (hvk::id::lastexportfolder, c.lastFolder, nullptr);
        dialogs = {};
        dialogs.install (manager());
        dialogs.confirm = c.confirm;
        dialogs.chosenFiles = { outside().getChildFile (c.chosen) };

        manager().presetMenuAction (hvk::PresetMenu::exportItemId);

        ASSERT_EQ (dialogs.fileRequests.size(), 1u);
        const auto& request = dialogs.fileRequests[0];
        EXPECT_TRUE (request.saving);
        EXPECT_EQ (request.title, "Export current preset to disk.");
        EXPECT_EQ (request.filter, "*.qrlnpreset");
        // The chooser opens at the start folder with Kick as the proposed file.
        EXPECT_EQ (request.initialFileOrFolder, c.expectedStartFolder.getChildFile ("Kick"));

        ASSERT_EQ (dialogs.questions.size(), c.expectedQuestion != nullptr ? 1u : 0u);
        if (c.expectedQuestion != nullptr)
        {
            EXPECT_EQ (dialogs.questions[0].title, c.expectedQuestion);
        }

        EXPECT_EQ (dialogs.failures.size(), c.reported ? 1u : 0u);

        // Only a written export updates lastexportfolder, to the folder it went to. A cancel or
        // failure keeps the old value and the old file.
        if (c.expectedWritten.isNotEmpty())
        {
            const auto written = outside().getChildFile (c.expectedWritten);
            EXPECT_TRUE (written.loadFileAsString().contains ("<plugindata"));
            EXPECT_EQ (settings()[hvk::id::lastexportfolder].toString(), outside().getFullPathName());
        }
        else
        {
            EXPECT_EQ (outside().getChildFile ("Existing.qrlnpreset").loadFileAsString(), "old");
            EXPECT_EQ (settings()[hvk::id::lastexportfolder].toString(), c.lastFolder);
        }

        // Nothing beside the chosen name.
        EXPECT_FALSE (outside().getChildFile ("Kick").exists());
    }
}

// Program names whose last part is empty, "..", or "~" give no file name, so the chooser opens at
// the folder alone.
TEST_F (PresetImportExport, ExportProposesNoNameForAProgramNameThatIsNone)
{
    settings().setProperty (hvk::id::lastexportfolder, userFolder.getFullPathName(), nullptr);

    for (const auto* name : { "..", "Drums/..", "Drums/", "~" })
    {
        SCOPED_TRACE (name);
        setProgramName (name);
        dialogs.fileRequests.clear();

        manager().presetMenuAction (hvk::PresetMenu::exportItemId);

        ASSERT_EQ (dialogs.fileRequests.size(), 1u);
        EXPECT_EQ (dialogs.fileRequests[0].initialFileOrFolder, userFolder);
    }
}

// Exporting without an extension writes Trip.qrlnpreset. Importing that file restores the exported
// description and names the program after the file.
TEST_F (PresetImportExport, AnExportedPresetImportsAgain)
{
    ASSERT_TRUE (outside().createDirectory().wasOk());
    processor.paramsTree.setProperty (hvk::id::presetdesc, "round trip", nullptr);
    dialogs.chosenFiles = { outside().getChildFile ("Trip") };
    manager().presetMenuAction (hvk::PresetMenu::exportItemId);

    processor.paramsTree.setProperty (hvk::id::presetdesc, "changed", nullptr);
    dialogs.chosenFiles = { outside().getChildFile ("Trip.qrlnpreset") };
    manager().presetMenuAction (hvk::PresetMenu::importItemId);

    EXPECT_TRUE (dialogs.failures.empty());
    EXPECT_EQ (loadedDescription(), "round trip");
    EXPECT_EQ (programName(), "Trip");
}

//==============================================================================
class PresetCompletions : public PresetFixture
{
};

TEST_F (PresetCompletions, AnswersThatArriveAfterTheManagerOrEditorIsGonePostNothing)
{
    struct Case
    {
        const char* label;
        std::function<void()> start; ///< leaves exactly the completion under test pending
    };

    // Each start leaves a dialog answer pending. The overwrite case writes New first and runs the
    // sheet's answer at once, so that only the confirmation is still pending.
    const Case cases[] {
        { "menu choice", [this] { manager().showPresetMenu (editor.get(), *editor, nullptr, "x", {}); } },
        { "text sheet", [this] { manager().presetMenuAction (hvk::PresetMenu::saveItemId); } },
        { "overwrite confirmation",
          [this] {
              writeBrokenPreset ("New.qrlnpreset");
              manager().presetMenuAction (hvk::PresetMenu::saveItemId);
              dialogs.runPending();
          } },
        { "import chooser", [this] { manager().presetMenuAction (hvk::PresetMenu::importItemId); } },
        { "export chooser", [this] { manager().presetMenuAction (hvk::PresetMenu::exportItemId); } },
    };

    // Every case runs twice: once losing only the manager and once the whole editor before the
    // answers arrive.
    for (const auto deleteEditor : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.label) + (deleteEditor ? ", editor deleted" : ", manager deleted"));

            // A new editor and manager each round, since the previous round may have deleted
            // either.
            editor = std::make_unique<quorlin::test::TestEditor> (processor);
            editor->presetManager = makeManager();
            manager().setDialogOwner (editor.get());

            dialogs = {};
            dialogs.install (manager());
            // Deferred dialogs keep their completions until runPending, so the owner can be
            // deleted in between.
            dialogs.deferred = true;
            dialogs.typedName = "New";
            dialogs.chosenFiles = { writePreset ("Chosen.qrlnpreset") };

            c.start();
            ASSERT_FALSE (dialogs.pending.empty());

            if (deleteEditor)
                editor.reset();
            else
                editor->presetManager.reset();

            EventCounter events (processor.guiEventsTree);
            // The second run also delivers anything the first run left pending.
            dialogs.runPending();
            dialogs.runPending();

            EXPECT_EQ (events.posted, 0);
            // No preset state may have been written to New, whether it holds the broken text or
            // does not exist.
            EXPECT_FALSE (presetsFolder().getChildFile ("New.qrlnpreset").loadFileAsString().contains ("<plugindata"));
            EXPECT_EQ (programName(), "Init");
        }
    }
}

// A manager without a dialog owner shows no sheet, so no name is proposed and nothing is saved.
TEST_F (PresetCompletions, WithoutADialogOwnerTheSaveFlowShowsNothing)
{
    auto lone = makeManager();
    dialogs.install (*lone);
    dialogs.typedName = "Pad";

    lone->presetMenuAction (hvk::PresetMenu::saveItemId);

    EXPECT_TRUE (dialogs.proposedName.isEmpty());
    EXPECT_FALSE (presetsFolder().getChildFile ("Pad.qrlnpreset").exists());
}

// The manager's current name follows progname in the processor's params tree, including changes
// made through the undo manager. A separate tree of the same type does not affect it.
TEST_F (PresetCompletions, TheEditorKeepsItsManagersCurrentNameWithTheProgramName)
{
    processor.paramsTree.setProperty (hvk::id::progname, "Drums/Kick", &processor.undoManager);
    EXPECT_EQ (manager().getCurrentName(), "Drums/Kick");

    // Another tree's progname is none of its business.
    juce::ValueTree other (hvk::id::params);
    other.setProperty (hvk::id::progname, "Elsewhere", nullptr);
    EXPECT_EQ (manager().getCurrentName(), "Drums/Kick");
}

TEST_F (PresetSaveFlow, RunsOnTheEditorsSheetAndAsksInAnAlertWindowThatOutlivesNothing)
{
    FocusedWindow window (*editor);
    ASSERT_TRUE (window.isFocused());

    // The standard sheet and confirmation, not the scripted ones.
    manager().dialogs.askForText = nullptr;
    manager().dialogs.askOkCancel = nullptr;
    const auto pad = presetsFolder().getChildFile ("Pad.qrlnpreset");

    // Opens the sheet on the editor, types the name and presses return as a user would.
    const auto typeNameOnTheSheet = [&] (const juce::String& name) {
        manager().presetMenuAction (hvk::PresetMenu::saveItemId);
        ASSERT_NE (findChildOfType<hvk::TextInputSheet> (*editor), nullptr);
        window.typeText (name);
        window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    };

    typeNameOnTheSheet ("Pad");
    // The save finishes through the message loop, so messages are pumped until the file appears.
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&] { return pad.existsAsFile(); }));
    EXPECT_EQ (programName(), "Pad");
    EXPECT_EQ (findChildOfType<hvk::TextInputSheet> (*editor), nullptr);

    // Saving over it asks first, in a window of its own.
    ASSERT_TRUE (pad.replaceWithText ("old"));
    typeNameOnTheSheet ("Pad");
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&] { return (alert = findAlertWindow()) != nullptr; }));
    EXPECT_EQ (alert->getName(), "Replace existing preset?");

    // The alert's button is found by its text, spaces included.
    alert->triggerButtonClick (" OK ");
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&] { return pad.loadFileAsString() != "old"; }));

    // An answer that comes after the manager has gone changes nothing.
    ASSERT_TRUE (pad.replaceWithText ("old"));
    typeNameOnTheSheet ("Pad");
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&] { return (alert = findAlertWindow()) != nullptr; }));

    // The manager is deleted while the alert is still open. Pressing OK afterwards must post no
    // event and leave the old bytes.
    EventCounter events (processor.guiEventsTree);
    editor->presetManager.reset();
    alert->triggerButtonClick (" OK ");
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&] { return findAlertWindow() == nullptr; }));

    EXPECT_EQ (events.posted, 0);
    EXPECT_EQ (pad.loadFileAsString(), "old");
}

TEST_F (PresetImportExport, TheChooserIsJucesOwnAndClosesWithTheManager)
{
    FocusedWindow window (*editor);
    ASSERT_TRUE (window.isFocused());
    manager().dialogs.chooseFiles = nullptr;

    // Returns the first file chooser dialog among the top-level desktop components, or nullptr.
    const auto findChooser = [] {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
                return box;

        return static_cast<juce::FileChooserDialogBox*> (nullptr);
    };

    // Both import and export must bring up a chooser on the desktop.
    for (const auto item : { hvk::PresetMenu::importItemId, hvk::PresetMenu::exportItemId })
    {
        SCOPED_TRACE (item);
        manager().presetMenuAction (item);
        ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&] { return findChooser() != nullptr; }));
    }

    // The second chooser replaced the first.
    hvk::test::pumpMessages (50);
    // Although both items opened a chooser, only one may be on the desktop afterwards.
    int choosers = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        choosers += dynamic_cast<juce::FileChooserDialogBox*> (juce::Desktop::getInstance().getComponent (i)) != nullptr ? 1 : 0;
    EXPECT_EQ (choosers, 1);

    EventCounter events (processor.guiEventsTree);
    // Deleting the manager must close its chooser, leave no modal component behind and post no
    // event.
    editor->presetManager.reset();
    ASSERT_TRUE (hvk::test::pumpMessagesUntil ([&] { return findChooser() == nullptr; }));
    hvk::test::pumpMessages (50);

    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (events.posted, 0);
}

// Import starts in lastexportfolder only when it names an existing absolute folder. No value, a
// vanished folder, a relative path or "~" all fall back to the manager's presets folder.
TEST_F (PresetImportExport, ImportStartsInTheLastExportFolderElseThePresetsFolder)
{
    ASSERT_TRUE (outside().createDirectory().wasOk());
    const auto presets = manager().getPresetsFolder();

    struct Case
    {
        const char* label;
        juce::String lastFolder;
        juce::File expectedStart;
    };
    const Case cases[] {
        { "valid last export folder", outside().getFullPathName(), outside() },
        { "none yet", {}, presets },
        { "folder gone", outside().getChildFile ("gone").getFullPathName(), presets },
        { "relative path", "relative/folder", presets },
        { "home shorthand", "~", presets },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        settings().setProperty (hvk::id::lastexportfolder, c.lastFolder, nullptr);
        dialogs = {};
        dialogs.install (manager());

        manager().presetMenuAction (hvk::PresetMenu::importItemId);

        ASSERT_EQ (dialogs.fileRequests.size(), 1u);
        EXPECT_FALSE (dialogs.fileRequests[0].saving);
        EXPECT_EQ (dialogs.fileRequests[0].initialFileOrFolder, c.expectedStart);
    }
}
