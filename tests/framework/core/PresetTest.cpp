/*
 * Tests preset handling in the plugin processor: the Init preset at first start, loading preset
 * files and naming the program after their place under the Presets folder, refusing bad files and
 * names, exports that are atomic and bounded in size and disk use, and finding the data folder
 * from XDG_CONFIG_HOME and HOME. Every test runs in the Presets fixture on a statetest::FreshUser,
 * whose userFolder, presetsFolder(), initFile() and dataFolder() it reads. Editor actions reach
 * the processor as nodes appended to guiEventsTree by post; a failure shows as an error property
 * on that node, and the tests expect no node left in the tree afterwards. Results are read from
 * paramsTree, globalParamsTree and pluginData.
 */
#include "core/ParseGuard.h"
#include "framework/core/StateTestSupport.h"
#include "support/FullDisk.h"
#include "support/SpecialFiles.h"

using statetest::presetXml;
using statetest::StateTestProcessor;

namespace
{
    class Presets : public statetest::FreshUser
    {
    protected:
        // Creates the parent folders and replaces the whole file, then returns the same file so
        // that calls can stand inside array initialisers; a failed step is a nonfatal EXPECT, so
        // the test runs on.
        juce::File writePreset (const juce::File& file, const juce::String& text) const
        {
            EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            EXPECT_TRUE (file.replaceWithText (text));
            return file;
        }

        /** Posts an editor action the way editors do and returns the event node. */
        static juce::ValueTree post (hvk::PluginProcessor& processor, const juce::Identifier& type, const juce::String& path)
        {
            juce::ValueTree event (type);
            event.setProperty (hvk::id::filepath, path, nullptr);
            // The append is what sets the processor to work, with no undo manager. Callers read
            // the error property from the returned node right after post returns, so the action
            // has already been handled by then.
            processor.guiEventsTree.appendChild (event, nullptr);
            return event;
        }
    };
} // namespace

// Three processors share one fresh user folder. The first writes Init and sets initpresetcreated.
// The second starts from the edited Init. After the file is deleted, the third must leave it
// deleted and start at the default gain of -6 under the name Init.
TEST_F (Presets, TheInitPresetIsWrittenOnceLoadedByNewInstancesAndNotRewrittenAfterDeletion)
{
    {
        StateTestProcessor first;
        ASSERT_TRUE (initFile().existsAsFile());
        EXPECT_EQ (first.paramsTree[hvk::id::progname].toString(), "Init");
        EXPECT_FALSE (first.undoManager.canUndo());
        EXPECT_TRUE (static_cast<bool> (first.globalParamsTree[hvk::id::initpresetcreated]));
        EXPECT_TRUE (first.referenceState.isValid());

        // The user edits the Init preset: save the current state over it.
        first.paramsTree.setProperty (hvk::id::gain, 4.5, nullptr);
        // Saving over Init goes through the same export event as any other target; no error
        // property means the file was written.
        const auto event = post (first, hvk::id::exportprogram, initFile().getFullPathName());
        EXPECT_FALSE (event.hasProperty (hvk::id::error));
    }

    {
        StateTestProcessor second;
        // The gain of 4.5 can only come from the edited file, and an empty undo history with
        // presetundotimestamp 0 shows the startup load is not an undoable action.
        EXPECT_DOUBLE_EQ (static_cast<double> (second.paramsTree[hvk::id::gain]), 4.5);
        EXPECT_FALSE (second.undoManager.canUndo());
        EXPECT_EQ (static_cast<juce::int64> (second.paramsTree[hvk::id::presetundotimestamp]), 0);
    }

    ASSERT_TRUE (initFile().deleteFile());

    StateTestProcessor third;
    EXPECT_FALSE (initFile().exists());
    EXPECT_DOUBLE_EQ (static_cast<double> (third.paramsTree[hvk::id::gain]), -6.0);
    EXPECT_EQ (third.paramsTree[hvk::id::progname].toString(), "Init");
}

