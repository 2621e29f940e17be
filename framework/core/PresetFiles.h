#pragma once

#include <juce_core/juce_core.h>

/** Preset files: names, locations and order.

    A preset is a file with the extension `presetFileExtension()` below the
    "Presets" folder of the data folder, holding exactly the bytes of a saved
    state. Its name is its path relative to "Presets" without the extension,
    with "/" between folder levels ("Drums/Tight"). */
namespace hvk
{
    /** "qrlnpreset": the build's four-letter plug-in code in lower case, then "preset". */
    const juce::String& presetFileExtension();

    /** The Presets folder inside the data folder, created when absent; an
        invalid juce::File when there is no usable data folder. */
    juce::File getPresetsFolder();

    /** The Init preset ("Init" directly inside Presets); an invalid
        juce::File when there is no Presets folder. */
    juce::File getInitPresetFile();

    /** Whether a preset name that came from outside (a state, a host rename,
        typed text) stays inside the Presets folder and is listed there:
        valid UTF-8, relative, "/"-separated non-empty parts none of which
        starts with "." (hidden files are never listed), no backslash, no
        control character or other character that XML cannot carry (a saved
        state holds the name), not starting with "~", and no longer than
        longestPresetNameLength characters. */
    bool isValidPresetName (const juce::String& name);

    /** Tells a user why `name`, which isValidPresetName refuses, is no preset name. */
    juce::String describeInvalidPresetName (const juce::String& name);

    /** The file for a preset name inside `presetsFolder`; an invalid
        juce::File for a name that isValidPresetName refuses. */
    juce::File presetFileForName (const juce::File& presetsFolder, const juce::String& name);

    /** A file's preset name: relative to `presetsFolder` when its path lies
        inside it (at any depth, judged by the path's text), otherwise its bare
        name; without the extension. Empty for a path that is not valid UTF-8. */
    juce::String presetNameForFile (const juce::File& presetsFolder, const juce::File& file);

    /** List order of preset files: names without extension in natural order
        (digit runs by value) ignoring case, then the extensions the same way.
        Negative when a sorts first. */
    int comparePresetFiles (const juce::File& a, const juce::File& b);
} // namespace hvk
