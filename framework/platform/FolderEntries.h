#pragma once

#include <string>
#include <vector>

namespace hvk::platform
{
    /** One entry of a folder as the operating system names it. */
    struct RawFolderEntry
    {
        std::string name;           ///< the bytes of the name, in no checked encoding
        bool isFolder = false;      ///< a folder, or a link to one
        bool isRegularFile = false; ///< a regular file, or a link to one
    };

    /** The entries of the folder at `folderPath` (a path of UTF-8 bytes),
        read with the operating system's own calls so that names reach the
        caller as the bytes they are, before anything takes them for text.
        "." and ".." are left out; empty when the folder cannot be read.
        An entry that is neither folder nor regular file (a FIFO, a device,
        a socket, a dangling link or a link to one of those) is reported with
        both flags false.
        Stops after `largestCount` entries. Any thread. */
    std::vector<RawFolderEntry> readFolderEntries (const std::string& folderPath, size_t largestCount);
} // namespace hvk::platform
