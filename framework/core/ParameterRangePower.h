#pragma once

#include "core/ParameterRange.h"

namespace hvk
{
    /** A range on a power curve: normalised n maps to min + n^power * (max - min),
        so an exponent below 1 gives the lower values more of the scale. */
    class ParameterRangePower : public ParameterRange
    {
    public:
        ParameterRangePower (float minimum, float maximum, float exponent);

        /** Clamped to 0..1 before the curve, so values outside the bounds map to its ends. */
        float toNormalised (float value) const override;
        float fromNormalised (float normalised) const override;

        float power;
    };
} // namespace hvk
