#include "core/PresetFiles.h"

#include "core/AppDataFolder.h"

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
        if (name.isEmpty() || name.startsWithChar ('/') || name.startsWithChar ('~'))
            return false;

        if (name.containsChar ('\\') || hasControlCharacter (name))
            return false;

        juce::StringArray parts;
        parts.addTokens (name, "/", "");

        for (const auto& part : parts)
            if (part.isEmpty() || part == "." || part == "..")
                return false;

        return true;
    }

    juce::String describeInvalidPresetName (const juce::String& name)
    {
        return "\"" + name + "\" cannot be a preset name. A preset name is one or more names separated by \"/\" "
               "(\"Category/Presetname\"), none of them empty, \".\" or \"..\", with no \"\\\" or control "
               "character and no \"~\" at the start.";
    }

    juce::File presetFileForName (const juce::File& presetsFolder, const juce::String& name)
    {
        if (! isValidFile (presetsFolder) || ! isValidPresetName (name))
            return {};

        // Appended rather than swapped in, so a name with a dot ("v1.2") keeps it.
        const auto file = presetsFolder.getChildFile (name + "." + presetFileExtension());
        return file.isAChildOf (presetsFolder) ? file : juce::File();
    }

    juce::String presetNameForFile (const juce::File& presetsFolder, const juce::File& file)
    {
        if (isValidFile (presetsFolder) && file.isAChildOf (presetsFolder))
        {
            const auto relative = file.getRelativePathFrom (presetsFolder).replaceCharacter ('\\', '/');
            const auto extension = file.getFileExtension();
            return extension.isEmpty() ? relative : relative.dropLastCharacters (extension.length());
        }

        return file.getFileNameWithoutExtension();
    }

    int comparePresetFiles (const juce::File& a, const juce::File& b)
    {
        if (const auto byName = a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension(), false))
            return byName;

        return a.getFileExtension().compareNatural (b.getFileExtension(), false);
    }

    juce::Result writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
    {
        if (! isValidFile (target) || ! juce::File::isAbsolutePath (target.getFullPathName()))
            return juce::Result::fail ("No file to write to.");

        if (target.isDirectory())
            return juce::Result::fail ("\"" + target.getFullPathName() + "\" is a folder.");

        if (const auto folder = target.getParentDirectory().createDirectory(); folder.failed())
            return juce::Result::fail ("Cannot create the folder for \"" + target.getFullPathName() + "\": " + folder.getErrorMessage());

        juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

        {
            juce::FileOutputStream out (temporary.getFile());
            if (! out.openedOk())
                return juce::Result::fail ("Cannot write \"" + target.getFullPathName() + "\": " + out.getStatus().getErrorMessage());

            out.write (bytes.getData(), bytes.getSize());
            out.flush();

            if (out.getStatus().failed())
                return juce::Result::fail ("Cannot write \"" + target.getFullPathName() + "\": " + out.getStatus().getErrorMessage());
        }

        if (! temporary.overwriteTargetFileWithTemporary())
            return juce::Result::fail ("Cannot replace \"" + target.getFullPathName() + "\".");

        return juce::Result::ok();
    }
} // namespace hvk
