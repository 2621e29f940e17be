/*
 * Exercises writeFileAtomically and AtomicFileWriter, which write into a second file in the
 * target's folder and put it in place only on commit. A failed, refused or dropped write must
 * therefore leave the old file's bytes and no extra name in the folder. ScriptedWrites swaps the
 * writer's write function for one scope to script short, interrupted and failing writes. The last
 * test fills a real small file system instead. Each test starts with a fresh folder holding
 * Kept.qrlnpreset with oldText and deletes it at the end.
 */
#include "platform/AtomicFileWriter.h"

#include "support/FullDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using hvk::platform::AtomicFileWriter;
using hvk::platform::writeFileAtomically;
using hvk::test::namesIn;

namespace
{
    class AtomicFileWriterTest : public ::testing::Test
    {
    protected:
        // Used only for a fresh path: SetUp makes a folder there, and TearDown deletes it with its
        // contents.
        juce::TemporaryFile folderName;
        // Members initialise in declaration order, so folder and then target are derived from
        // folderName.
        const juce::File folder = folderName.getFile();
        const juce::File target = folder.getChildFile ("Kept.qrlnpreset");
        const juce::String oldText = "the old file, which must stay whole";

        void SetUp() override
        {
            ASSERT_TRUE (folder.createDirectory().wasOk());
            ASSERT_TRUE (target.replaceWithText (oldText));
        }

        void TearDown() override { folder.deleteRecursively(); }

        static juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

        // 100000 bytes, each the first digit of i % 97 (i = 45 gives '4'). This is more than the
        // 60000 that the I/O case lets through in one call.
        static juce::MemoryBlock newBytes()
        {
            juce::MemoryBlock bytes;
            for (int i = 0; i < 100000; ++i)
                bytes.append (juce::String (i % 97).toRawUTF8(), 1);
            return bytes;
        }
    };

    /** Scripted replies of the system's write call, installed for one scope. */
    class ScriptedWrites
    {
    public:
        using Reply = std::function<std::ptrdiff_t (int descriptor, const void* data, size_t size)>;

        // The installed function is a captureless lambda forwarding to the static reply, which
        // lets a capturing reply such as the call counter reach the writer.
        // replaceWriteFunctionForTests returns the function it replaces, which the destructor puts
        // back.
        explicit ScriptedWrites (Reply replyToUse)
        {
            reply() = std::move (replyToUse);
            previous = AtomicFileWriter::replaceWriteFunctionForTests ([] (int descriptor, const void* data, size_t size) { return reply() (descriptor, data, size); });
        }

        ~ScriptedWrites() { AtomicFileWriter::replaceWriteFunctionForTests (previous); }

    private:
        // One reply for the whole program, so a nested ScriptedWrites would overwrite the outer
        // one's script.
        static Reply& reply()
        {
            static Reply current;
            return current;
        }

        AtomicFileWriter::WriteFunction previous = nullptr;
    };
} // namespace

// A write call may take fewer bytes than offered or be interrupted by a
// signal before it takes any; neither is a failure, and the file ends whole.
TEST_F (AtomicFileWriterTest, InterruptedAndPartialWritesStillWriteTheWholeFile)
{
    int calls = 0;
    // Every third call fails with EINTR before writing, and the others write at most 1 + calls %
    // 4000 bytes: call 1 up to 2 bytes, call 4 up to 5. The writer must retry both kinds until all
    // 100000 bytes are in. calls > 2 proves that at least one interrupted call happened.
    ScriptedWrites writes ([&calls] (int descriptor, const void* data, size_t size) -> std::ptrdiff_t {
        if (++calls % 3 == 0)
        {
            errno = EINTR;
            return -1;
        }
        return ::write (descriptor, data, std::min<size_t> (size, 1 + static_cast<size_t> (calls % 4000)));
    });

    const auto bytes = newBytes();
    const auto result = writeFileAtomically (target, bytes);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_TRUE (written == bytes) << written.getSize() << " bytes of " << bytes.getSize();
    // Only the target's name remains, so the file written first is gone after being put in place.
    EXPECT_EQ (namesIn (folder), juce::StringArray ("Kept.qrlnpreset"));
    EXPECT_GT (calls, 2);
}

