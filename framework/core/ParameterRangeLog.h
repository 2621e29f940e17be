#pragma once

#include "core/ParameterRange.h"

namespace hvk
{
    /** A logarithmic range: equal ratios take equal parts of the scale.
        Needs min > 0 and max > min for finite results; values at or below 0
        map as 0.000001 does. */
    class ParameterRangeLog : public ParameterRange
    {
    public:
        ParameterRangeLog (float minimum, float maximum);

        float toNormalised (float value) const override;
        float fromNormalised (float normalised) const override;

        /** As the base, then refreshes the logarithm caches in every case. */
        void setRange (const std::pair<float, float>& bounds) override;

        // Derived from the bounds; never set on their own.
        float log2Min = 0.0f;
        float log2Ratio = 1.0f;
        float invLog2Ratio = 1.0f;

    private:
        void updateCaches() noexcept;
    };
} // namespace hvk