TEST_F (Presets, LoadingAPresetNamesTheProgramAfterItsPlaceAndCanBeUndone)
{
    StateTestProcessor processor;
    // The progname attribute inside the file ("Whatever") loses to the path below Presets; a file
    // outside Presets is named by its file name alone, as "Loose" below shows.
    const auto tight = writePreset (presetsFolder().getChildFile ("Drums/Tight.qrlnpreset"), presetXml ("gain=\"2\" progname=\"Whatever\""));
    const auto outside = writePreset (userFolder.getChildFile ("Loose.qrlnpreset"), presetXml ("gain=\"3\""));

    // Each load gets its own transaction, so the single undo at the end reverts only the second
    // load.
    processor.undoManager.beginNewTransaction();
    EXPECT_TRUE (processor.loadPresetFile (tight).wasOk());
    EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), "Drums/Tight");
    // The host sees "|" where the stored name has "/".
    EXPECT_EQ (processor.getProgramName (0), "Drums|Tight");
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::gain]), 2.0);
    // A positive timestamp marks this load as an undoable preset change, unlike the startup load
    // checked in the Init test.
    EXPECT_GT (static_cast<juce::int64> (processor.paramsTree[hvk::id::presetundotimestamp]), 0);
    EXPECT_FALSE (processor.presetLoading);

    processor.undoManager.beginNewTransaction();
    post (processor, hvk::id::loadprogram, outside.getFullPathName());
    EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), "Loose");
    EXPECT_EQ (processor.guiEventsTree.getNumChildren(), 0);

    processor.undoManager.undo();
    EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), "Drums/Tight");
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::gain]), 2.0);
}

TEST_F (Presets, HostRenamesMapTheFolderSeparator)
{
    StateTestProcessor processor;

    // A host rename arrives with "|" and is stored with "/"; getProgramName turns it back.
    processor.changeProgramName (0, "Bass|Deep");
    EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), "Bass/Deep");
    EXPECT_EQ (processor.getProgramName (0), "Bass|Deep");
}

// Mend: a rejected preset changes nothing, the program name included, and says so.
TEST_F (Presets, ARejectedPresetChangesNothingAndReportsIt)
{
    StateTestProcessor processor;
    // A deep copy, so that every refusal below can be checked against the full state before any
    // attempt.
    const auto before = processor.pluginData.createCopy();

    // Four ways to fail: version 1.1.0 with this plugin's magic, a foreign magic, XML cut off
    // inside an attribute, and a file that does not exist.
    const juce::File rejected[] = {
        writePreset (presetsFolder().getChildFile ("Future.qrlnpreset"), presetXml ("gain=\"9\"", {}, "magic=\"Quorlin\" version=\"1.1.0\"")),
        writePreset (presetsFolder().getChildFile ("Foreign.qrlnpreset"), presetXml ("gain=\"9\"", {}, "magic=\"Other\" version=\"0.9.0\"")),
        writePreset (presetsFolder().getChildFile ("Broken.qrlnpreset"), "<?xml version=\"1.0\"?><plugindata magic="),
        presetsFolder().getChildFile ("Missing.qrlnpreset"),
    };

    // Each file is tried directly and through the editor event. Both must fail, the event must
    // carry a message, and the state must equal the snapshot afterwards.
    for (const auto& file : rejected)
    {
        EXPECT_TRUE (processor.loadPresetFile (file).failed()) << file.getFileName();

        const auto event = post (processor, hvk::id::loadprogram, file.getFullPathName());
        EXPECT_TRUE (event[hvk::id::error].toString().isNotEmpty()) << file.getFileName();

        EXPECT_TRUE (processor.pluginData.isEquivalentTo (before)) << file.getFileName();
        EXPECT_FALSE (processor.presetLoading);
    }

    EXPECT_EQ (processor.guiEventsTree.getNumChildren(), 0);
}

