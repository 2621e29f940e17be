/*
 * Tests hvk::platform::openFolderInFileBrowser, which returns a juce::Result. It must refuse
 * anything but an existing folder given by full path. It must start the desktop's xdg-open with
 * the path as its only argument, and fail with the folder named when PATH offers no opener. Each
 * test works in a scratch folder below HOME and swaps PATH through a scoped environment, so that a
 * recording script stands in for the real opener.
 */
#include "platform/FileBrowser.h"

#include "framework/core/StateTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** A folder below the test's HOME, removed afterwards. */
    struct ScratchFolder
    {
        ScratchFolder() { EXPECT_TRUE (folder.createDirectory().wasOk()); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        // getNonexistentChildFile picks a fresh name, so tests never reuse another test's folder.
        const juce::File folder = juce::File (std::getenv ("HOME")).getNonexistentChildFile ("browser", "");
    };
} // namespace

TEST (FileBrowser, OpensOnlyAnExistingFolderGivenByItsFullPath)
{
    ScratchFolder scratch;
    const auto aFile = scratch.folder.getChildFile ("file.txt");
    ASSERT_TRUE (aFile.replaceWithText ("x"));

    // An empty File, a regular file and a path that does not exist must each fail.
    for (const auto& target : { juce::File(), aFile, scratch.folder.getChildFile ("missing") })
    {
        SCOPED_TRACE (target.getFullPathName());
        EXPECT_TRUE (hvk::platform::openFolderInFileBrowser (target).failed());
    }
}

TEST (FileBrowser, HandsThePathToTheDesktopsOpenerAsOneArgumentThroughNoShell)
{
    ScratchFolder scratch;

    // A stand-in opener that writes down the arguments it was given.
    const auto bin = scratch.folder.getChildFile ("bin");
    const auto record = scratch.folder.getChildFile ("arguments.txt");
    ASSERT_TRUE (bin.createDirectory().wasOk());
    const auto opener = bin.getChildFile ("xdg-open");
    // The script writes its argument count, then its first argument, one per line; a path passed
    // as one argument therefore yields exactly "1" and the full path.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    const statetest::ScopedEnvironment path ("PATH", (bin.getFullPathName() + ":/usr/bin:/bin").toStdString());

    // Characters a shell would act on stay part of the name.
    const auto folder = scratch.folder.getChildFile ("Presets $(touch pwned) 'quoted' ; \"x\"");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    ASSERT_TRUE (hvk::platform::openFolderInFileBrowser (folder).wasOk());

    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    // The opener may run after the call has returned, so the test polls for up to 5 s for the
    // record's final newline before comparing.
    while (! record.loadFileAsString().endsWithChar ('\n') && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);

    EXPECT_EQ (record.loadFileAsString(), "1\n" + folder.getFullPathName() + "\n");
    // Neither the working directory nor the scratch folder may gain a file named by the shell text
    // in the folder name.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (scratch.folder.getChildFile ("pwned").exists());
}

TEST (FileBrowser, WithoutTheDesktopsOpenerFailsNamingTheFolder)
{
    // A started child process only tells later that it found no opener.
    ScratchFolder scratch;
    const auto bin = scratch.folder.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory().wasOk());
    // PATH holds only an empty directory, so no opener can be found.
    const statetest::ScopedEnvironment path ("PATH", bin.getFullPathName().toStdString());

    const auto opened = hvk::platform::openFolderInFileBrowser (scratch.folder);

    ASSERT_TRUE (opened.failed());
    EXPECT_TRUE (opened.getErrorMessage().contains (scratch.folder.getFullPathName())) << opened.getErrorMessage();
}
