#include "core/PresetFolderScan.h"

#include <gtest/gtest.h>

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
