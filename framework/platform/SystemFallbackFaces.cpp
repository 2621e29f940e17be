/*
 * Finds, for a character and a weight, a face from the installed fonts that has a glyph for it,
 * with every call under one mutex. findFaceFor first asks the faces already kept. On its first
 * call it builds the Fontconfig helper. It then refuses characters the helper's coverage lacks,
 * pairs already searched for in vain, and calls past either limit; otherwise it runs search.
 * search takes a few candidates from the helper, and openOrShare opens each one or reuses a face
 * kept for the other weight, keeping it only when the face itself has the glyph. Where fontconfig
 * is absent the helper refuses every character.
 */
#include "platform/SystemFallbackFaces.h"

#if JUCE_LINUX || JUCE_BSD
    #include <fontconfig/fontconfig.h>
#endif

namespace hvk
{
    namespace
    {
        juce::uint64 keyOf (juce::juce_wchar character, bool bold)
        {
            // Widened to 64 bits before the shift, so no bit of the character is lost; the weight
            // takes the low bit, so 'A' (0x41) gives 0x83 bold and 0x82 regular.
            return (juce::uint64) (juce::uint32) character << 1 | (bold ? 1u : 0u);
        }

        /** Fonts fontconfig lists whose charset FreeType may disagree with are
            passed over after this many in one search. */
        constexpr int maxCandidatesPerSearch = 4;
    } // namespace

#if JUCE_LINUX || JUCE_BSD
    /** A configuration of fontconfig's own (the host's stays untouched) and
        the characters any installed font of outlines holds. */
    struct SystemFallbackFaces::Fontconfig
    {
        // Loads a configuration and caches of its own, then merges the charsets of every outline
        // font it lists into coverage. If the load fails, coverage stays null and anyFontHas
        // refuses every character.
        Fontconfig()
            : config (FcInitLoadConfigAndFonts())
        {
            if (config == nullptr)
                return;

            coverage = FcCharSetCreate();
            auto* pattern = FcPatternCreate();
            FcPatternAddBool (pattern, FC_OUTLINE, FcTrue);
            auto* objects = FcObjectSetBuild (FC_CHARSET, nullptr);

            if (auto* fonts = FcFontList (config, pattern, objects))
            {
                for (int i = 0; i < fonts->nfont; ++i)
                {
                    FcCharSet* characters = nullptr;
                    if (FcPatternGetCharSet (fonts->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch)
                        FcCharSetMerge (coverage, characters, nullptr);
                }

                FcFontSetDestroy (fonts);
            }

            FcObjectSetDestroy (objects);
            FcPatternDestroy (pattern);
        }

        ~Fontconfig()
        {
            if (coverage != nullptr)
                FcCharSetDestroy (coverage);

            if (config != nullptr)
                FcConfigDestroy (config);
        }

        bool anyFontHas (juce::juce_wchar character) const
        {
            return coverage != nullptr && FcCharSetHasChar (coverage, (FcChar32) character);
        }

        struct Candidate
        {
            juce::String file;
            long faceIndex;
        };

        /** The fonts of outlines that hold the character, best first, as
            fontconfig sorts them for a sans-serif of this weight. */
        std::vector<Candidate> candidatesFor (juce::juce_wchar character, bool bold, int maxCount) const
        {
            std::vector<Candidate> found;
            auto* pattern = FcPatternCreate();
            auto* characters = FcCharSetCreate();
            FcCharSetAddChar (characters, (FcChar32) character);
            FcPatternAddCharSet (pattern, FC_CHARSET, characters);
            FcCharSetDestroy (characters);
            FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
            FcPatternAddInteger (pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
            // The configuration's substitutions and then the defaults are applied before sorting,
            // so the order follows the user's settings.
            FcConfigSubstitute (config, pattern, FcMatchPattern);
            FcDefaultSubstitute (pattern);

            FcResult result = FcResultNoMatch;

            // FcFalse keeps every font rather than trimming the sorted set; the loop then keeps
            // only fonts whose own charset holds the character, that are outlines and name a file,
            // stopping at maxCount.
            if (auto* sorted = FcFontSort (config, pattern, FcFalse, nullptr, &result))
            {
                for (int i = 0; i < sorted->nfont && (int) found.size() < maxCount; ++i)
                {
                    auto* font = sorted->fonts[i];
                    FcCharSet* fontCharacters = nullptr;
                    FcBool outline = FcFalse;
                    FcChar8* file = nullptr;
                    int index = 0;

                    if (FcPatternGetCharSet (font, FC_CHARSET, 0, &fontCharacters) != FcResultMatch
                        || ! FcCharSetHasChar (fontCharacters, (FcChar32) character)
                        || FcPatternGetBool (font, FC_OUTLINE, 0, &outline) != FcResultMatch || ! outline
                        || FcPatternGetString (font, FC_FILE, 0, &file) != FcResultMatch)
                        continue;

                    // A font without an index keeps face 0.
                    FcPatternGetInteger (font, FC_INDEX, 0, &index);
                    found.push_back ({ juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (file))), (long) index });
                }

                FcFontSetDestroy (sorted);
            }

            FcPatternDestroy (pattern);
            return found;
        }

