#pragma once

#include "platform/FallbackFaces.h"

#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace hvk
{
    /** Faces of the fonts installed on the system for characters the
        editor's own faces lack, chosen as the desktop chooses them: Linux
        asks fontconfig for a sans-serif face that holds the character, in
        the order of the user's font configuration; other systems find none.

        Nothing is loaded until the first character is asked for. Then
        fontconfig reads its configuration and caches once and notes which
        characters any installed font of outlines holds, so a character no
        font has is refused at once, without a search. A face found is
        opened once and asked first for every later character, so a text in
        one script costs one search. Searches and open faces are capped
        (`Limits`): a text of thousands of distinct characters cannot make
        the lookups, the open files or the memory grow past them; characters
        beyond them draw as the editor's faces draw them.

        Any thread; calls are serialised. */
    class SystemFallbackFaces : public FallbackFaces
    {
    public:
        struct Limits
        {
            int maxFaces = 16;    ///< faces opened, both weights together
            int maxSearches = 64; ///< fontconfig searches, found or not
        };

        SystemFallbackFaces();
        explicit SystemFallbackFaces (Limits limitsToUse);
        ~SystemFallbackFaces() override;

        MemoryTypeface::Ptr findFaceFor (juce::juce_wchar character, bool bold) override;

        /** How many fontconfig searches ran so far, and how many faces are open. */
        int getNumSearches() const;
        int getNumFaces() const;

    private:
        struct Fontconfig;

        struct Entry
        {
            MemoryTypeface::Ptr face;
            bool bold;
            juce::String file;
            long faceIndex;
        };

        MemoryTypeface::Ptr search (juce::juce_wchar character, bool bold);
        MemoryTypeface::Ptr openOrShare (const juce::String& file, long faceIndex, bool bold, juce::juce_wchar character);

        const Limits limits;
        mutable std::mutex lock;
        std::unique_ptr<Fontconfig> fontconfig; ///< null until first needed
        bool fontconfigTried = false;
        std::vector<Entry> entries;               ///< in the order found; a character goes to the first that has it
        std::unordered_set<juce::uint64> unfound; ///< (character, weight) searched for in vain
        int numFaces = 0;
        int numSearches = 0;

        JUCE_DECLARE_NON_COPYABLE (SystemFallbackFaces)
    };
} // namespace hvk
