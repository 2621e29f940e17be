#pragma once

#include "core/ParameterRange.h"

namespace hvk
{
    /** A two-sided power curve: `centre` sits at normalised 0.5, and each half
        follows the exponent towards its own bound. */
    class ParameterRangePowerSym : public ParameterRange
    {
    public:
        ParameterRangePowerSym (float minimum, float maximum, float centreValue, float exponent);

        float toNormalised (float value) const override;
        float fromNormalised (float normalised) const override;

        float centre;
        float power;
    };
} // namespace hvk
