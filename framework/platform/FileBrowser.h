#pragma once

#include <juce_core/juce_core.h>

namespace hvk::platform
{
    /** What the preset menu calls the desktop's file browser in its reveal
        item: "file browser" on Linux, "finder" on macOS, "explorer" on Windows. */
    juce::String fileBrowserName();

    /** Opens `folder` in the desktop's file browser and returns at once.

        On Linux this hands the path to openWithDesktop (xdg-open, the path
        as one argument, through no shell). Fails, changing nothing, for
        anything but an existing folder given by its full path, and, naming
        the folder, when the opener cannot be started (not installed).
        Message thread. */
    juce::Result openFolderInFileBrowser (const juce::File& folder);
} // namespace hvk::platform
