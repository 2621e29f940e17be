#include "platform/DesktopOpener.h"

#include <algorithm>
#include <memory>
#include <vector>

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

        auto opener = std::make_unique<juce::ChildProcess>();

        // No output is read: the opener's messages would only fill a pipe.
        if (! opener->start (desktopOpenerCommand (target), 0))
            return false;

        runningOpeners().push_back (std::move (opener));
        return true;
    }
} // namespace hvk::platform
