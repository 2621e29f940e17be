/*
 * Lists a folder's entries by raw name, with a folder flag and a regular-file flag, and stops at
 * the given count. Windows goes through JUCE's directory iterator. Elsewhere opendir and readdir
 * are used directly, and links, or entries whose type the file system does not report, are
 * resolved with stat.
 */
#include "platform/FolderEntries.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
#else
    #include <dirent.h>
    #include <sys/stat.h>
#endif

namespace hvk::platform
{
    std::vector<RawFolderEntry> readFolderEntries (const std::string& folderPath, size_t largestCount)
    {
        std::vector<RawFolderEntry> entries;

#if JUCE_WINDOWS
        // Windows hands out UTF-16 names, which JUCE turns into valid text.
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (juce::String::fromUTF8 (folderPath.c_str())), false, "*",
                                                                juce::File::findFilesAndDirectories))
        {
            // Checked before each entry is added, so the list holds at most largestCount entries
            // and none for zero.
            if (entries.size() >= largestCount)
                break;

            entries.push_back ({ entry.getFile().getFileName().toStdString(), entry.isDirectory(), ! entry.isDirectory() });
        }
#else
        auto* folder = opendir (folderPath.c_str());
        if (folder == nullptr)
            return entries;

        while (entries.size() < largestCount)
        {
            const auto* entry = readdir (folder);
            if (entry == nullptr)
                break;

            const std::string name (entry->d_name);
            if (name == "." || name == "..")
                continue;

            // Links are followed: users link preset libraries kept elsewhere.
            auto isFolder = entry->d_type == DT_DIR;
            // Some file systems report DT_UNKNOWN instead of a type; such entries are stat'ed like
            // links.
            auto isRegularFile = entry->d_type == DT_REG;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            {
                struct stat info
                {};
                // stat follows the link; a dangling link fails here and gets both flags false.
                const auto found = stat ((folderPath + "/" + name).c_str(), &info) == 0;
                isFolder = found && S_ISDIR (info.st_mode);
                isRegularFile = found && S_ISREG (info.st_mode);
            }

            entries.push_back ({ name, isFolder, isRegularFile });
        }

        closedir (folder);
#endif

        return entries;
    }
} // namespace hvk::platform
