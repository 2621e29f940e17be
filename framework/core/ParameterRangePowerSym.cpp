/*
 * Maps values on two power curves that meet at the centre value, which sits at normalised 0.5.
 */
#include "core/ParameterRangePowerSym.h"

#include <cmath>

namespace hvk
{
    ParameterRangePowerSym::ParameterRangePowerSym (float minimum, float maximum, float centreValue, float exponent)
        : ParameterRange (minimum, maximum), centre (centreValue), power (exponent)
    {
    }

    float ParameterRangePowerSym::toNormalised (float value) const
    {
        // Example -1..1, centre 0, power 2: 0.25 gives 0.5 + 0.5 * 0.5 = 0.75.
        if (value >= centre)
            return 0.5f + 0.5f * std::pow ((value - centre) / (max - centre), 1.0f / power);

        // Both differences are negative below the centre, so their ratio is positive and pow stays
        // real: -0.25 gives 0.25.
        return 0.5f - 0.5f * std::pow ((value - centre) / (min - centre), 1.0f / power);
    }

    float ParameterRangePowerSym::fromNormalised (float normalised) const
    {
        // y runs from -1 at normalised 0 through 0 at the centre to 1 at normalised 1.
        const auto y = 2.0f * normalised - 1.0f;

        if (y >= 0.0f)
            return centre + (max - centre) * std::pow (y, power);

        // The lower half raises -y, so the base of pow is never negative.
        return centre + (min - centre) * std::pow (-y, power);
    }
} // namespace hvk
