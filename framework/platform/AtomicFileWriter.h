#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace hvk::platform
{
    /** Writes one whole file under a hidden temporary name beside its target
        and moves it into place only once every byte is on disk, so that a
        reader sees either the old file or the complete new one.

        Every write is checked to its last byte: a write that stops short (a
        full disk, a quota, an I/O error) fails the writer, and from then on
        nothing more is written. commit() flushes the temporary file to disk
        before renaming it over the target. A writer that fails, or is
        destroyed without committing, removes its temporary file and leaves
        whatever was at the target untouched.

        The file gets the mode a new file gets (0644 under the umask). A
        link at the target is replaced by the new file, never written
        through. The target's folder must exist: the writer does not create
        it. One writer belongs to one thread at a time. */
    class AtomicFileWriter
    {
    public:
        /** What commit() does when something already has the target's name. */
        enum class ExistingTarget
        {
            replace, ///< the new file takes its place
            keep     ///< commit() fails and the existing entry stays
        };

        /** Opens the temporary file in `target`'s folder; check getStatus(). */
        AtomicFileWriter (const juce::File& target, ExistingTarget existingTarget);

        /** Removes the temporary file unless commit() moved it into place. */
        ~AtomicFileWriter();

        AtomicFileWriter (const AtomicFileWriter&) = delete;
        AtomicFileWriter& operator= (const AtomicFileWriter&) = delete;

        /** OK while the file could be opened and every write so far was
            complete; otherwise the first failure, naming the target and the
            system's reason. */
        juce::Result getStatus() const { return status; }

        /** Appends `size` bytes from `data`: all of them, or the writer
            fails. Returns whether the writer is still OK. */
        bool write (const void* data, size_t size);

        /** Flushes the file to disk, closes it and moves it to the target.
            Call it once; the result says whether the target now holds every
            byte written. */
        juce::Result commit();

#if ! JUCE_WINDOWS
        /** The call that hands bytes to the system: ::write's contract
            (bytes written, or -1 with errno set). */
        using WriteFunction = std::ptrdiff_t (*) (int descriptor, const void* data, size_t size);

        /** For tests only: makes every writer in the process write through
            `function` (nullptr: ::write again), so that a test can make the
            disk fill part-way through a file. Returns the previous function. */
        static WriteFunction replaceWriteFunctionForTests (WriteFunction function);
#endif

    private:
        juce::Result fail (const juce::String& reason);
        void discardTemporary();

        const juce::File target;
        const ExistingTarget existing;
        juce::File temporary;
        juce::Result status = juce::Result::ok();
        bool committed = false;

#if JUCE_WINDOWS
        std::unique_ptr<juce::TemporaryFile> temporaryFile;
        std::unique_ptr<juce::FileOutputStream> stream;
#else
        int descriptor = -1;
#endif
    };

    /** Writes `bytes` as the whole content of `target` through an
        AtomicFileWriter that replaces what is there, creating the target's
        folder when absent. Fails, saying why, for an invalid or relative
        target, a folder at the target, a folder that cannot be made, and
        any write, flush or rename that does not complete; the old file is
        then untouched and no temporary file is left. Any thread. */
    juce::Result writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes);
} // namespace hvk::platform
