#include "core/PresetFiles.h"

#include "core/AppDataFolder.h"
#include "core/HardenedXmlReader.h"
#include "core/ParseGuard.h"

#include <cstring>
#include <optional>

namespace hvk
{
    namespace
    {
        juce::String pluginCodeText()
        {
            const auto code = static_cast<juce::uint32> (JucePlugin_PluginCode);
            juce::String text;
            for (int shift = 24; shift >= 0; shift -= 8)
                text += juce::String::charToString (static_cast<juce::juce_wchar> ((code >> shift) & 0xff));
            return text;
        }

        bool hasControlCharacter (const juce::String& text)
        {
            for (auto c : text)
                if (c < 0x20 || c == 0x7f)
                    return true;
            return false;
        }

        /** Whether the string's bytes are UTF-8: JUCE copies invalid bytes
            from outside into a string unchanged, and later string work runs
            past their end. */
        bool holdsValidUtf8 (const juce::String& text)
        {
            const auto* bytes = text.toRawUTF8();
            return isValidUtf8 (bytes, std::strlen (bytes));
        }

        /** The path of a file below `folder` relative to it, by its text alone:
            JUCE's own test walks up the parents and never ends on some names. */
        std::optional<juce::String> relativePathBelow (const juce::File& folder, const juce::File& file)
        {
            const auto root = folder.getFullPathName();
            const auto path = file.getFullPathName();
            const auto separator = juce::File::getSeparatorString();
            const auto prefix = root.endsWith (separator) ? root : root + separator;

            if (root.isEmpty() || path.length() <= prefix.length() || ! path.startsWith (prefix))
                return std::nullopt;

            return path.substring (prefix.length());
        }
    } // namespace

    const juce::String& presetFileExtension()
    {
        static const juce::String extension = pluginCodeText().toLowerCase() + "preset";
        return extension;
    }

    juce::File getPresetsFolder()
    {
        return getAppDataSubfolder ("Presets");
    }

    juce::File getInitPresetFile()
    {
        const auto presets = getPresetsFolder();
        if (! isValidFile (presets))
            return {};

        return presets.getChildFile ("Init").withFileExtension (presetFileExtension());
    }

    bool isValidPresetName (const juce::String& name)
    {
        if (! holdsValidUtf8 (name) || name.isEmpty() || name.length() > longestPresetNameLength
            || name.startsWithChar ('/') || name.startsWithChar ('~'))
            return false;

        // A name is stored in every saved state, so it holds nothing that
        // XML cannot carry: mended, it would no longer name its file.
        if (name.containsChar ('\\') || hasControlCharacter (name) || HardenedXmlReader::holdsUnwritableCharacter (name))
            return false;

        juce::StringArray parts;
        parts.addTokens (name, "/", "");

        // A name starting with "." would be saved as a hidden file, which no
        // listing shows; this also keeps out "." and "..".
        for (const auto& part : parts)
            if (part.isEmpty() || part.startsWithChar ('.'))
                return false;

        return true;
    }

    juce::String describeInvalidPresetName (const juce::String& name)
    {
        return "\"" + name + "\" cannot be a preset name. A preset name is one or more names separated by \"/\" "
                             "(\"Category/Presetname\"), none of them empty or starting with \".\", with no \"\\\", no control "
                             "character, no noncharacter U+FFFE or U+FFFF and no \"~\" at the start, "
                             "and at most "
               + juce::String (longestPresetNameLength) + " characters long.";
    }

    juce::File presetFileForName (const juce::File& presetsFolder, const juce::String& name)
    {
        if (! isValidFile (presetsFolder) || ! isValidPresetName (name))
            return {};

        // Appended rather than swapped in, so a name with a dot ("v1.2") keeps it.
        const auto file = presetsFolder.getChildFile (name + "." + presetFileExtension());
        return relativePathBelow (presetsFolder, file).has_value() ? file : juce::File();
    }

    juce::String presetNameForFile (const juce::File& presetsFolder, const juce::File& file)
    {
        if (! holdsValidUtf8 (file.getFullPathName()))
            return {};

        const auto extension = file.getFileExtension();

        if (isValidFile (presetsFolder))
            if (const auto relative = relativePathBelow (presetsFolder, file))
                // Only the system's separator: on Linux a backslash is part of a file name.
                return relative->replaceCharacter (juce::File::getSeparatorChar(), '/').dropLastCharacters (extension.length());

        return file.getFileNameWithoutExtension();
    }

    int comparePresetFiles (const juce::File& a, const juce::File& b)
    {
        if (const auto byName = a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension(), false))
            return byName;

        return a.getFileExtension().compareNatural (b.getFileExtension(), false);
    }
} // namespace hvk
