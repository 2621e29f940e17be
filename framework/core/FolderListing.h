#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace hvk
{
    /** The entries of a folder that may become juce::Files and names on
        screen: the folder is read with the operating system's own calls,
        and a name that is not valid UTF-8 (overlong forms and surrogates
        included) is passed over before JUCE makes a string of it, with one
        line in the log per name for the life of the process. Hidden entries
        (names starting with ".") are left out too, and so is anything that
        is neither a folder nor a regular file (FIFOs, devices, sockets,
        dangling links and links to those): reading one could block or never
        end. A name starting with "~" is a plain name inside the folder, never
        a home folder. Any thread. */
    class FolderListing
    {
    public:
        struct Entry
        {
            juce::File file;
            bool isFolder = false;
        };

        /** At most `largestCount` entries of the folder are looked at;
            `entriesRead` (when given) counts them, passed-over ones included. */
        static std::vector<Entry> list (const juce::File& folder, size_t largestCount, size_t* entriesRead = nullptr);
    };
} // namespace hvk