// Mend: a FIFO, a device or a socket, among the presets or picked in a file
// chooser, is refused at once: opening a FIFO waited for a writer forever and
// /dev/zero filled the memory. Each load runs in a child that is stopped when
// it hangs or grows, so a regression fails instead of hanging the suite.
TEST_F (Presets, OnlyRegularFilesAreReadAndAnyOtherFileIsRefusedAtOnce)
{
    using hvk::test::SpecialFile;

    StateTestProcessor processor;
    const auto before = processor.pluginData.createCopy();
    const auto picked = userFolder.getChildFile ("Picked");

    const struct
    {
        SpecialFile kind;
        juce::File file;
    } cases[] = {
        { SpecialFile::fifo, presetsFolder().getChildFile ("Attack/fifo.qrlnpreset") },
        { SpecialFile::linkToFifo, presetsFolder().getChildFile ("Attack/linked.qrlnpreset") },
        { SpecialFile::linkToDevZero, presetsFolder().getChildFile ("Attack/zero.qrlnpreset") },
        { SpecialFile::socket, presetsFolder().getChildFile ("Attack/socket.qrlnpreset") },
        { SpecialFile::fifo, picked.getChildFile ("fifo.qrlnpreset") },
        { SpecialFile::linkToDevZero, picked.getChildFile ("zero.qrlnpreset") },
    };

    for (const auto& c : cases)
    {
        // Names the kind and the path in every failure message, since six cases share one loop.
        const auto what = juce::String (hvk::test::describe (c.kind)) + " at " + c.file.getFullPathName();
        hvk::test::makeSpecialFile (c.file, c.kind);

        // The child's exit code carries the verdict: 0 only when the error names "not a regular
        // file" and pluginData still equals the snapshot.
        const auto end = hvk::test::runInChild ([&] {
            const auto event = post (processor, hvk::id::loadprogram, c.file.getFullPathName());
            const auto refused = event[hvk::id::error].toString().contains ("not a regular file");
            return refused && processor.pluginData.isEquivalentTo (before) ? 0 : 1;
        });

        // Three separate flags tell a hang, a memory runaway and a wrong answer apart.
        EXPECT_FALSE (end.overDeadline) << what << ": the load hangs";
        EXPECT_FALSE (end.overMemory) << what << ": the load fills the memory";
        EXPECT_TRUE (end.exited && end.exitCode == 0) << what << ": not refused as it should be";
    }

    // A link to a regular preset loads: users link preset libraries kept elsewhere.
    const auto kept = writePreset (userFolder.getChildFile ("Library/Kept.qrlnpreset"), presetXml ("gain=\"2\""));
    // The program is named after the link's own place, "Attack/Kept", not after the target under
    // Library.
    const auto link = presetsFolder().getChildFile ("Attack/Kept.qrlnpreset");
    ASSERT_TRUE (kept.createSymbolicLink (link, true));
    EXPECT_TRUE (processor.loadPresetFile (link).wasOk());
    EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), "Attack/Kept");
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.paramsTree[hvk::id::gain]), 2.0);
}

// Mend: loading a preset never flips bypass, not even for a moment.
TEST_F (Presets, LoadingAPresetLeavesBypassUntouched)
{
    StateTestProcessor processor;
    processor.paramsTree.setProperty (hvk::id::bypass, true, nullptr);
    const auto preset = writePreset (presetsFolder().getChildFile ("Open.qrlnpreset"), presetXml ("bypass=\"0\" gain=\"1\""));

    // Wraps paramsTree with no undo manager, only to watch bypass for every write during the load.
    hvk::DataTree params (processor.paramsTree, nullptr);
    juce::Array<juce::var> bypassWrites;
    params.watchProperty (hvk::id::bypass, [&] (const juce::var& v) { bypassWrites.add (v); });

    ASSERT_TRUE (processor.loadPresetFile (preset).wasOk());

    EXPECT_EQ (bypassWrites.size(), 1); // only the registration's own call
    // The preset's bypass="0" is ignored, and the switch the user set stays on.
    EXPECT_TRUE (static_cast<bool> (processor.paramsTree[hvk::id::bypass]));
}

// Mend: export writes through a temporary file and reports failure.
TEST_F (Presets, ExportIsAtomicAndReportsFailure)
{
    StateTestProcessor processor;
    const auto target = userFolder.getChildFile ("Exports/Mine.qrlnpreset");

    const auto written = post (processor, hvk::id::exportprogram, target.getFullPathName());
    EXPECT_FALSE (written.hasProperty (hvk::id::error));
    EXPECT_TRUE (hvk::hasValidMagic (juce::ValueTree::fromXml (target.loadFileAsString())));
    // One visible entry, the exported file, and no dot-named entry beside it: nothing else is left
    // in Exports.
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0); // no temporary left

    // A target that cannot be written: a folder in the way, or no absolute path.
    const auto folderInTheWay = userFolder.getChildFile ("Exports/Folder.qrlnpreset");
    ASSERT_TRUE (folderInTheWay.createDirectory().wasOk());

    // A directory at the target, a relative path and an empty path; each must come back with an
    // error.
    for (const auto& path : { folderInTheWay.getFullPathName(), juce::String ("relative.qrlnpreset"), juce::String() })
    {
        const auto event = post (processor, hvk::id::exportprogram, path);
        EXPECT_TRUE (event[hvk::id::error].toString().isNotEmpty()) << path;
    }

    // The failed exports left the directory in place and wrote nothing relative to the working
    // directory.
    EXPECT_TRUE (folderInTheWay.isDirectory());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative.qrlnpreset").exists());
}

