/*
 * Names the platform's file browser for menu text and opens a folder in it: on Linux and BSD
 * through the desktop opener, elsewhere by starting the folder itself as a process. Both paths
 * refuse a relative path, or anything but an existing folder, before anything is launched.
 */
#include "platform/FileBrowser.h"

#include "platform/DesktopOpener.h"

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

    juce::Result openFolderInFileBrowser (const juce::File& folder)
    {
        const auto path = folder.getFullPathName();

        if (! juce::File::isAbsolutePath (path) || ! folder.isDirectory())
            return juce::Result::fail ("\"" + path + "\" is no folder.");

#if JUCE_LINUX || JUCE_BSD
        // The error names the first word of the opener's command line for this path.
        if (! openWithDesktop (path))
            return juce::Result::fail ("The folder could not be opened:\n" + path + "\n\n"
                                       + desktopOpenerCommand (path)[0] + ", the desktop's opener, could not be run.");

        return juce::Result::ok();
#else
        return folder.startAsProcess() ? juce::Result::ok()
                                       : juce::Result::fail ("The file browser could not be started.");
#endif
    }
} // namespace hvk::platform
