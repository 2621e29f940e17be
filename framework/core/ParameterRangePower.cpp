/*
 * Maps values on a power curve so one end of the range gets more of the 0..1 scale.
 */
#include "core/ParameterRangePower.h"

#include <cmath>

namespace hvk
{
    ParameterRangePower::ParameterRangePower (float minimum, float maximum, float exponent)
        : ParameterRange (minimum, maximum), power (exponent)
    {
    }

    float ParameterRangePower::toNormalised (float value) const
    {
        const auto linear = juce::jlimit (0.0f, 1.0f, (value - min) / span());
        // Example 0..100 with power 2: 25 gives linear 0.25 and normalised 0.5; fromNormalised
        // (0.5) gives 25 back.
        return std::pow (linear, 1.0f / power);
    }

    float ParameterRangePower::fromNormalised (float normalised) const
    {
        // Not clamped, so a normalised value outside 0..1 gives a value past the bounds.
        return std::pow (normalised, power) * (max - min) + min;
    }
} // namespace hvk