// Mend: a preset the disk cannot hold fails and says why, and whatever was
// there before stays as it was, with no temporary file left beside it.
TEST_F (Presets, AWriteTheDiskCannotHoldFailsSaysWhyAndKeepsTheOldFile)
{
    using hvk::test::DiskFault;
    using hvk::test::FillDisk;
    using hvk::test::namesIn;

    struct Case
    {
        const char* label;
        // Returns the text of its failed checks, empty when all passed, so that it can run inside
        // runWithFullDisk and report back as a single string.
        std::function<juce::String (const juce::File& presets, const FillDisk& fillDisk)> run;
    };

    const Case cases[] {
        { "a preset saved over another one", [] (const juce::File& presets, const FillDisk& fillDisk) {
             hvk::test::Problems problems;
             StateTestProcessor processor;
             const auto kept = presets.getChildFile ("Kept.qrlnpreset");
             // The first save happens before the disk is filled, so there is an old file for the
             // failing save to protect.
             problems.expect (! post (processor, hvk::id::exportprogram, kept.getFullPathName()).hasProperty (hvk::id::error), "the first save failed");

             juce::MemoryBlock before;
             kept.loadFileAsData (before);
             fillDisk (8000);
             // Taken after filling, so that any file the failing save leaves behind shows as a
             // difference.
             const auto names = namesIn (presets);

             // The longest allowed description makes the second save larger than the first.
             processor.paramsTree.setProperty (hvk::id::presetdesc, juce::String::repeatedString ("d", hvk::longestDescriptionLength), nullptr);
             const auto error = post (processor, hvk::id::exportprogram, kept.getFullPathName())[hvk::id::error].toString();

             juce::MemoryBlock after;
             kept.loadFileAsData (after);
             // The message quotes the full target path and the system's text for a full disk.
             problems.expect (error == "Cannot write \"" + kept.getFullPathName() + "\": No space left on device", "the error says: " + error);
             problems.expect (after == before, "the old preset now has " + juce::String (after.getSize()) + " bytes instead of " + juce::String (before.getSize()));
             problems.expect (namesIn (presets) == names, "the folder holds " + namesIn (presets).joinIntoString (", "));
             problems.expect (processor.loadPresetFile (kept).wasOk(), "the old preset no longer loads");
             return problems.text();
         } },
        { "the Init preset of a first instance", [] (const juce::File& presets, const FillDisk& fillDisk) {
             hvk::test::Problems problems;
             // The disk is full before the processor exists, so the Init write happens, and fails,
             // during construction.
             fillDisk (100);
             const auto names = namesIn (presets);

             StateTestProcessor processor;
             problems.expect (! presets.getChildFile ("Init.qrlnpreset").exists(), "an Init preset was left");
             problems.expect (namesIn (presets) == names, "the folder holds " + namesIn (presets).joinIntoString (", "));
             // The flag follows the real write, as in TheInitFlagWaitsForARealWrite.
             problems.expect (! processor.globalParamsTree.hasProperty (hvk::id::initpresetcreated), "the Init preset counts as written");
             problems.expect (processor.paramsTree[hvk::id::progname].toString() == "Init", "the program is not Init");
             return problems.text();
         } },
    };

    // Stays true only while every run took place; the two fault kinds differ only in whether a
    // file system must be mounted.
    bool mounted = true;
    int run = 0;

    for (const auto fault : { DiskFault::smallFileSystem, DiskFault::writesStopShort })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.label) + ", " + hvk::test::describe (fault));

            // Each run is a first-time user of its own.
            const auto runConfig = userFolder.getChildFile ("run" + juce::String (++run)).getChildFile (".config");
            const statetest::ScopedEnvironment config ("XDG_CONFIG_HOME", runConfig.getFullPathName().toStdString());
            const auto presets = runConfig.getChildFile ("Havelund/com.havelund.quorlin/Presets");

            // The case runs under the chosen fault, and its problem text comes back in
            // result.problems.
            const auto result = hvk::test::runWithFullDisk (fault, presets, [&] (const FillDisk& fillDisk) { return c.run (presets, fillDisk); });
            mounted = mounted && result.ran;
            EXPECT_EQ (result.problems, juce::String());
        }
    }

    if (! mounted)
        GTEST_SKIP() << "no file system can be mounted here: only the writes that stop short were tried";
}

