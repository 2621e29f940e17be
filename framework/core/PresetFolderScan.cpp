#include "core/PresetFolderScan.h"

#include "core/FolderListing.h"
#include "core/PresetFiles.h"

#include <filesystem>

namespace hvk
{
    namespace
    {
        struct PresetOrder
        {
            static int compareElements (const juce::File& a, const juce::File& b)
            {
                // Names that differ only in case ("c", "C") are two files on
                // Linux: a fixed order between them keeps stepping predictable.
                if (const auto order = comparePresetFiles (a, b))
                    return order;

                return a.getFileName().compare (b.getFileName());
            }
        };

        /** Whether a preset inside `folder` can have a name that loads: the
            folder's own path in the tree, read as part of a preset name, is
            one. A file name is appended, so that a dot in the folder's name
            starts no extension. */
        bool mayHoldLoadablePresets (const juce::File& presetsFolder, const juce::File& folder)
        {
            return isValidPresetName (presetNameForFile (presetsFolder, folder.getChildFile ("x")));
        }
    } // namespace

    PresetFolderScan::PresetFolderScan (const juce::String& wildcard, const juce::File& treeTop)
        : presetsFolder (treeTop)
    {
        patterns.addTokens (wildcard, ";", "");
        patterns.trim();
        patterns.removeEmptyStrings();
    }

    bool PresetFolderScan::matchesWildcard (const juce::String& fileName) const
    {
        for (const auto& pattern : patterns)
            if (fileName.matchesWildcard (pattern, true))
                return true;

        return false;
    }

    bool PresetFolderScan::markAsRead (const juce::File& folder)
    {
        // The real path names the folder whatever chain of links led here.
        std::error_code error;
        const auto real = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
        if (error)
            return false;

        return foldersRead.insert (real.string()).second;
    }

    PresetFolderScan::Listing PresetFolderScan::list (const juce::File& folder, int depth)
    {
        Listing listing;

        if (depth > deepestLevel || spent)
            return listing;

        if (static_cast<int> (foldersRead.size()) >= largestFolderCount || filesFound >= largestFileCount)
        {
            spent = true;
            return listing;
        }

        if (! folder.isDirectory() || ! markAsRead (folder))
            return listing;

        // One entry past the budget tells a spent budget from an exact fit.
        const auto entriesLeft = static_cast<size_t> (largestEntryCount - entriesRead);
        size_t numRead = 0;
        const auto entries = FolderListing::list (folder, entriesLeft + 1, &numRead);

        if (numRead > entriesLeft)
        {
            spent = true;
            entriesRead = largestEntryCount;
        }
        else
        {
            entriesRead += static_cast<int> (numRead);
        }

        for (const auto& entry : entries)
        {
            // The loader names a preset after its path and refuses what
            // isValidPresetName refuses ("~" at the top, a backslash, U+FFFE
            // or U+FFFF anywhere): judged by that one rule here, whatever is
            // listed loads, and a folder all of whose presets would be
            // refused is not read.
            if (entry.isFolder)
            {
                if (mayHoldLoadablePresets (presetsFolder, entry.file))
                    listing.folders.add (entry.file);
            }
            else if (matchesWildcard (entry.file.getFileName())
                     && isValidPresetName (presetNameForFile (presetsFolder, entry.file)))
            {
                if (filesFound >= largestFileCount)
                {
                    spent = true;
                    break;
                }

                listing.files.add (entry.file);
                ++filesFound;
            }
        }

        PresetOrder order;
        listing.folders.sort (order);
        listing.files.sort (order);
        return listing;
    }

    juce::Array<juce::File> PresetFolderScan::collectFiles (const juce::File& folder, int depth)
    {
        juce::Array<juce::File> files;
        collectInto (files, folder, depth);
        return files;
    }

    void PresetFolderScan::collectInto (juce::Array<juce::File>& files, const juce::File& folder, int depth)
    {
        const auto listing = list (folder, depth);

        for (const auto& subfolder : listing.folders)
            collectInto (files, subfolder, depth + 1);

        files.addArray (listing.files);
    }
} // namespace hvk
