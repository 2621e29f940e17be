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
        { "Bass/a\\b.qrlnpreset", true }, // listed, but its name is no preset name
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

        // A valid name always leads back to its own file.
        for (const auto& file : files)
            if (const auto name = hvk::presetNameForFile (folder, file); hvk::isValidPresetName (name))
                EXPECT_EQ (hvk::presetFileForName (folder, name), file) << file.getFullPathName();
            else
                EXPECT_TRUE (file.getFileName().containsChar ('\\')) << file.getFullPathName();
    }

    juce::Logger::setCurrentLogger (nullptr);

    // Each of the four names once, though the folder was walked twice.
    EXPECT_EQ (log.lines.size(), 4) << log.lines.joinIntoString ("\n");
    for (const auto& line : log.lines)
        EXPECT_TRUE (line.contains ("is left out: its name is not valid UTF-8")) << line;

    std::filesystem::remove_all (folder.getFullPathName().toStdString());
}
