#pragma once

#include <juce_core/juce_core.h>

namespace hvk
{
    /** The per-user data folder of this plug-in: <user data directory>/<maker>/<bundle id>,
        on Linux $XDG_CONFIG_HOME (else ~/.config)/Havelund/com.havelund.quorlin.
        It holds the Presets and ColorSchemes folders and the settings file.

        Created (with its parents) when absent. Returns an invalid (empty)
        juce::File when there is no usable home or the folder cannot be created
        or written; callers then write nothing. Any thread. */
    juce::File getAppDataFolder();

    /** The named folder inside the data folder ("Presets", "ColorSchemes"),
        created when absent; an invalid juce::File when that fails or the data
        folder itself is unusable. Any thread. */
    juce::File getAppDataSubfolder (const juce::String& name);

    /** Whether `file` names a real path (an invalid juce::File is empty). */
    inline bool isValidFile (const juce::File& file) { return file.getFullPathName().isNotEmpty(); }
} // namespace hvk
