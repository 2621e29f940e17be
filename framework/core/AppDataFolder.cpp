#include "core/AppDataFolder.h"

#include "platform/UserDataDirectory.h"

namespace hvk
{
    namespace
    {
        /** Creates the folder when needed; an invalid file when it is not a
            writable folder afterwards. */
        juce::File createWritableFolder (const juce::File& folder)
        {
            if (! isValidFile (folder))
                return {};

            if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
                return {};

            if (! folder.isDirectory() || ! folder.hasWriteAccess())
                return {};

            return folder;
        }
    } // namespace

    juce::File getAppDataFolder()
    {
        const auto userData = platform::getUserDataDirectory();
        if (! isValidFile (userData))
            return {};

        return createWritableFolder (userData.getChildFile (JucePlugin_Manufacturer)
                                         .getChildFile (JUCE_STRINGIFY (JucePlugin_CFBundleIdentifier)));
    }

    juce::File getAppDataSubfolder (const juce::String& name)
    {
        // Only a plain folder name: the result must stay inside the data folder.
        if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
            return {};

        const auto dataFolder = getAppDataFolder();
        if (! isValidFile (dataFolder))
            return {};

        return createWritableFolder (dataFolder.getChildFile (name));
    }
} // namespace hvk
