/*
 * Checks hvk::PluginEditor::renderToPdf, which paints a component into a PDF at a given full path.
 * When a file already exists it is kept and a numbered sibling is written, a missing folder is
 * made, and bad targets or an unusable HOME fail with nothing written. The Picture component
 * records hvk::isPdfBeingWritten() from inside paint, so a test can tell whether painting happened
 * during the snapshot and confirm that the flag is down again afterwards. Each test works inside a
 * fresh folder that the fixture makes and then removes.
 */
#include "framework/gui/EditorTestSupport.h"

#include "platform/ScopedPdfSnapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
    /** A component that notes whether a snapshot was being written while it painted. */
    struct Picture : public juce::Component
    {
        Picture() { setSize (600, 250); }

        void paint (juce::Graphics& g) override
        {
            // Read while painting, because that is the only moment the flag's value during a
            // snapshot can be observed.
            paintedDuringSnapshot = hvk::isPdfBeingWritten();
            g.fillAll (juce::Colours::white);
            g.setColour (juce::Colours::darkorange);
            g.fillEllipse (getLocalBounds().reduced (40).toFloat());
        }

        // Empty until the first paint, so has_value() tells whether renderToPdf ever painted at
        // all.
        std::optional<bool> paintedDuringSnapshot;
    };

    // Loads the whole file and checks that it begins with the PDF header, so a missing, empty or
    // plain text file gives false.
    bool isPdfFile (const juce::File& file)
    {
        juce::MemoryBlock start;
        return file.existsAsFile() && file.loadFileAsData (start) && start.toString().startsWith ("%PDF-");
    }

    /** Sets HOME for the length of a test step. */
    struct ScopedHome
    {
        // Reads the old HOME before replacing it; the third setenv argument of 1 overwrites any
        // value already set.
        explicit ScopedHome (const char* value)
            : previous (std::getenv ("HOME"))
        {
            setenv ("HOME", value, 1);
        }

        // Puts back the value read in the constructor once the step's scope ends.
        ~ScopedHome() { setenv ("HOME", previous.toRawUTF8(), 1); }

        juce::String previous;
    };

    struct PdfSnapshot : public ::testing::Test
    {
        // TemporaryFile only picks an unused name here; the folder itself is made in SetUp and
        // removed with its snapshots in TearDown.
        juce::TemporaryFile folderName;
        juce::File folder = folderName.getFile();
        Picture picture;

        void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
        void TearDown() override { folder.deleteRecursively(); }
    };
} // namespace

TEST_F (PdfSnapshot, AnExistingFileStaysAndANumberedSiblingIsWritten)
{
    const auto existing = folder.getChildFile ("Quorlin.pdf");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    // Quorlin.pdf is already taken, so the snapshot has to go to Quorlin(2).pdf beside it.
    const auto result = hvk::PluginEditor::renderToPdf (picture, existing.getFullPathName());

    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_TRUE (isPdfFile (folder.getChildFile ("Quorlin(2).pdf")));
    EXPECT_EQ (picture.paintedDuringSnapshot, std::optional<bool> (true));
    // The flag is up only while the render runs, not after it returns.
    EXPECT_FALSE (hvk::isPdfBeingWritten());

    // A third snapshot takes the next number; none replaces another.
    EXPECT_TRUE (hvk::PluginEditor::renderToPdf (picture, existing.getFullPathName()).wasOk());
    EXPECT_TRUE (isPdfFile (folder.getChildFile ("Quorlin(3).pdf")));
}

TEST_F (PdfSnapshot, AMissingFolderIsMade)
{
    const auto target = folder.getChildFile ("Pictures/snapshots/Quorlin.pdf");

    const auto result = hvk::PluginEditor::renderToPdf (picture, target.getFullPathName());

    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (isPdfFile (target));
}

TEST_F (PdfSnapshot, AFailureIsReportedAndWritesNothing)
{
    const auto blockingFile = folder.getChildFile ("not a folder");
    ASSERT_TRUE (blockingFile.replaceWithText ("a file where the folder should be"));

    struct Case
    {
        const char* what;
        juce::String path;
    };

    // Root may write anywhere else: /proc takes no new files from anyone.
    const Case cases[] = {
        { "a file in place of the folder", blockingFile.getChildFile ("Quorlin.pdf").getFullPathName() },
        { "a folder that takes no files", "/proc/self/Quorlin.pdf" },
        { "a path that is not a full path", "Pictures/Quorlin.pdf" },
        { "no path", "" },
    };

    for (const auto& c : cases)
    {
        picture.paintedDuringSnapshot.reset();
        EXPECT_TRUE (hvk::PluginEditor::renderToPdf (picture, c.path).failed()) << c.what;
        EXPECT_FALSE (hvk::isPdfBeingWritten()) << c.what;
    }

    EXPECT_FALSE (juce::File ("/proc/self/Quorlin.pdf").exists());
    EXPECT_EQ (blockingFile.loadFileAsString(), "a file where the folder should be");
}

TEST_F (PdfSnapshot, NothingIsWrittenWithoutAUsableHome)
{
    const auto target = folder.getChildFile ("Quorlin.pdf");

    // The HOME values are empty, the root and a relative path, and each must make the render fail
    // even though the target is a full path in a folder that exists.
    for (const auto* home : { "", "/", "relative/home" })
    {
        ScopedHome unusable (home);
        EXPECT_TRUE (hvk::PluginEditor::renderToPdf (picture, target.getFullPathName()).failed()) << home;
    }

    EXPECT_FALSE (target.exists());
    // Nothing was ever painted, so the check fails before any drawing starts.
    EXPECT_FALSE (picture.paintedDuringSnapshot.has_value());
}
