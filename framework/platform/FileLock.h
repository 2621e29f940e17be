#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace hvk::platform
{
    /** An advisory lock between processes, held on a lock file of its own
        (an flock on Linux) for as long as the object lives: processes that
        read and replace a shared file take it around the read and the write,
        so that no read-change-write of one process runs into another's.

        The lock file is created when absent (empty, never deleted: removing
        it while another process waits on it would hand out two locks) and
        may be deleted by hand while no process runs. Shared locks exclude
        only an exclusive one. Waiting is bounded: a lock held by a stuck
        process is given up after the timeout, and isLocked() is then false.
        Locks of the same process taken through different objects exclude
        each other too. Any thread; the object stays on the thread that made
        it. */
    class FileLock
    {
    public:
        enum class Mode
        {
            shared,   ///< readers: any number at once
            exclusive ///< one writer, no readers
        };

        /** Waits at most `timeoutMilliseconds` for the lock on `lockFile`. */
        FileLock (const juce::File& lockFile, Mode mode, int timeoutMilliseconds);

        /** Releases the lock. */
        ~FileLock();

        bool isLocked() const { return locked; }

        /** Why the lock is not held (the lock file cannot be opened, or
            another process held it past the timeout); empty while held. */
        const juce::String& getError() const { return error; }

    private:
        struct Handle;
        std::unique_ptr<Handle> handle;
        bool locked = false;
        juce::String error;

        JUCE_DECLARE_NON_COPYABLE (FileLock)
    };
} // namespace hvk::platform