// Every way a write can stop before the file is complete fails the write,
// says why, leaves the old file's bytes and no temporary file.
TEST_F (AtomicFileWriterTest, AWriteThatCannotCompleteFailsAndKeepsTheOldFile)
{
    struct Case
    {
        const char* label;
        ScriptedWrites::Reply reply;
        const char* reason;
    };

    // The first case's static flag lets half of only the very first call through in this test run.
    // In the I/O case, a call offered all 100000 bytes writes 60000, and the next call, offered at
    // most the remaining 40000, fails. A call that takes 0 bytes is reported as a full disk.
    const Case cases[] {
        { "a short write, then a full disk", [] (int d, const void* p, size_t n) -> std::ptrdiff_t {
             static bool first = true;
             if (std::exchange (first, false))
                 return ::write (d, p, n / 2);
             errno = ENOSPC;
             return -1;
         },
          "No space left on device" },
        { "a quota", [] (int, const void*, size_t) -> std::ptrdiff_t { errno = EDQUOT; return -1; }, "Disk quota exceeded" },
        { "an I/O error part-way", [] (int d, const void* p, size_t n) -> std::ptrdiff_t {
             if (n > 60000)
                 return ::write (d, p, 60000);
             errno = EIO;
             return -1;
         },
          "Input/output error" },
        { "a write that takes nothing", [] (int, const void*, size_t) -> std::ptrdiff_t { return 0; }, "No space left on device" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Installed for one case only; the previous write function is back before the next case.
        const ScriptedWrites writes (c.reply);

        const auto result = writeFileAtomically (target, newBytes());
        // The message is the target's path followed by the system's text for the error number.
        EXPECT_EQ (result.getErrorMessage(), "Cannot write \"" + target.getFullPathName() + "\": " + c.reason);
        EXPECT_TRUE (target.loadFileAsString() == oldText) << "the old file now holds " << target.getSize() << " bytes";
        EXPECT_EQ (namesIn (folder), juce::StringArray ("Kept.qrlnpreset")) << "no temporary file may stay behind";
    }
}

TEST_F (AtomicFileWriterTest, TargetsThatCannotBeWrittenAreRefusedWithTheirReason)
{
    ASSERT_TRUE (folder.getChildFile ("Folder").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("plain file").replaceWithText ("not a folder"));

    struct Case
    {
        const char* label;
        juce::File target;
        juce::String error;
    };

    // The third target's folder path runs through a plain file, so the folder cannot be made. Its
    // message is checked by prefix only, because the system's reason follows.
    const Case cases[] {
        { "no file", juce::File(), "No file to write to." },
        { "a folder", folder.getChildFile ("Folder"), "\"" + folder.getChildFile ("Folder").getFullPathName() + "\" is a folder." },
        { "a file where the folder should be", folder.getChildFile ("plain file/x"),
          "Cannot create the folder for \"" + folder.getChildFile ("plain file/x").getFullPathName() + "\": " },
    };

    // Taken after the setup files exist, so a refused target must add nothing to the folder.
    const auto before = namesIn (folder);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto result = writeFileAtomically (c.target, bytesOf ("x"));
        EXPECT_TRUE (result.getErrorMessage().startsWith (c.error)) << result.getErrorMessage();
        EXPECT_EQ (namesIn (folder), before);
    }

    // A missing folder is made.
    const auto deeper = folder.getChildFile ("a/b/New.qrlnpreset");
    // Both missing folder levels, a and b, are made along the way.
    ASSERT_TRUE (writeFileAtomically (deeper, bytesOf ("new")).wasOk());
    EXPECT_EQ (deeper.loadFileAsString(), "new");
}

// A new file gets the mode JUCE's own writers give it, and a link at the
// target is replaced by the new file, never written through.
TEST_F (AtomicFileWriterTest, TheNewFileIsPlainWithTheUsualModeAndReplacesALinkItself)
{
    const auto elsewhere = folder.getChildFile ("elsewhere.txt");
    ASSERT_TRUE (elsewhere.replaceWithText ("the link's destination"));
    const auto link = folder.getChildFile ("Linked.qrlnpreset");
    ASSERT_TRUE (elsewhere.createSymbolicLink (link, true));
    const auto dangling = folder.getChildFile ("Dangling.qrlnpreset");
    ASSERT_TRUE (folder.getChildFile ("nothing").createSymbolicLink (dangling, true));

    // The mask can only be read by setting it, so it is put back at once. The expected mode is
    // 0644 with the mask's bits cleared: a mask of 022 gives 0644.
    const auto mask = ::umask (022);
    ::umask (mask);

    // A plain file, a link to an existing file, and a link to nothing. After the write, each must
    // be a regular file of its own, checked with lstat so the link is not followed.
    for (const auto& file : { target, link, dangling })
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        ASSERT_TRUE (writeFileAtomically (file, bytesOf ("new")).wasOk());
        EXPECT_FALSE (file.isSymbolicLink());
        EXPECT_EQ (file.loadFileAsString(), "new");

        struct stat info
        {};
        ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISREG (info.st_mode));
        EXPECT_EQ (info.st_mode & 0777, 0644u & ~mask);
    }

    // The old link's destination is untouched.
    EXPECT_EQ (elsewhere.loadFileAsString(), "the link's destination");
}

