#include "framework/core/StateTestSupport.h"

#include "core/PresetFiles.h"
#include "core/PresetFolderScan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>

TEST (PresetFolderScan, ALinkToTheRootEndsAtTheBudgets)
{
    const auto folder = juce::File::createTempFile ("scan");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (folder.getChildFile ("root"), true));

    // Every file counts: the walk is as wide as it can be.
    hvk::PresetFolderScan scan ("*");
    const auto files = scan.collectFiles (folder, 0);

    EXPECT_LE (files.size(), hvk::PresetFolderScan::largestFileCount);
    EXPECT_LE (scan.countFoldersRead(), hvk::PresetFolderScan::largestFolderCount);
    EXPECT_LE (scan.countEntriesRead(), hvk::PresetFolderScan::largestEntryCount + 1);

    folder.getChildFile ("root").deleteFile();
    folder.deleteRecursively();
}

TEST (PresetFolderScan, NamesThatAreNoUtf8AreLeftOutAndLoggedOnce)
{
    struct Case
    {
        std::string path; ///< raw bytes below the folder
        bool listed;
    };

    const Case cases[] = {
        { "Init.qrlnpreset", true },
        { "Bass/caf\xc3\xa9.qrlnpreset", true },
        { "a\xc1\x81.qrlnpreset", false },       // overlong form
        { "caf\xc3\xa9\xc3.qrlnpreset", false }, // cut sequence
        { "\xed\xa0\x80.qrlnpreset", false },    // surrogate
        { "\xc1\x81/inside.qrlnpreset", false }, // in a folder whose name is no UTF-8
        { ".hidden.qrlnpreset", false },
        { "Bass/a\\b.qrlnpreset", false }, // UTF-8, but a backslash makes it no preset name
    };

    const auto folder = juce::File::createTempFile ("scan");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    for (const auto& c : cases)
    {
        const auto path = folder.getFullPathName().toStdString() + "/" + c.path;
        if (const auto slash = c.path.find ('/'); slash != std::string::npos)
            mkdir ((folder.getFullPathName().toStdString() + "/" + c.path.substr (0, slash)).c_str(), 0700);

        auto* file = std::fopen (path.c_str(), "w");
        ASSERT_NE (file, nullptr) << c.path;
        std::fclose (file);
    }

    struct Log : juce::Logger
    {
        juce::StringArray lines;
        void logMessage (const juce::String& message) override { lines.add (message); }
    } log;
    juce::Logger::setCurrentLogger (&log);

    for (int walk = 0; walk < 2; ++walk)
    {
        hvk::PresetFolderScan scan ("*.qrlnpreset");
        const auto files = scan.collectFiles (folder, 0);

        for (const auto& c : cases)
        {
            const auto expected = folder.getChildFile (juce::String::fromUTF8 (c.path.data(), (int) c.path.size()));
            EXPECT_EQ (c.listed, files.contains (expected)) << c.path;
        }

        // Every name listed is a preset name, and leads back to its own file.
        for (const auto& file : files)
        {
            const auto name = hvk::presetNameForFile (folder, file);
            EXPECT_TRUE (hvk::isValidPresetName (name)) << file.getFullPathName();
            EXPECT_EQ (hvk::presetFileForName (folder, name), file) << file.getFullPathName();
        }
    }

    juce::Logger::setCurrentLogger (nullptr);

    // Each of the four names once, though the folder was walked twice.
    EXPECT_EQ (log.lines.size(), 4) << log.lines.joinIntoString ("\n");
    for (const auto& line : log.lines)
        EXPECT_TRUE (line.contains ("is left out: its name is not valid UTF-8")) << line;

    std::filesystem::remove_all (folder.getFullPathName().toStdString());
}

// Mend: files whose names held a noncharacter were listed and then refused on
// load, since a saved state could not carry their name. The walk now lists a
// file only when the loader's name rule (isValidPresetName) takes its name.
class PresetFolderScanNames : public statetest::FreshUser
{
};

TEST_F (PresetFolderScanNames, ListsOnlyPresetsWhoseNamesLoadAndEachOfThemLoads)
{
    struct Case
    {
        juce::String name; ///< the preset's path below Presets, without the extension
        bool listed;
    };

    const auto fffe = juce::String::charToString (0xfffe);
    const auto ffff = juce::String::charToString (0xffff);

    const Case cases[] = {
        { "Lead", true },
        { "Bass/Deep", true },
        { "a" + fffe + "b", false },
        { "a" + ffff + "b", false },
        { "Bass/c" + ffff, false },
        { "Pads" + fffe + "/inside", false },
        { "Keys/Old" + ffff + "/inside", false },
        { "Keys/Old" + ffff + "/Deeper/inside", false },
        { "Keys/ok", true },
        { "~top", false },
        { "~Folder/inside", false },
        { "Drums/~x", true },
        { "Drums/a\\b", false },
    };

    const auto presets = presetsFolder();

    // "./" keeps a leading "~" from being read as a home folder.
    const auto fileFor = [&presets] (const juce::String& name) { return presets.getChildFile ("./" + name + ".qrlnpreset"); };

    for (const auto& c : cases)
    {
        const auto file = fileFor (c.name);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk()) << c.name;
        ASSERT_TRUE (file.replaceWithText (statetest::presetXml ("gain=\"1\""))) << c.name;
    }

    hvk::PresetFolderScan walk ("*.qrlnpreset", presets);
    const auto files = walk.collectFiles (presets, 0);

    for (const auto& c : cases)
        EXPECT_EQ (c.listed, files.contains (fileFor (c.name))) << c.name;

    // What the walk lists, the loader takes, under the name it was listed by.
    for (const auto& file : files)
    {
        statetest::StateTestProcessor processor;
        const auto loaded = processor.loadPresetFile (file);
        EXPECT_TRUE (loaded.wasOk()) << file.getFullPathName() << ": " << loaded.getErrorMessage();
        EXPECT_EQ (processor.paramsTree[hvk::id::progname].toString(), hvk::presetNameForFile (presets, file));
    }

    // A folder whose every preset would be refused is not read at all.
    hvk::PresetFolderScan scan ("*.qrlnpreset", presets);
    const auto top = scan.list (presets, 0);
    EXPECT_FALSE (top.folders.contains (presets.getChildFile ("Pads" + fffe))) << top.folders.size();
    EXPECT_FALSE (top.folders.contains (presets.getChildFile ("./~Folder"))) << top.folders.size();
    EXPECT_TRUE (top.folders.contains (presets.getChildFile ("Bass"))) << top.folders.size();
}
