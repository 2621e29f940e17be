#pragma once

#include <juce_core/juce_core.h>

namespace hvk::platform
{
    /** The folder under which this user's application data lives: on Linux
        $XDG_CONFIG_HOME, else $HOME/.config; on macOS ~/Library/Application
        Support; elsewhere JUCE's user application data directory.

        Returns an invalid (empty) juce::File when the environment names no
        usable absolute folder (HOME unset, empty, relative or "/"), so that
        callers never fall back to the file-system root or the working folder.
        Creates nothing. Any thread. */
    juce::File getUserDataDirectory();

    /** The user's home folder from $HOME, or an invalid (empty) juce::File
        when HOME is unset, empty, relative, "/" or holds control characters.
        Creates nothing. Any thread. */
    juce::File getUserHomeDirectory();
} // namespace hvk::platform
