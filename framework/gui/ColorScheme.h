#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace hvk
{
    /** Stand-in for the editor's colour store until the full one arrives:
        knows only the colours the editor base reads and loads no files. */
    class ColorScheme
    {
    public:
        explicit ColorScheme (const juce::File& folder);

        /** False: this stand-in reads no scheme files. */
        bool loadScheme (const juce::String& name);

        /** The colour of `id`, else of `fallback` (when not empty), else 0. ARGB. */
        juce::uint32 getColor (const juce::String& id, const juce::String& fallback) const;


    private:
        std::map<juce::String, juce::uint32> colors;
    };
} // namespace hvk
