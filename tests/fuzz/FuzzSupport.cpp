#include "fuzz/FuzzSupport.h"

#include "core/AppDataFolder.h"

#include <cstdlib>
#include <string>

namespace fuzz
{
    namespace
    {
        /** Swallows log lines: a set-aside settings file is logged on every run. */
        class SilentLogger : public juce::Logger
        {
            void logMessage (const juce::String&) override {}
        };

        std::string userFolder;

        void removeUserFolder()
        {
            juce::File (userFolder).deleteRecursively();
        }
    } // namespace

    juce::File initialise()
    {
        static const auto dataFolder = [] {
            std::string folderTemplate = "/tmp/quorlin-fuzz-home-XXXXXX";
            if (mkdtemp (folderTemplate.data()) == nullptr)
                std::abort();

            userFolder = folderTemplate;
            std::atexit (removeUserFolder);

            setenv ("HOME", userFolder.c_str(), 1);
            setenv ("XDG_CONFIG_HOME", (userFolder + "/.config").c_str(), 1);

            juce::MessageManager::getInstance();

            static SilentLogger logger;
            juce::Logger::setCurrentLogger (&logger);

            return hvk::getAppDataFolder();
        }();

        return dataFolder;
    }

    void writeBytes (const juce::File& file, const uint8_t* data, size_t size)
    {
        if (! file.replaceWithData (data, size) && size > 0)
            std::abort();

        if (size == 0 && ! file.replaceWithText ({}))
            std::abort();
    }
} // namespace fuzz
