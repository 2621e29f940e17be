/*
 * Builds fonts by the embedded family name and the style "Regular" at heights 10, 13 and 15;
 * typeface lookup then turns that name into a face.
 */
#include "gui/look/FontHelpers.h"

#include "gui/look/EmbeddedTypefaces.h"

namespace hvk
{
    namespace
    {
        juce::Font regularFont (float height)
        {
            return juce::Font (embeddedFamilyName, "Regular", height);
        }
    } // namespace

    juce::Font fontRegular10() { return regularFont (10.0f); }
    juce::Font fontRegular13() { return regularFont (13.0f); }
    juce::Font fontRegular15() { return regularFont (15.0f); }
} // namespace hvk
