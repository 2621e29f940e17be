// Arbitrary bytes as the names in a preset folder and a colour-scheme folder
// (a downloaded preset pack): each line of the input is a path of raw bytes
// below the folder, created with the system's own calls. The preset menu's
// walk and the names it makes must hold: every listed preset has a valid
// name, which maps back to its own file, and every listed scheme loads.

#include "fuzz/FuzzSupport.h"

#include "core/PresetFiles.h"
#include "core/PresetFolderScan.h"
#include "gui/look/ColorScheme.h"

#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
    constexpr size_t largestNumPaths = 16;
    constexpr size_t largestPartBytes = 200;

    const char* const schemeText = "<?xml version=\"1.0\"?><scheme><c id=\"x\" r=\"1\" g=\"2\" b=\"3\" a=\"255\"/></scheme>";

    std::vector<std::string> split (const std::string& text, char separator)
    {
        std::vector<std::string> parts;
        std::string::size_type start = 0;
        for (;;)
        {
            const auto end = text.find (separator, start);
            parts.push_back (text.substr (start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                return parts;
            start = end + 1;
        }
    }

    /** Creates the folders of a path and its last part as a file, all by
        raw bytes; parts the system cannot hold are skipped. */
    void createPath (const std::string& root, const std::string& path, const std::string& suffix, const char* content)
    {
        auto parts = split (path, '/');
        std::string current = root;

        for (size_t i = 0; i < parts.size(); ++i)
        {
            const auto& part = parts[i];
            if (part.empty() || part == "." || part == ".." || part.size() > largestPartBytes
                || part.find ('\0') != std::string::npos)
                return;

            current += "/" + part;

            if (i + 1 < parts.size())
            {
                mkdir (current.c_str(), 0700);
                continue;
            }

            const auto fd = open ((current + suffix).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
            if (fd >= 0)
            {
                const auto length = std::strlen (content);
                if (write (fd, content, length) != static_cast<ssize_t> (length))
                    std::abort();
                close (fd);
            }
        }
    }

    /** Leaves the folder empty: what an earlier input left would change
        what this one finds. */
    void empty (const juce::File& folder)
    {
        const auto path = folder.getFullPathName().toStdString();
        fuzz::removeFolder (path);

        std::error_code error;
        std::filesystem::create_directories (path, error);
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto dataFolder = fuzz::initialise();
    static const auto presets = hvk::getPresetsFolder();
    static const auto schemes = dataFolder.getChildFile ("FuzzSchemes");

    empty (presets);
    empty (schemes);

    const auto lines = split (std::string (reinterpret_cast<const char*> (data), size), '\n');
    for (size_t i = 0; i < lines.size() && i < largestNumPaths; ++i)
    {
        // The first byte picks the kind of file the rest names.
        if (lines[i].empty())
            continue;

        const auto kind = lines[i].front() % 3;
        const auto path = lines[i].substr (1);

        if (kind == 0)
            createPath (presets.getFullPathName().toStdString(), path, "." + hvk::presetFileExtension().toStdString(), "");
        else if (kind == 1)
            createPath (presets.getFullPathName().toStdString(), path, "", "");
        else
            createPath (schemes.getFullPathName().toStdString(), path, "", schemeText);
    }

    hvk::PresetFolderScan scan ("*." + hvk::presetFileExtension(), presets);
    for (const auto& file : scan.collectFiles (presets, 0))
    {
        const auto name = hvk::presetNameForFile (presets, file);
        if (! hvk::isValidPresetName (name) || hvk::presetFileForName (presets, name) != file)
            std::abort();

        hvk::comparePresetFiles (file, presets);
    }

    hvk::ColorScheme scheme (schemes);
    juce::StringArray names;
    scheme.listSchemes (names);

    for (const auto& name : names)
        if (! scheme.loadScheme (name))
            std::abort();

    return 0;
}
