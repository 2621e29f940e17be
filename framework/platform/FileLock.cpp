/*
 * Takes an advisory lock between processes on a lock file for as long as the object lives. On
 * Windows the lock is a named interprocess mutex whose name comes from a hash of the lower-cased
 * full path, so paths that differ only in case share one lock. Elsewhere the file is opened, and
 * created when absent, then locked with flock. flock is polled every 2 ms until the lock is taken,
 * a hard error occurs or the timeout passes. Closing the descriptor in Handle's destructor
 * releases the lock, and the error text stays empty while the lock is held.
 */
#include "platform/FileLock.h"

#include <chrono>
#include <thread>

#if ! JUCE_WINDOWS
    #include <cerrno>
    #include <cstring>
    #include <fcntl.h>
    #include <sys/file.h>
    #include <unistd.h>
#endif

namespace hvk::platform
{
#if JUCE_WINDOWS
    // Windows names its mutexes globally: a lock named after the file's path.
    struct FileLock::Handle
    {
        explicit Handle (const juce::File& lockFile)
            : lock ("hvk-" + juce::String::toHexString (lockFile.getFullPathName().toLowerCase().hashCode64())) {}

        juce::InterProcessLock lock;
        // Set only when enter succeeded, so the destructor never exits a mutex this object does
        // not hold.
        bool entered = false;
    };

    FileLock::FileLock (const juce::File& lockFile, Mode, int timeoutMilliseconds)
        : handle (std::make_unique<Handle> (lockFile))
    {
        handle->entered = locked = handle->lock.enter (timeoutMilliseconds);
        if (! locked)
            error = "\"" + lockFile.getFullPathName() + "\" stayed locked by another process.";
    }

    FileLock::~FileLock()
    {
        if (handle->entered)
            handle->lock.exit();
    }
#else
    struct FileLock::Handle
    {
        ~Handle()
        {
            if (descriptor >= 0)
                ::close (descriptor); // releases the lock
        }

        int descriptor = -1;
    };

    FileLock::FileLock (const juce::File& lockFile, Mode mode, int timeoutMilliseconds)
        : handle (std::make_unique<Handle>())
    {
        const auto path = lockFile.getFullPathName().toStdString();
        const auto quoted = "\"" + lockFile.getFullPathName() + "\"";

        // A lock file someone else created read-only still takes a lock
        // through a descriptor opened for reading.
        const auto flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        handle->descriptor = ::open (path.c_str(), O_RDWR | O_CREAT | flags, 0644);
        // EACCES means the file exists but may not be opened for writing; flock works on a
        // read-only descriptor too.
        if (handle->descriptor < 0 && errno == EACCES)
            handle->descriptor = ::open (path.c_str(), O_RDONLY | flags);

        if (handle->descriptor < 0)
        {
            error = "Cannot open the lock file " + quoted + ": " + juce::String::fromUTF8 (std::strerror (errno)) + ".";
            return;
        }

        // flock has no timeout of its own: a blocking call would wait on a
        // stuck process forever, so it is tried until the deadline.
        const auto operation = (mode == Mode::shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMilliseconds);

        for (;;)
        {
            if (::flock (handle->descriptor, operation) == 0)
            {
                locked = true;
                return;
            }

            const auto failure = errno;
            // EINTR (a signal) and EWOULDBLOCK (held elsewhere) are retried; any other error ends
            // the attempt at once.
            if (failure != EWOULDBLOCK && failure != EINTR)
            {
                error = "Cannot lock " + quoted + ": " + juce::String::fromUTF8 (std::strerror (failure)) + ".";
                return;
            }

            if (std::chrono::steady_clock::now() >= deadline)
            {
                error = quoted + " stayed locked by another process for " + juce::String (timeoutMilliseconds) + " ms.";
                return;
            }

            // Example: with a 1000 ms timeout the lock is tried at most about 500 times before
            // giving up.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    FileLock::~FileLock() = default;
#endif
} // namespace hvk::platform