// A writer that keeps what it finds never replaces anything at the target,
// even something that appears while it writes.
TEST_F (AtomicFileWriterTest, AWriterThatKeepsExistingFilesNeverReplacesOne)
{
    const auto fresh = folder.getChildFile ("Fresh.pdf");

    {
        // With keep, commit fails if anything exists at the target when it commits, even a file
        // made after the writer opened. The error names the path.
        AtomicFileWriter writer (fresh, AtomicFileWriter::ExistingTarget::keep);
        ASSERT_TRUE (writer.write ("new", 3));
        ASSERT_TRUE (fresh.replaceWithText ("appeared meanwhile"));
        const auto result = writer.commit();
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (fresh.getFullPathName())) << result.getErrorMessage();
    }

    EXPECT_EQ (fresh.loadFileAsString(), "appeared meanwhile");
    // The file that appeared survives, and the writer's own file is gone.
    EXPECT_EQ (namesIn (folder), juce::StringArray ("Fresh.pdf", "Kept.qrlnpreset"));

    const auto other = folder.getChildFile ("Other.pdf");
    AtomicFileWriter writer (other, AtomicFileWriter::ExistingTarget::keep);
    ASSERT_TRUE (writer.write ("new", 3));
    ASSERT_TRUE (writer.commit().wasOk());
    EXPECT_EQ (other.loadFileAsString(), "new");
}

// A writer dropped before it commits leaves nothing behind.
TEST_F (AtomicFileWriterTest, AnUncommittedWriterLeavesNoFile)
{
    {
        // While the writer lives, the folder holds two names: the old file and the writer's
        // unfinished file. Dropping the writer without a commit removes the second.
        AtomicFileWriter writer (folder.getChildFile ("Unfinished.qrlnpreset"), AtomicFileWriter::ExistingTarget::replace);
        ASSERT_TRUE (writer.getStatus().wasOk());
        ASSERT_TRUE (writer.write ("half", 4));
        EXPECT_EQ (namesIn (folder).size(), 2);
    }

    EXPECT_EQ (namesIn (folder), juce::StringArray ("Kept.qrlnpreset"));
}

// On a real file system that fills up, and with writes that stop short.
TEST_F (AtomicFileWriterTest, AFullDiskFailsTheWriteAndKeepsTheOldFile)
{
    // Records whether each fault could be set up. The test is skipped at the end rather than
    // failed when the small file system cannot be mounted.
    bool mounted = true;

    for (const auto fault : { hvk::test::DiskFault::smallFileSystem, hvk::test::DiskFault::writesStopShort })
    {
        SCOPED_TRACE (hvk::test::describe (fault));
        const auto small = folder.getChildFile ("small");

        const auto result = hvk::test::runWithFullDisk (fault, small, [&] (const hvk::test::FillDisk& fillDisk) {
            hvk::test::Problems problems;
            const auto kept = small.getChildFile ("Kept.qrlnpreset");
            // The first write must succeed before the disk is filled, so the failure that follows
            // comes from the filling.
            problems.expect (writeFileAtomically (kept, bytesOf (oldText)).wasOk(), "the first write failed");
            fillDisk (50000);
            // The names are taken after filling, so the comparison shows that the failed write
            // left nothing of its own.
            const auto names = namesIn (small);

            const auto written = writeFileAtomically (kept, newBytes());
            problems.expect (written.getErrorMessage() == "Cannot write \"" + kept.getFullPathName() + "\": No space left on device",
                             "the write says: " + written.getErrorMessage());
            problems.expect (kept.loadFileAsString() == oldText, "the old file now holds " + juce::String (kept.getSize()) + " bytes");
            problems.expect (namesIn (small) == names, "the folder holds " + namesIn (small).joinIntoString (", "));
            return problems.text();
        });

        mounted = mounted && result.ran;
        // An empty text means every expectation inside the callback held.
        EXPECT_EQ (result.problems, juce::String());
        // Removes the small folder before the next fault uses the same path.
        small.deleteRecursively();
    }

    if (! mounted)
        GTEST_SKIP() << "no file system can be mounted here: only the writes that stop short were tried";
}