// Mend: names from outside cannot reach outside the Presets folder.
TEST_F (Presets, NamesThatCouldLeaveThePresetsFolderAreRefused)
{
    StateTestProcessor processor;
    const auto presets = presetsFolder();

    // A part starting with "." would be saved as a hidden file that no list shows;
    // bytes that are no UTF-8 (overlong, surrogate, cut) would reach every later state.
    for (const auto* rawName : { "../x", "..", ".", "/etc/passwd", "~/x", "a/../../x", "a\\b", "a//b", "a/", "", "tab\there", "new\nline",
                                 ".hidden", "..hidden", "Drums/.x", ".Drums/x", "a\xc1\x81", "\xed\xa0\x80", "x\xc3\xa9\xc3" })
    {
        // Decoding turns the invalid UTF-8 entries into text that isValidPresetName must still
        // refuse.
        const auto name = juce::String::fromUTF8 (rawName);
        EXPECT_FALSE (hvk::isValidPresetName (name)) << name;
        EXPECT_FALSE (hvk::isValidFile (hvk::presetFileForName (presets, name))) << name;

        // A refused host rename leaves the program named Init.
        processor.changeProgramName (0, name);
        EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), "Init") << name;
    }

    // After mapping this is "../x", which is refused like its plain form above.
    processor.changeProgramName (0, "..|x"); // "|" becomes "/"
    EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), "Init");

    // Dots inside or at the end of a name, digits and accented letters are allowed, and each name
    // must map to a file under Presets and back to itself.
    for (const auto* rawName : { "Init", "Drums/Tight", "v1.2", "hidden..", "a..b", "007", "caf\xc3\xa9" })
    {
        const auto name = juce::String::fromUTF8 (rawName);
        EXPECT_TRUE (hvk::isValidPresetName (name)) << name;
        const auto file = hvk::presetFileForName (presets, name);
        EXPECT_TRUE (file.isAChildOf (presets)) << name;
        EXPECT_EQ (hvk::presetNameForFile (presets, file), name);
    }
}

// Mend: without a usable data folder nothing is written anywhere.
TEST_F (Presets, WithoutAUsableHomeNothingIsWritten)
{
    // With XDG_CONFIG_HOME unset, only HOME decides: unset, empty, the root or relative.
    const statetest::ScopedEnvironment noConfig ("XDG_CONFIG_HOME", std::nullopt);

    for (const std::optional<std::string>& home : { std::optional<std::string> {}, std::optional<std::string> { "" },
                                                    std::optional<std::string> { "/" }, std::optional<std::string> { "relative/home" } })
    {
        const statetest::ScopedEnvironment noHome ("HOME", home);

        EXPECT_FALSE (hvk::isValidFile (hvk::getAppDataFolder()));
        EXPECT_FALSE (hvk::isValidFile (hvk::getPresetsFolder()));
        EXPECT_FALSE (hvk::isValidFile (hvk::getInitPresetFile()));

        {
            // A changed global setting gives the processor something to write before it is
            // destroyed at the end of this block; the checks below find no such write.
            StateTestProcessor processor;
            EXPECT_FALSE (processor.globalParamsTree.hasProperty (hvk::id::initpresetcreated));
            EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), "Init");
            processor.globalParamsTree.setProperty (hvk::id::guiscale, 200.0, nullptr);
        }

        // These are where a data folder built from "/" or from the relative home would have been
        // placed.
        EXPECT_FALSE (juce::File ("/Havelund").exists());
        EXPECT_FALSE (juce::File ("/Presets").exists());
        EXPECT_FALSE (juce::File ("/Init.qrlnpreset").exists());
        EXPECT_FALSE (juce::File ("/.config/Havelund").exists());
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative").exists());
    }
}

// Mend: the Init flag is set only once the Init preset really was written.
TEST_F (Presets, TheInitFlagWaitsForARealWrite)
{
    ASSERT_TRUE (dataFolder().createDirectory().wasOk());
    // A regular file where the folder belongs keeps the Presets folder, and so the Init preset,
    // from being created.
    ASSERT_TRUE (presetsFolder().replaceWithText ("a file where the Presets folder belongs"));

    {
        StateTestProcessor blocked;
        EXPECT_FALSE (blocked.globalParamsTree.hasProperty (hvk::id::initpresetcreated));
    }

    // Without the file in the way, the next instance writes Init and only then sets the flag.
    ASSERT_TRUE (presetsFolder().deleteFile());

    StateTestProcessor later;
    EXPECT_TRUE (initFile().existsAsFile());
    EXPECT_TRUE (static_cast<bool> (later.globalParamsTree[hvk::id::initpresetcreated]));
}

