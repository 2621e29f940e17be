#include "core/FolderListing.h"

#include "core/ParseGuard.h"
#include "platform/FolderEntries.h"

#include <mutex>
#include <set>
#include <string>

namespace hvk
{
    namespace
    {
        /** Logs a passed-over name the first time it is met. The path is
            written with its bad bytes as escapes, so the log line is text. */
        void reportOnce (const std::string& folderPath, const std::string& name)
        {
            static std::mutex mutex;
            static std::set<std::string> reported;

            const auto path = folderPath + "/" + name;
            {
                const std::scoped_lock lock (mutex);
                if (! reported.insert (path).second)
                    return;
            }

            juce::String shown;
            for (const auto c : path)
            {
                const auto byte = static_cast<unsigned char> (c);
                shown += byte >= 0x20 && byte < 0x7f ? juce::String::charToString (static_cast<juce::juce_wchar> (byte))
                                                     : "\\x" + juce::String::toHexString (static_cast<int> (byte)).paddedLeft ('0', 2);
            }

            juce::Logger::writeToLog (juce::String (JucePlugin_Name) + ": \"" + shown
                                      + "\" is left out: its name is not valid UTF-8 text.");
        }

        /** The entry `name` inside `folder`. getChildFile alone would take a
            name starting with "~" for a home folder ("~", "~root") and leave
            the folder; behind "./" it stays a name. */
        juce::File entryInside (const juce::File& folder, const juce::String& name)
        {
            return folder.getChildFile ("./" + name);
        }
    } // namespace

    std::vector<FolderListing::Entry> FolderListing::list (const juce::File& folder, size_t largestCount, size_t* entriesRead)
    {
        std::vector<Entry> entries;

        const auto folderPath = folder.getFullPathName().toStdString();
        if (folderPath.empty() || ! isValidUtf8 (folderPath.data(), folderPath.size()))
            return entries;

        const auto raw = platform::readFolderEntries (folderPath, largestCount);
        if (entriesRead != nullptr)
            *entriesRead = raw.size();

        for (const auto& entry : raw)
        {
            if (entry.name.empty() || entry.name.front() == '.' || ! (entry.isFolder || entry.isRegularFile))
                continue;

            if (! isValidUtf8 (entry.name.data(), entry.name.size()))
            {
                reportOnce (folderPath, entry.name);
                continue;
            }

            entries.push_back ({ entryInside (folder, juce::String::fromUTF8 (entry.name.data(), static_cast<int> (entry.name.size()))),
                                 entry.isFolder });
        }

        return entries;
    }
} // namespace hvk
