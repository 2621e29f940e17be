#pragma once

// Files that are not regular files, made on disk for real (FIFOs, sockets,
// links to devices), and two guards that keep a test that reads one of them
// by mistake from hanging the suite: a FIFO watchdog for tests on the
// message thread, and a child process with a deadline and a memory limit for
// reads that would never end.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace hvk::test
{
    /** The kinds of entry a folder can hold besides folders and regular files. */
    enum class SpecialFile
    {
        fifo,
        linkToFifo,
        linkToDevZero,
        socket,
        danglingLink,
    };

    /** A few words without "/", usable as a file name too. */
    inline const char* describe (SpecialFile kind)
    {
        switch (kind)
        {
            case SpecialFile::fifo: return "FIFO";
            case SpecialFile::linkToFifo: return "link to a FIFO";
            case SpecialFile::linkToDevZero: return "link to the zero device";
            case SpecialFile::socket: return "socket";
            case SpecialFile::danglingLink: return "dangling link";
        }
        return "";
    }

    /** Makes `file` (its folder too) as the given kind of entry. A linked FIFO
        lies beside it, named after it with ".target". */
    inline void makeSpecialFile (const juce::File& file, SpecialFile kind)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        const auto path = file.getFullPathName().toStdString();

        switch (kind)
        {
            case SpecialFile::fifo:
                ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0) << path;
                return;

            case SpecialFile::linkToFifo:
            {
                const auto target = path + ".target";
                ASSERT_EQ (::mkfifo (target.c_str(), 0600), 0) << target;
                ASSERT_EQ (::symlink (target.c_str(), path.c_str()), 0) << path;
                return;
            }

            case SpecialFile::linkToDevZero:
                ASSERT_EQ (::symlink ("/dev/zero", path.c_str()), 0) << path;
                return;

            case SpecialFile::danglingLink:
                ASSERT_EQ (::symlink ((path + ".gone").c_str(), path.c_str()), 0) << path;
                return;

            case SpecialFile::socket:
            {
                // A socket's path must fit in sockaddr_un: it is bound in a
                // short folder and then moved into place.
                char folder[] = "/tmp/qsockXXXXXX";
                ASSERT_NE (::mkdtemp (folder), nullptr);
                const auto bound = std::string (folder) + "/s";

                sockaddr_un address {};
                address.sun_family = AF_UNIX;
                std::snprintf (address.sun_path, sizeof (address.sun_path), "%s", bound.c_str());

                const auto fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
                ASSERT_GE (fd, 0);
                const auto boundOk = ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
                ::close (fd);
                ASSERT_TRUE (boundOk) << bound;
                ASSERT_EQ (::rename (bound.c_str(), path.c_str()), 0) << path;
                ::rmdir (folder);
                return;
            }
        }
    }

    /** Once `grace` has passed, opens each of `fifos` (or what they link
        to) for writing and closes it again, over and over until destroyed:
        a reader blocked in open() then reads an empty file and goes on, so a
        test that reads a FIFO by mistake fails (fired() is true) instead of
        hanging. Entries that are no FIFO are left alone. */
    class FifoWatchdog
    {
    public:
        explicit FifoWatchdog (const juce::Array<juce::File>& fifos, std::chrono::milliseconds grace = std::chrono::seconds (5))
            : thread ([this, fifos, grace] { watch (fifos, grace); })
        {
        }

        ~FifoWatchdog()
        {
            {
                const std::scoped_lock lock (mutex);
                stopping = true;
            }
            wake.notify_all();
            thread.join();
        }

        /** Whether the watchdog had to open a FIFO for some reader. */
        bool fired() const { return hasFired; }

    private:
        void watch (const juce::Array<juce::File>& fifos, std::chrono::milliseconds grace)
        {
            std::unique_lock lock (mutex);
            if (wake.wait_for (lock, grace, [this] { return stopping; }))
                return;

            while (! stopping)
            {
                for (const auto& fifo : fifos)
                {
                    const auto path = fifo.getFullPathName().toStdString();
                    struct stat info
                    {};
                    if (::stat (path.c_str(), &info) != 0 || ! S_ISFIFO (info.st_mode))
                        continue;

                    // Succeeds only while a reader waits in open().
                    if (const auto fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    {
                        hasFired = true;
                        ::close (fd);
                    }
                }

                wake.wait_for (lock, std::chrono::milliseconds (50), [this] { return stopping; });
            }
        }

        std::mutex mutex;
        std::condition_variable wake;
        bool stopping = false;
        std::atomic<bool> hasFired { false };
        std::thread thread;
    };

    /** How a child process of runInChild ended. */
    struct ChildEnd
    {
        bool exited = false; ///< it returned by itself
        int exitCode = -1;   ///< what `work` returned, when it exited
        bool overDeadline = false;
        bool overMemory = false;
    };

    /** Runs `work` in a forked child, which exits with its result; the child
        is killed when it runs past the deadline or its resident memory grows
        by more than `largestGrowth` bytes. For reads that would otherwise
        block the test or fill the machine's memory. `work` must not touch the
        window system or wait for the message thread: the child has only the
        calling thread. */
    inline ChildEnd runInChild (const std::function<int()>& work,
                                std::chrono::milliseconds deadline = std::chrono::seconds (5),
                                long largestGrowth = 256L * 1024 * 1024)
    {
        const auto residentBytes = [] (pid_t pid) {
            std::ifstream statm ("/proc/" + std::to_string (pid) + "/statm");
            long pagesTotal = 0, pagesResident = 0;
            statm >> pagesTotal >> pagesResident;
            return pagesResident * ::sysconf (_SC_PAGESIZE);
        };

        // The child starts with this process's pages.
        const auto startResident = residentBytes (::getpid());

        const auto pid = ::fork();
        if (pid == 0)
            ::_exit (work());

        ChildEnd end;
        if (pid < 0)
            return end;

        const auto stopAt = std::chrono::steady_clock::now() + deadline;

        for (;;)
        {
            int status = 0;
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                end.exited = WIFEXITED (status);
                end.exitCode = end.exited ? WEXITSTATUS (status) : -1;
                return end;
            }

            end.overDeadline = std::chrono::steady_clock::now() > stopAt;
            end.overMemory = residentBytes (pid) - startResident > largestGrowth;

            if (end.overDeadline || end.overMemory)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                return end;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }
} // namespace hvk::test
