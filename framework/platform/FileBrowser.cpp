#include "platform/FileBrowser.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace hvk::platform
{
    juce::String fileBrowserName()
    {
#if JUCE_MAC
        return "finder";
#elif JUCE_WINDOWS
        return "explorer";
#else
        return "file browser";
#endif
    }

#if JUCE_LINUX || JUCE_BSD
    namespace
    {
        /** Openers still running. Each one is asked on the next start whether
            it has finished, which also reaps it. */
        std::vector<std::unique_ptr<juce::ChildProcess>>& runningOpeners()
        {
            static std::vector<std::unique_ptr<juce::ChildProcess>> openers;
            return openers;
        }
    } // namespace
#endif

    juce::Result openFolderInFileBrowser (const juce::File& folder)
    {
        const auto path = folder.getFullPathName();

        if (! juce::File::isAbsolutePath (path) || ! folder.isDirectory())
            return juce::Result::fail ("\"" + path + "\" is no folder.");

#if JUCE_LINUX || JUCE_BSD
        auto& openers = runningOpeners();
        openers.erase (std::remove_if (openers.begin(), openers.end(), [] (const auto& opener) { return ! opener->isRunning(); }),
                       openers.end());

        auto opener = std::make_unique<juce::ChildProcess>();
        if (! opener->start (juce::StringArray { "xdg-open", path }, 0))
            return juce::Result::fail ("The desktop's opener (xdg-open) could not be started.");

        openers.push_back (std::move (opener));
        return juce::Result::ok();
#else
        return folder.startAsProcess() ? juce::Result::ok()
                                       : juce::Result::fail ("The file browser could not be started.");
#endif
    }
} // namespace hvk::platform