TEST_F (Presets, PresetFilesSortNaturallyIgnoringCase)
{
    juce::Array<juce::File> files { juce::File ("/p/preset 10.qrlnpreset"), juce::File ("/p/Preset 2.qrlnpreset"),
                                    juce::File ("/p/Preset 1.qrlnpreset"), juce::File ("/p/Preset 1.bak") };

    // comparePresetFiles returns a negative value when a goes first, so it serves as std::sort's
    // strict ordering.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return hvk::comparePresetFiles (a, b) < 0; });

    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileName());

    // The whole file name is compared, so ".bak" comes before ".qrlnpreset"; numbers compare as
    // values, so 2 comes before 10; case is ignored, so "preset 10" comes after "Preset 2".
    EXPECT_EQ (names, juce::StringArray ({ "Preset 1.bak", "Preset 1.qrlnpreset", "Preset 2.qrlnpreset", "preset 10.qrlnpreset" }));
}

TEST_F (Presets, TheDataFolderFollowsXdgConfigHome)
{
    // The fixture's config home decides the data folder, and getting it creates the folder.
    EXPECT_EQ (hvk::getAppDataFolder(), dataFolder());
    EXPECT_TRUE (dataFolder().isDirectory());
    EXPECT_EQ (hvk::getInitPresetFile(), initFile());

    const statetest::ScopedEnvironment noConfig ("XDG_CONFIG_HOME", std::nullopt);
    const statetest::ScopedEnvironment home ("HOME", userFolder.getFullPathName().toStdString());
    EXPECT_EQ (hvk::getAppDataFolder(), dataFolder()); // ~/.config by default
}

// An export and a save wrote whatever the state had grown to, also past the
// size that a restore reads: the preset then never loaded. A value set from
// code that no limit holds (here an unknown property) stands for any such
// growth.
TEST_F (Presets, AnExportNearTheSizeLimitIsWrittenOnlyWhenItLoadsAgain)
{
    struct Case
    {
        const char* what;
        size_t size; ///< of the state as written
        bool exported;
    };

    // The limit alone does not decide: two bytes under it is still refused, since the export must
    // leave room to load again, and the largest case passes with 200000 bytes to spare.
    const Case cases[] = {
        { "leaving room for the longest values and texts", hvk::largestDocumentBytes - 200000, true },
        { "two bytes under the limit, with no room", hvk::largestDocumentBytes - 2, false },
        { "one byte past the limit", hvk::largestDocumentBytes + 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StateTestProcessor processor;
        const auto target = userFolder.getChildFile ("Exports/Large.qrlnpreset");
        // The text "earlier" shows whether a refused export touched the target.
        writePreset (target, "earlier");

        juce::MemoryBlock before;
        // Set empty first, so that before already holds the attribute's name and quotes; the
        // padding then adds exactly c.size - before.getSize() bytes, for instance
        // largestDocumentBytes + 1 - before.getSize() in the last case.
        processor.paramsTree.setProperty ("padding", juce::String(), nullptr);
        processor.getStateInformation (before);

        // The last attribute grows the written state byte for byte.
        processor.paramsTree.setProperty ("padding", juce::String::repeatedString ("a", (int) (c.size - before.getSize())), nullptr);

        const auto event = post (processor, hvk::id::exportprogram, target.getFullPathName());
        EXPECT_EQ (event.hasProperty (hvk::id::error), ! c.exported);

        juce::MemoryBlock saved;
        // Read after the export: a refused export must also leave the state a host saves at its
        // earlier, loadable size.
        processor.getStateInformation (saved);

        if (c.exported)
        {
            EXPECT_EQ (target.getSize(), (juce::int64) c.size);
            EXPECT_EQ (saved.getSize(), c.size);

            StateTestProcessor other;
            EXPECT_TRUE (other.loadPresetFile (target).wasOk());
            // A fresh processor loads the file and gets the whole padding back.
            EXPECT_EQ (other.paramsTree["padding"].toString().length(), (int) (c.size - before.getSize()));
        }
        else
        {
            // The error gives the size that was refused, in bytes.
            EXPECT_TRUE (event[hvk::id::error].toString().contains (juce::String (c.size))) << event[hvk::id::error].toString();
            EXPECT_EQ (target.loadFileAsString(), "earlier");

            // A host's save gets the state saved before, which restores.
            EXPECT_EQ (saved, before);
        }
    }
}