        FcConfig* config = nullptr;
        FcCharSet* coverage = nullptr;

        JUCE_DECLARE_NON_COPYABLE (Fontconfig)
    };
#else
    /** No system lookup here: every character is refused. */
    struct SystemFallbackFaces::Fontconfig
    {
        bool anyFontHas (juce::juce_wchar) const { return false; }

        struct Candidate
        {
            juce::String file;
            long faceIndex;
        };

        std::vector<Candidate> candidatesFor (juce::juce_wchar, bool, int) const { return {}; }
    };
#endif

    SystemFallbackFaces::SystemFallbackFaces()
        : SystemFallbackFaces (Limits())
    {
    }

    SystemFallbackFaces::SystemFallbackFaces (Limits limitsToUse)
        : limits (limitsToUse)
    {
    }

    SystemFallbackFaces::~SystemFallbackFaces() = default;

    MemoryTypeface::Ptr SystemFallbackFaces::findFaceFor (juce::juce_wchar character, bool bold)
    {
        const std::lock_guard<std::mutex> held (lock);

        // Entries are scanned in the order they were added, so the first kept face with the glyph
        // wins.
        for (const auto& entry : entries)
            if (entry.bold == bold && entry.face->hasGlyphFor (character))
                return entry.face;

        if (! fontconfigTried)
        {
            // Set before the build, so the helper is made at most once, even when it ends with no
            // coverage.
            fontconfigTried = true;
            fontconfig = std::make_unique<Fontconfig>();
        }

        if (fontconfig == nullptr || ! fontconfig->anyFontHas (character))
            return nullptr;

        const auto key = keyOf (character, bold);

        // Refusals by the limits are not added to unfound; only a search that ran and failed is.
        if (unfound.count (key) != 0 || numSearches >= limits.maxSearches || numFaces >= limits.maxFaces)
            return nullptr;

        auto face = search (character, bold);

        if (face == nullptr)
            unfound.insert (key);

        return face;
    }

    MemoryTypeface::Ptr SystemFallbackFaces::search (juce::juce_wchar character, bool bold)
    {
        // Counted before the search, so a search that finds nothing still uses up one of
        // limits.maxSearches.
        ++numSearches;

        for (const auto& candidate : fontconfig->candidatesFor (character, bold, maxCandidatesPerSearch))
            if (auto face = openOrShare (candidate.file, candidate.faceIndex, bold, character))
                return face;

        return nullptr;
    }

    MemoryTypeface::Ptr SystemFallbackFaces::openOrShare (const juce::String& file, long faceIndex, bool bold, juce::juce_wchar character)
    {
        MemoryTypeface::Ptr face;

        for (const auto& entry : entries)
        {
            if (entry.file == file && entry.faceIndex == faceIndex)
            {
                // Already serving this weight, it lacks the character in
                // FreeType's eyes whatever fontconfig says.
                if (entry.bold == bold)
                    return nullptr;

                // A face opened for the other weight is shared: no new file is opened and numFaces
                // does not grow.
                face = entry.face;
            }
        }

        if (face == nullptr)
        {
            // Checked again because one search may try several candidates, each of which could
            // open a file.
            if (numFaces >= limits.maxFaces)
                return nullptr;

            face = MemoryTypeface::open (juce::File (file), faceIndex);

            if (face == nullptr)
                return nullptr;

            ++numFaces;
        }

        // fontconfig's charset is not taken on trust: the face must itself report the glyph before
        // it is kept.
        if (! face->hasGlyphFor (character))
            return nullptr;

        // One entry per weight, so a face serving both weights appears twice, once with each bold
        // value.
        entries.push_back ({ face, bold, file, faceIndex });
        return face;
    }

    int SystemFallbackFaces::getNumSearches() const
    {
        // Read under the lock that serialises findFaceFor.
        const std::lock_guard<std::mutex> held (lock);
        return numSearches;
    }

    int SystemFallbackFaces::getNumFaces() const
    {
        const std::lock_guard<std::mutex> held (lock);
        return numFaces;
    }
} // namespace hvk
