#pragma once

#include <juce_core/juce_core.h>

#include <set>
#include <string>

namespace hvk
{
    /** One walk over a tree of preset folders, as the preset menu and the
        previous/next arrows make it on the message thread.

        Symbolic links are followed, since users link preset libraries kept
        elsewhere, but every real folder is read once per walk, and the walk
        stops for good once it has read a budget of folders, of folder entries
        or of preset files: a link to "/" or a loop of links ends quickly
        instead of walking the file system. Hidden files and folders are left
        out, and so are names that are not valid UTF-8 (FolderListing). Any
        thread; one object per walk, not shared. */
    class PresetFolderScan
    {
    public:
        /** Sub-folder levels read below the starting folder. */
        static constexpr int deepestLevel = 6;
        /** Preset files listed in one walk. */
        static constexpr int largestFileCount = 65536;
        /** Folders read in one walk. */
        static constexpr int largestFolderCount = 512;
        /** Folder entries (of any kind) read in one walk. */
        static constexpr int largestEntryCount = 131072;

        /** `wildcard`: one pattern or several separated by ";" ("*.qrlnpreset"),
            matched ignoring case. `presetsFolder`, when given, is the top of
            the preset tree, which files below it are named from (so entries
            directly inside it whose names start with "~" are passed over);
            without it, and outside it, a file is named by its bare name, as
            the loader names it. */
        explicit PresetFolderScan (const juce::String& wildcard, const juce::File& presetsFolder = {});

        struct Listing
        {
            juce::Array<juce::File> folders; ///< sub-folders not read before in this walk that may hold presets that load
            juce::Array<juce::File> files;   ///< files matching the wildcard whose preset names load
        };

        /** The direct contents of `folder`, which lies `depth` levels below the
            starting folder, each list sorted with comparePresetFiles. Empty when
            depth is beyond deepestLevel, the folder was read before in this
            walk (under any path), or a budget is spent. */
        Listing list (const juce::File& folder, int depth);

        /** Every matching file from `folder` down, depth first: a folder's
            sub-folders with all they hold come before its own files. */
        juce::Array<juce::File> collectFiles (const juce::File& folder, int depth);

        /** Whether the walk stopped at one of its budgets. */
        bool budgetSpent() const { return spent; }

        int countFilesFound() const { return filesFound; }
        int countFoldersRead() const { return static_cast<int> (foldersRead.size()); }
        int countEntriesRead() const { return entriesRead; }

    private:
        juce::StringArray patterns;
        juce::File presetsFolder;
        std::set<std::string> foldersRead;
        int filesFound = 0;
        int entriesRead = 0;
        bool spent = false;

        bool matchesWildcard (const juce::String& fileName) const;
        bool markAsRead (const juce::File& folder);
        void collectInto (juce::Array<juce::File>& files, const juce::File& folder, int depth);
    };
} // namespace hvk
