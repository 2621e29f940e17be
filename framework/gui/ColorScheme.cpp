/*
 * Holds a fixed map from colour ids to ARGB values, filled in the constructor. The folder argument
 * and loadScheme's name are ignored. A lookup tries the id, then the fallback id, then returns 0.
 */
#include "ColorScheme.h"

namespace hvk
{
    ColorScheme::ColorScheme (const juce::File&)
    {
        colors = { { "selectionlist", 0xFF7FBF7Fu },
                   { "popupbackground", 0xFFFFFFFFu },
                   { "popuptext", 0xFF000000u },
                   { "tooltiptext", 0xFF000000u },
                   { "tooltipbackground", 0xFFFFE8BEu } };
    }

    bool ColorScheme::loadScheme (const juce::String&)
    {
        return false;
    }

    juce::uint32 ColorScheme::getColor (const juce::String& id, const juce::String& fallback) const
    {
        if (const auto found = colors.find (id); found != colors.end())
            return found->second;

        if (fallback.isNotEmpty())
            if (const auto found = colors.find (fallback); found != colors.end())
                return found->second;

        // 0 is fully transparent black in ARGB.
        return 0;
    }
} // namespace hvk
