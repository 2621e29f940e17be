#include "fuzz/FuzzSupport.h"

#include "core/AppDataFolder.h"

#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

        /** Called by nftw after a folder's entries (FTW_DEPTH), and with
            links reported as links (FTW_PHYS): a folder is removed with
            rmdir, anything else, a link included, with unlink, which never
            follows it. */
        int removeEntry (const char* path, const struct stat*, int type, FTW*)
        {
            if (type == FTW_DP)
                rmdir (path);
            else
                unlink (path);

            return 0;
        }

        void removeUserFolder()
        {
            removeFolder (userFolder);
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

    void removeFolder (const std::string& path)
    {
        nftw (path.c_str(), removeEntry, 32, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    }
} // namespace fuzz
