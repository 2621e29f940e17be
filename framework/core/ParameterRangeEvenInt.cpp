/*
 * Makes an integer range produce, show and read even numbers only, reusing the integer mapping for
 * toNormalised and the step count.
 */
#include "core/ParameterRangeEvenInt.h"

#include "core/ValueText.h"

#include <cmath>

namespace hvk
{
    ParameterRangeEvenInt::ParameterRangeEvenInt (float minimum, float maximum)
        : ParameterRangeInt (minimum, maximum)
    {
    }

    float ParameterRangeEvenInt::fromNormalised (float normalised) const
    {
        // Rounds to the nearest whole number first, e.g. 0..10 at 0.3 gives floor (3.5) = 3.
        const auto rounded = std::floor (span() * normalised + min + 0.5f);

        // Non-finite results are passed on, since fmod of an infinity would turn them into NaN.
        if (! std::isfinite (rounded))
            return rounded;

        // An odd result is raised by one, so 3 becomes 4 and -3 becomes -2.
        return std::fmod (rounded, 2.0f) != 0.0f ? rounded + 1.0f : rounded;
    }

    juce::String ParameterRangeEvenInt::valueToText (float value) const
    {
        if (const auto* name = findValueNameNear (value))
            return name->text;

        if (! std::isfinite (value))
            return formatSignificant (value, digits, false, false);

        // Halving, adding just over a half and truncating raises an odd value: 3 gives trunc
        // (2.0001) = 2, shown as 4, while 2 gives trunc (1.5001) = 1, shown as 2.
        const auto half = std::trunc (static_cast<double> (value * 0.5f + 0.5001f));
        return juce::String (static_cast<juce::int64> (2.0 * half));
    }

    float ParameterRangeEvenInt::textToValue (const juce::String& text) const
    {
        if (const auto* name = findValueNameText (text))
            return name->value;

        const auto typed = static_cast<float> (readLeadingInteger (text));
        // std::round sends halves away from zero, so a typed 3 becomes 4 and 5 becomes 6.
        return 2.0f * std::round (typed / 2.0f);
    }
} // namespace hvk
