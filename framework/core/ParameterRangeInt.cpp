/*
 * Maps whole numbers evenly over the 0..1 scale, rounding at both ends of the mapping, and shows
 * and reads values as integers. The step count is the number of whole numbers between the bounds.
 */
#include "core/ParameterRangeInt.h"

#include "core/ValueText.h"

#include <cmath>

namespace hvk
{
    ParameterRangeInt::ParameterRangeInt (float minimum, float maximum)
        : ParameterRange (minimum, maximum)
    {
    }

    float ParameterRangeInt::toNormalised (float value) const
    {
        // The value is rounded to the nearest whole number first, so with 0..10 a value of 2.6
        // maps as 3, giving 0.3.
        return (std::floor (value + 0.5f) - min) / span();
    }

    float ParameterRangeInt::fromNormalised (float normalised) const
    {
        // Rounds to the nearest whole number: with 0..10, 0.34 gives floor (3.9) = 3.
        return std::floor (span() * normalised + min + 0.5f);
    }

    juce::String ParameterRangeInt::valueToText (float value) const
    {
        if (const auto* name = findValueNameNear (value))
            return name->text;

        // Non-finite values skip the integer conversion below and go to the number formatter.
        if (! std::isfinite (value))
            return formatSignificant (value, digits, false, false);

        // Ties go to the even neighbour, as the C library rounds by default.
        return juce::String (static_cast<juce::int64> (std::nearbyint (value)));
    }

    float ParameterRangeInt::textToValue (const juce::String& text) const
    {
        if (const auto* name = findValueNameText (text))
            return name->value;

        // Typed text is parsed as an integer, so value names are the only words accepted.
        return static_cast<float> (readLeadingInteger (text));
    }

    int ParameterRangeInt::getNumSteps() const
    {
        // Counts the whole numbers between the bounds: 0..10 gives 11.5 truncated to 11.
        return static_cast<int> (span() + 1.5f);
    }
} // namespace hvk
