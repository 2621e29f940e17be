/*
 * Routes font lookups for the embedded family to the two loaded typefaces. The destructor releases
 * the icon and the typeface references explicitly, before the JUCE base class is destroyed.
 */
#include "LookNFeel.h"

#include "EmbeddedTypefaces.h"

namespace hvk
{
    LookNFeel::~LookNFeel()
    {
        // Released in declaration order, before the base goes.
        folderImage.reset();
        // Assigning nullptr drops this object's reference; a typeface is freed only when no other
        // pointer still holds it.
        regularTypeface = nullptr;
        boldTypeface = nullptr;
    }

    juce::Typeface::Ptr LookNFeel::getTypefaceForFont (const juce::Font& font)
    {
        if (const auto face = EmbeddedTypefaces::faceFor (font.getTypefaceName(), font.getTypefaceStyle()))
            if (auto candidate = *face == EmbeddedTypefaces::Face::bold ? boldTypeface : regularTypeface)
                return candidate;

        return juce::LookAndFeel_V3::getTypefaceForFont (font);
    }
} // namespace hvk
