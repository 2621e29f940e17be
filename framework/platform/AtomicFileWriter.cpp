/*
 * Carries out the writer in two ways: on Windows through a JUCE FileOutputStream and
 * TemporaryFile, elsewhere through a raw descriptor opened with O_EXCL, looped write calls, fsync
 * and rename. A writer is constructed, written to any number of times, then committed once. The
 * status keeps the first failure; fail() records it and discards the temporary file, so after a
 * failure nothing more is written and commit() returns that failure. writeFileAtomically checks
 * the target and its folder, then runs one writer over a whole memory block.
 */
#include "platform/AtomicFileWriter.h"

#include <algorithm>

#if ! JUCE_WINDOWS
    #include <atomic>
    #include <cerrno>
    #include <cstdio>
    #include <cstring>
    #include <fcntl.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace hvk::platform
{
    namespace
    {
        juce::String quoted (const juce::File& file)
        {
            return "\"" + file.getFullPathName() + "\"";
        }

        /** A hidden name beside the target that no listing shows, as JUCE's
            TemporaryFile makes it. */
        juce::File temporaryNameFor (const juce::File& target)
        {
            juce::Random random;
            // For a target "/a/b/preset.xml" this gives "/a/b/.preset_temp" plus a random hex
            // number plus ".xml"; it stays in the same folder, so the later rename stays on one
            // file system.
            return target.getSiblingFile ("." + target.getFileNameWithoutExtension() + "_temp"
                                          + juce::String::toHexString (random.nextInt()) + target.getFileExtension());
        }

#if ! JUCE_WINDOWS
        juce::String describe (int error)
        {
            return juce::String::fromUTF8 (std::strerror (error));
        }

        std::ptrdiff_t systemWrite (int descriptor, const void* data, size_t size)
        {
            return ::write (descriptor, data, size);
        }

        // Atomic so that a test swapping the function on one thread is seen by writers on other
        // threads; every write call loads it afresh.
        std::atomic<AtomicFileWriter::WriteFunction> writeFunction { &systemWrite };

        /** Renames without replacing anything at `to`; falls back to a hard
            link where the file system cannot rename that way. */
        int renameWithoutReplacing (const char* from, const char* to)
        {
            // RENAME_NOREPLACE makes the rename fail with EEXIST when the target already exists,
            // and both names stay as they were.
            if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
                return 0;

            // EINVAL or ENOSYS mean the flag or the call is not supported here; any other error,
            // EEXIST included, is the answer.
            if (errno != EINVAL && errno != ENOSYS)
                return -1;

            // link also fails with EEXIST on an existing target, so nothing is replaced on this
            // path either; the old name is removed only once the link has succeeded.
            if (::link (from, to) != 0)
                return -1;

            ::unlink (from);
            return 0;
        }

        /** Makes the rename itself durable. Best effort: by now the new file
            is in place and complete, whatever this answers. */
        void syncFolder (const juce::File& folder)
        {
            const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (descriptor < 0)
                return;

            ::fsync (descriptor);
            ::close (descriptor);
        }
#endif
    } // namespace

    juce::Result AtomicFileWriter::fail (const juce::String& reason)
    {
        // Only the first failure becomes the status; a later one still discards the temporary file
        // but returns the first message.
        if (status.wasOk())
            status = juce::Result::fail ("Cannot write " + quoted (target) + ": " + reason);

        discardTemporary();
        return status;
    }

#if JUCE_WINDOWS
    AtomicFileWriter::AtomicFileWriter (const juce::File& targetFile, ExistingTarget existingTarget)
        : target (targetFile), existing (existingTarget)
    {
        temporary = temporaryNameFor (target);
        temporaryFile = std::make_unique<juce::TemporaryFile> (target, temporary);
        stream = std::make_unique<juce::FileOutputStream> (temporary);

        if (stream->failedToOpen())
            fail (stream->getStatus().getErrorMessage());
    }

    AtomicFileWriter::~AtomicFileWriter()
    {
        discardTemporary();
    }

    void AtomicFileWriter::discardTemporary()
    {
        // The stream is closed before the TemporaryFile is released, since releasing it deletes
        // the temporary file.
        stream.reset();
        temporaryFile.reset();
    }

    bool AtomicFileWriter::write (const void* data, size_t size)
    {
        if (status.failed())
            return false;

        if (! stream->write (data, size) || stream->getStatus().failed())
            fail (stream->getStatus().failed() ? stream->getStatus().getErrorMessage() : "the disk took only part of the file");

        return status.wasOk();
    }

    juce::Result AtomicFileWriter::commit()
    {
        // An earlier failure is returned as it is; a second commit after a success fails without
        // touching the target.
        if (status.failed() || committed)
            return status.failed() ? status : juce::Result::fail ("Cannot write " + quoted (target) + " twice.");

        stream->flush();
        if (stream->getStatus().failed())
            return fail (stream->getStatus().getErrorMessage());

        stream.reset();

        if (existing == ExistingTarget::keep && target.exists())
            return fail ("there is already a file of that name.");

        if (! temporaryFile->overwriteTargetFileWithTemporary())
        {
            discardTemporary();
            return status = juce::Result::fail ("Cannot replace " + quoted (target) + ".");
        }

        committed = true;
        return juce::Result::ok();
    }
#else
    AtomicFileWriter::WriteFunction AtomicFileWriter::replaceWriteFunctionForTests (WriteFunction function)
    {
        // nullptr restores the system write; the previous function is handed back so that a test
        // can put it back afterwards.
        return writeFunction.exchange (function != nullptr ? function : &systemWrite);
    }

    AtomicFileWriter::AtomicFileWriter (const juce::File& targetFile, ExistingTarget existingTarget)
        : target (targetFile), existing (existingTarget)
    {
        // A name another writer took in the meantime is tried again under a
        // new one; O_EXCL never opens someone else's file, nor a link.
        for (int attempt = 0; attempt < 16; ++attempt)
        {
            temporary = temporaryNameFor (target);
            // O_EXCL makes open fail with EEXIST rather than open an existing name or follow a
            // link; the 0644 mode is reduced by the process umask.
            descriptor = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);

            // Stops on success or on any error other than EEXIST; after 16 taken names the
            // descriptor is still negative.
            if (descriptor >= 0 || errno != EEXIST)
                break;
        }

        if (descriptor < 0)
        {
            // errno is saved before strings and files are built, since building them may change
            // it.
            const auto error = errno;
            // The name is cleared so that discardTemporary() never unlinks a file this writer did
            // not create.
            temporary = juce::File();
            fail (describe (error));
        }
    }

    AtomicFileWriter::~AtomicFileWriter()
    {
        discardTemporary();
    }

    void AtomicFileWriter::discardTemporary()
    {
        if (descriptor >= 0)
        {
            ::close (descriptor);
            descriptor = -1;
        }

        // After a commit the temporary name refers to the target's file, so it must not be
        // unlinked.
        if (! committed && temporary != juce::File())
        {
            ::unlink (temporary.getFullPathName().toRawUTF8());
            temporary = juce::File();
        }
    }

    bool AtomicFileWriter::write (const void* data, size_t size)
    {
        if (status.failed())
            return false;

        // Bounded per call: Linux writes at most about 2 GB at once anyway.
        constexpr size_t largestWrite = 1 << 30;
        const auto* next = static_cast<const char*> (data);

        while (size > 0)
        {
            // A short count is normal: if 600 of 1000 bytes are taken, next moves on by 600 and
            // size drops to 400 for the next call.
            const auto written = writeFunction.load() (descriptor, next, std::min (size, largestWrite));

            if (written < 0 && errno == EINTR)
                continue;

            if (written < 0)
            {
                fail (describe (errno));
                return false;
            }

            // A regular file that takes nothing and reports no error has no room.
            if (written == 0)
            {
                fail (describe (ENOSPC));
                return false;
            }

            next += written;
            size -= static_cast<size_t> (written);
        }

        return true;
    }

    juce::Result AtomicFileWriter::commit()
    {
        // Checked before the status, so a second commit after a success still fails.
        if (committed)
            return juce::Result::fail ("Cannot write " + quoted (target) + " twice.");

        if (status.failed())
            return status;

        // Without the flush a crash soon after the rename could leave the
        // new name on an empty or cut file.
        if (::fsync (descriptor) != 0)
            return fail (describe (errno));

        const auto closed = ::close (descriptor);
        descriptor = -1;
        if (closed != 0 && errno != EINTR)
            return fail (describe (errno));

        const auto from = temporary.getFullPathName().toStdString();
        const auto to = target.getFullPathName().toStdString();

        if (existing == ExistingTarget::keep)
        {
            if (renameWithoutReplacing (from.c_str(), to.c_str()) != 0)
            {
                const auto error = errno;
                // committed is still false here, so this unlinks the temporary file and the target
                // stays as it was.
                discardTemporary();
                return status = juce::Result::fail (error == EEXIST ? quoted (target) + " already exists and is not replaced."
                                                                    : "Cannot move the new file to " + quoted (target) + ": " + describe (error));
            }
        }
        else if (::rename (from.c_str(), to.c_str()) != 0)
        {
            const auto error = errno;
            discardTemporary();
            return status = juce::Result::fail ("Cannot replace " + quoted (target) + ": " + describe (error));
        }

        committed = true;
        syncFolder (target.getParentDirectory());
        return juce::Result::ok();
    }
#endif

    juce::Result writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
    {
        if (target.getFullPathName().isEmpty() || ! juce::File::isAbsolutePath (target.getFullPathName()))
            return juce::Result::fail ("No file to write to.");

        if (target.isDirectory())
            return juce::Result::fail (quoted (target) + " is a folder.");

        // A folder that already exists does not fail; only a folder that cannot be made stops the
        // write.
        if (const auto folder = target.getParentDirectory().createDirectory(); folder.failed())
            return juce::Result::fail ("Cannot create the folder for " + quoted (target) + ": " + folder.getErrorMessage());

        AtomicFileWriter writer (target, AtomicFileWriter::ExistingTarget::replace);
        // The result of write() is not needed: a failed write leaves the writer failed, and
        // commit() returns that failure.
        writer.write (bytes.getData(), bytes.getSize());
        return writer.commit();
    }
} // namespace hvk::platform
