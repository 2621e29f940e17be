#include "LookNFeel.h"

namespace hvk
{
    LookNFeel::~LookNFeel()
    {
        // Released in declaration order, before the base goes.
        folderImage.reset();
        regularTypeface = nullptr;
        boldTypeface = nullptr;
    }

    juce::Typeface::Ptr LookNFeel::getTypefaceForFont (const juce::Font& font)
    {
        const auto& family = font.getTypefaceName();

        if (family == juce::Font::getDefaultSansSerifFontName() || family == familyName)
        {
            const auto wantsBold = font.getTypefaceStyle().indexOfWholeWordIgnoreCase ("Bold") >= 0;
            if (auto candidate = wantsBold ? boldTypeface : regularTypeface)
                return candidate;
        }

        return juce::LookAndFeel_V3::getTypefaceForFont (font);
    }
} // namespace hvk
