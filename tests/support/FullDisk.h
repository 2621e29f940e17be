#pragma once

// A disk that fills up while a file is written, two ways: a real, small file
// system (a tmpfs mounted in a private mount namespace of a forked child, so
// that no other process ever sees it and nothing is left mounted), and, where
// this process may not mount, writes that stop short at the one place the
// plug-in writes whole files (AtomicFileWriter's test seam).

#include "platform/AtomicFileWriter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace hvk::test
{
    enum class DiskFault
    {
        smallFileSystem, ///< a 256 KiB tmpfs at the folder, then nearly filled by another file
        writesStopShort  ///< the writer's writes stop with ENOSPC, the first one cut short
    };

    inline const char* describe (DiskFault fault)
    {
        return fault == DiskFault::smallFileSystem ? "a small file system that fills up" : "writes that stop short";
    }

    /** Collects what a check found wrong, as text that can cross a process boundary. */
    struct Problems
    {
        juce::StringArray found;

        void expect (bool condition, const juce::String& what)
        {
            if (! condition)
                found.add (what);
        }

        juce::String text() const { return found.joinIntoString ("\n"); }
    };

    /** Makes the writer's writes stop with ENOSPC once `room` bytes are
        taken; the write that crosses the limit is cut short first. */
    class StoppingWrites
    {
    public:
        explicit StoppingWrites (size_t roomInBytes)
        {
            room() = roomInBytes;
            previous = platform::AtomicFileWriter::replaceWriteFunctionForTests (&write);
        }

        ~StoppingWrites() { platform::AtomicFileWriter::replaceWriteFunctionForTests (previous); }

        StoppingWrites (const StoppingWrites&) = delete;
        StoppingWrites& operator= (const StoppingWrites&) = delete;

    private:
        static std::atomic<size_t>& room()
        {
            static std::atomic<size_t> bytes { 0 };
            return bytes;
        }

        static std::ptrdiff_t write (int descriptor, const void* data, size_t size)
        {
            const auto left = room().load();
            if (left == 0)
            {
                errno = ENOSPC;
                return -1;
            }

            const auto written = ::write (descriptor, data, std::min (size, left));
            if (written > 0)
                room() -= static_cast<size_t> (written);
            return written;
        }

        platform::AtomicFileWriter::WriteFunction previous = nullptr;
    };

    /** What runWithFullDisk found: whether the fault could be made here,
        and the problems the body reported (empty when none). */
    struct FullDiskRun
    {
        bool ran = false;
        juce::String problems;
    };

    /** Fills the disk so that about `bytesLeft` bytes still fit. */
    using FillDisk = std::function<void (size_t bytesLeft)>;

    /** The body sets up what it needs in `folder`, calls `fillDisk` when the
        disk should be full, then acts and checks, and returns its Problems'
        text. `folder` is created when absent.

        With DiskFault::smallFileSystem the body runs in a forked child of
        its own, in a private mount namespace with a 256 KiB tmpfs mounted at
        `folder`; `fillDisk` writes a file "filler"
        there that leaves `bytesLeft`, rounded down to whole pages. The
        child's answer comes back through a pipe; `ran` is false where this
        process may not mount (not root, no namespaces). The parent waits
        for the child with a deadline and never sees the mount.

        With DiskFault::writesStopShort the body runs here, and `fillDisk`
        lets the writer take `bytesLeft` more bytes, through StoppingWrites. */
    inline FullDiskRun runWithFullDisk (DiskFault fault, const juce::File& folder, const std::function<juce::String (const FillDisk& fillDisk)>& body)
    {
        if (! folder.createDirectory())
            return { true, "cannot create " + folder.getFullPathName() };

        if (fault == DiskFault::writesStopShort)
        {
            std::unique_ptr<StoppingWrites> stopping;
            const auto problems = body ([&stopping] (size_t bytesLeft) { stopping = std::make_unique<StoppingWrites> (bytesLeft); });
            return { true, problems };
        }

        int pipeEnds[2];
        if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
            return { true, "no pipe" };

        constexpr int cannotMount = 77;
        const auto child = ::fork();

        if (child == 0)
        {
            ::close (pipeEnds[0]);
            const auto path = folder.getFullPathName().toStdString();

            if (::unshare (CLONE_NEWNS) != 0 || ::mount ("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount ("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0)
                ::_exit (cannotMount);

            const auto problems = body ([&path, &folder] (size_t bytesLeft) {
                struct statvfs space
                {};
                if (::statvfs (path.c_str(), &space) != 0)
                    return;

                const auto free = static_cast<size_t> (space.f_bavail) * space.f_frsize;
                const std::vector<char> filler (free > bytesLeft ? free - bytesLeft : 0, 'x');
                folder.getChildFile ("filler").replaceWithData (filler.data(), filler.size());
            });

            const auto text = problems.toStdString();
            for (size_t sent = 0; sent < text.size();)
            {
                const auto n = ::write (pipeEnds[1], text.data() + sent, text.size() - sent);
                if (n <= 0)
                    break;
                sent += static_cast<size_t> (n);
            }

            ::_exit (problems.isEmpty() ? 0 : 1);
        }

        ::close (pipeEnds[1]);
        if (child < 0)
        {
            ::close (pipeEnds[0]);
            return { true, "cannot fork" };
        }

        // The pipe ends when the child exits; reading it never blocks past that.
        std::string answer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        ::fcntl (pipeEnds[0], F_SETFL, O_NONBLOCK);
        int status = 0;
        bool exited = false;

        while (! exited)
        {
            char buffer[4096];
            for (auto n = ::read (pipeEnds[0], buffer, sizeof (buffer)); n > 0; n = ::read (pipeEnds[0], buffer, sizeof (buffer)))
                answer.append (buffer, static_cast<size_t> (n));

            exited = ::waitpid (child, &status, WNOHANG) == child;

            if (! exited && std::chrono::steady_clock::now() > deadline)
            {
                ::kill (child, SIGKILL);
                ::waitpid (child, &status, 0);
                ::close (pipeEnds[0]);
                return { true, "the child did not finish within its deadline" };
            }

            if (! exited)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        char buffer[4096];
        for (auto n = ::read (pipeEnds[0], buffer, sizeof (buffer)); n > 0; n = ::read (pipeEnds[0], buffer, sizeof (buffer)))
            answer.append (buffer, static_cast<size_t> (n));
        ::close (pipeEnds[0]);

        if (WIFEXITED (status) && WEXITSTATUS (status) == cannotMount)
            return { false, {} };

        if (! WIFEXITED (status) || WEXITSTATUS (status) > 1)
            return { true, "the child ended abnormally (status " + juce::String (status) + ")" };

        return { true, juce::String::fromUTF8 (answer.c_str()) };
    }

    /** The names in a folder, hidden ones too, sorted. */
    inline juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        return names;
    }
} // namespace hvk::test
