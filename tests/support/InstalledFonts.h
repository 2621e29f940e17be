#pragma once

// What the system's font configuration holds, asked of fontconfig directly:
// tests of the editor's fallback to installed fonts run only where a font
// for their characters is installed, and say so where none is.
#include <juce_core/juce_core.h>

#include <fontconfig/fontconfig.h>

namespace testsupport
{
    /** The file of an installed font of outlines that holds `character`, or
        an empty string when none does. */
    inline juce::String installedFontFileFor (juce::juce_wchar character)
    {
        juce::String found;
        auto* pattern = FcPatternCreate();
        auto* characters = FcCharSetCreate();
        FcCharSetAddChar (characters, (FcChar32) character);
        FcPatternAddCharSet (pattern, FC_CHARSET, characters);
        FcPatternAddBool (pattern, FC_OUTLINE, FcTrue);
        auto* objects = FcObjectSetBuild (FC_FILE, nullptr);

        if (auto* fonts = FcFontList (nullptr, pattern, objects))
        {
            FcChar8* file = nullptr;
            if (fonts->nfont > 0 && FcPatternGetString (fonts->fonts[0], FC_FILE, 0, &file) == FcResultMatch)
                found = juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (file)));

            FcFontSetDestroy (fonts);
        }

        FcObjectSetDestroy (objects);
        FcCharSetDestroy (characters);
        FcPatternDestroy (pattern);
        return found;
    }

    /** The message a test skips with where no installed font has the character. */
    inline juce::String noInstalledFontMessage (juce::juce_wchar character)
    {
        return "no installed font of outlines holds U+" + juce::String::toHexString ((int) character).toUpperCase()
               + " (fc-list ':charset=" + juce::String::toHexString ((int) character) + "' lists none); "
               + "scripts/install-deps.sh installs fonts-wqy-microhei for it";
    }
} // namespace testsupport
