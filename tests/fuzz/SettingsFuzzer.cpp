// Arbitrary bytes as the per-user settings file, read as a new instance reads
// it: the shared file object is created (the first instance) and re-read from
// disk (every instance), then deleted with the last instance. The read stays
// within the reading time limit, and a file that is read is written in a form
// that reads back to the same values and the same bytes.

#include "fuzz/FuzzSupport.h"

#include "core/GlobalSettings.h"
#include "core/Identifiers.h"

#include <cstdlib>
#include <memory>

namespace
{
    void expectWrittenFileReadsBack (const juce::File& file)
    {
        // A negative delay: the objects never save by themselves.
        hvk::SettingsFile read (file, -1);
        if (! read.save())
            std::abort();

        const auto written = file.loadFileAsString();
        hvk::SettingsFile readAgain (file, -1);
        if (hvk::SettingsFile::check (file) != hvk::SettingsFile::ReadResult::read
            || readAgain.getAllProperties() != read.getAllProperties())
            std::abort();

        if (! readAgain.save() || file.loadFileAsString() != written)
            std::abort();
    }
} // namespace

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
        std::unique_ptr<hvk::GlobalSettings> settings;

        {
            const fuzz::TimeLimit limit ("reading the settings file", fuzz::readingLimit);
            settings = std::make_unique<hvk::GlobalSettings> (globalParams);
            settings->reloadSettingsFile();
        }

        // Every key that reaches the tree must be usable as a property name.
        for (int i = 0; i < globalParams.getNumProperties(); ++i)
            if (globalParams.getPropertyName (i).toString().isEmpty())
                std::abort();
    }

    if (hvk::GlobalSettings::getSharedSettingsFile() != nullptr)
        std::abort();

    // A file that was not set aside was accepted.
    if (settingsFile.existsAsFile())
        expectWrittenFileReadsBack (settingsFile);

    return 0;
}
