#include "platform/DesktopOpener.h"

#include <algorithm>
#include <memory>
#include <vector>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    #include <unistd.h>
#endif

namespace hvk::platform
{
    namespace
    {
        /** Openers still running. A child process must be waited for once it
            ends, or it lingers as a zombie for the rest of the host's life;
            isRunning() does that wait for the ones that have ended. */
        std::vector<std::unique_ptr<juce::ChildProcess>>& runningOpeners()
        {
            static std::vector<std::unique_ptr<juce::ChildProcess>> openers;
            return openers;
        }

        void reapFinishedOpeners()
        {
            auto& openers = runningOpeners();
            openers.erase (std::remove_if (openers.begin(), openers.end(),
                                           [] (const auto& opener) { return ! opener->isRunning(); }),
                           openers.end());
        }

        /** Whether execvp would find `program`: a path of its own, or an
            executable file in one of PATH's folders (the C library's default
            folders when PATH is unset). */
        bool isInstalled (const juce::String& program)
        {
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
            const auto isExecutableFile = [] (const juce::File& file) {
                return file.existsAsFile() && access (file.getFullPathName().toRawUTF8(), X_OK) == 0;
            };

            if (program.containsChar ('/'))
                return isExecutableFile (juce::File::getCurrentWorkingDirectory().getChildFile (program));

            const char* searchPath = std::getenv ("PATH");

            for (const auto& folder : juce::StringArray::fromTokens (searchPath != nullptr ? searchPath : "/bin:/usr/bin", ":", {}))
                if (juce::File::isAbsolutePath (folder) && isExecutableFile (juce::File (folder).getChildFile (program)))
                    return true;

            return false;
#else
            juce::ignoreUnused (program);
            return true;
#endif
        }
    } // namespace

    juce::StringArray desktopOpenerCommand (const juce::String& target)
    {
#if JUCE_LINUX || JUCE_BSD
        return { "xdg-open", target };
#elif JUCE_MAC
        return { "open", target };
#else
        return { "explorer", target };
#endif
    }

    bool openWithDesktop (const juce::String& target)
    {
        if (target.isEmpty())
            return false;

        reapFinishedOpeners();

        const auto command = desktopOpenerCommand (target);
        if (! isInstalled (command[0]))
            return false;

        auto opener = std::make_unique<juce::ChildProcess>();

        // No output is read: the opener's messages would only fill a pipe.
        if (! opener->start (command, 0))
            return false;

        runningOpeners().push_back (std::move (opener));
        return true;
    }
} // namespace hvk::platform
