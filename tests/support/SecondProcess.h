#pragma once

// This test program started again as a second process, to run one test of
// it by name: for what only two processes show (a file both of them save, a
// child that runs as another user). JUCE's message thread does not survive a
// fork, so the child is a fresh program; it inherits the environment as it
// is when started (ScopedEnvironment sets what it needs).

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace hvk::test
{
    /** Waits until `file` exists, letting messages and timers run meanwhile;
        false past the deadline. */
    inline bool waitForFile (const juce::File& file, std::chrono::milliseconds deadline = std::chrono::seconds (20))
    {
        const auto stopAt = std::chrono::steady_clock::now() + deadline;
        while (! file.exists())
        {
            if (std::chrono::steady_clock::now() > stopAt)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return true;
    }

    class SecondProcess
    {
    public:
        /** The exit code of a child that cannot do its part here (a test to skip). */
        static constexpr int cannotRunHere = 77;

        /** Starts this program running only `testName` (its disabled tests
            included), its output going into `outputFile`. */
        SecondProcess (const std::string& testName, const juce::File& outputFile)
            : output (outputFile)
        {
            const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
            const auto filter = "--gtest_filter=" + testName;
            outputFile.getParentDirectory().createDirectory();
            const auto outputPath = outputFile.getFullPathName().toStdString();
            std::vector<char*> arguments { const_cast<char*> (program.c_str()), const_cast<char*> ("--gtest_also_run_disabled_tests"),
                                           const_cast<char*> (filter.c_str()), nullptr };

            // Only calls that are safe after a fork run in the child before exec.
            pid = ::fork();
            if (pid == 0)
            {
                const auto fd = ::open (outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0)
                {
                    ::dup2 (fd, STDOUT_FILENO);
                    ::dup2 (fd, STDERR_FILENO);
                }
                ::execv (program.c_str(), arguments.data());
                ::_exit (127);
            }
        }

        ~SecondProcess()
        {
            if (pid > 0 && ! ended)
            {
                ::kill (pid, SIGKILL);
                int status = 0;
                ::waitpid (pid, &status, 0);
            }
        }

        bool started() const { return pid > 0; }

        /** Whether the child has ended (or never started); does not wait. */
        bool hasEnded()
        {
            int status = 0;
            if (pid > 0 && ! ended && ::waitpid (pid, &status, WNOHANG) == pid)
            {
                ended = true;
                exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            }
            return pid <= 0 || ended;
        }

        /** Waits for the child to end, letting messages run; its exit code,
            or -1 when it did not exit by itself (killed past the deadline). */
        int waitForExit (std::chrono::milliseconds deadline = std::chrono::seconds (60))
        {
            const auto stopAt = std::chrono::steady_clock::now() + deadline;
            while (! hasEnded())
            {
                if (std::chrono::steady_clock::now() > stopAt)
                {
                    int status = 0;
                    ::kill (pid, SIGKILL);
                    ::waitpid (pid, &status, 0);
                    ended = true;
                    break;
                }

                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            }
            return exitCode;
        }

        /** What the child printed. */
        juce::String getOutput() const { return output.loadFileAsString(); }

    private:
        const juce::File output;
        pid_t pid = -1;
        bool ended = false;
        int exitCode = -1;
    };
} // namespace hvk::test
