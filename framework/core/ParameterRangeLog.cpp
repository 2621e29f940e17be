/*
 * Maps values logarithmically, so equal ratios take equal parts of the 0..1 scale, using base-2
 * logarithms of the bounds cached in fields. The caches are rebuilt in the constructor and after
 * every setRange.
 */
#include "core/ParameterRangeLog.h"

#include <algorithm>
#include <cmath>

namespace hvk
{
    ParameterRangeLog::ParameterRangeLog (float minimum, float maximum)
        : ParameterRange (minimum, maximum)
    {
        // Called here because the base constructor cannot reach this class; without it the cached
        // fields keep their defaults.
        updateCaches();
    }

    float ParameterRangeLog::toNormalised (float value) const
    {
        // The floor at 0.000001 keeps log2 finite for zero or negative values.
        return (std::log2 (std::max (value, 0.000001f)) - log2Min) * invLog2Ratio;
    }

    float ParameterRangeLog::fromNormalised (float normalised) const
    {
        return std::exp2 (normalised * log2Ratio + log2Min);
    }

    void ParameterRangeLog::setRange (const std::pair<float, float>& bounds)
    {
        ParameterRange::setRange (bounds);
        // Runs even when the base refused the bounds, which recomputes the same values.
        updateCaches();
    }

    void ParameterRangeLog::updateCaches() noexcept
    {
        log2Min = std::log2 (min);
        // Example 20..20000 Hz: log2Ratio is log2 (1000), so about 632 Hz, the geometric middle,
        // maps to 0.5.
        log2Ratio = std::log2 (max / min);
        invLog2Ratio = 1.0f / log2Ratio;
    }
} // namespace hvk
