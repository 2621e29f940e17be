// Arbitrary bytes as the per-user settings file, read as a new instance reads
// it: the shared file object is created (the first instance) and re-read from
// disk (every instance), then deleted with the last instance.

#include "fuzz/FuzzSupport.h"

#include "core/GlobalSettings.h"
#include "core/Identifiers.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto dataFolder = fuzz::initialise();
    const auto settingsFile = hvk::GlobalSettings::getSettingsFileLocation();

    // Set-aside copies of earlier inputs would pile up.
    for (const auto& kept : dataFolder.findChildFiles (juce::File::findFiles, false, "*.unreadable*"))
        kept.deleteFile();

    fuzz::writeBytes (settingsFile, data, size);

    {
        juce::ValueTree globalParams (hvk::id::globalparams);
        hvk::GlobalSettings settings (globalParams);
        settings.reloadSettingsFile();

        // Every key that reaches the tree must be usable as a property name.
        for (int i = 0; i < globalParams.getNumProperties(); ++i)
            if (globalParams.getPropertyName (i).toString().isEmpty())
                std::abort();
    }

    if (hvk::GlobalSettings::getSharedSettingsFile() != nullptr)
        std::abort();

    return 0;
}
