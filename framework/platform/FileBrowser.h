#pragma once

#include <juce_core/juce_core.h>

namespace hvk::platform
{
    /** What the preset menu calls the desktop's file browser in its reveal
        item: "file browser" on Linux, "finder" on macOS, "explorer" on Windows. */
    juce::String fileBrowserName();

    /** Opens `folder` in the desktop's file browser and returns at once.

        On Linux this runs the desktop's opener (xdg-open) with the path as
        one argument, through no shell, so no character of the path can change
        what runs. The opener process is kept until it has finished and then
        reaped. Fails, changing nothing, for anything but an existing folder
        given by its full path. Message thread. */
    juce::Result openFolderInFileBrowser (const juce::File& folder);
} // namespace hvk::platform
