#pragma once

#include "gui/graph/DisplayAxis.h"

namespace hvk
{
    class ParameterRange;

    /** An axis that spaces values as a parameter range's normalised scale
        does, so a skewed range draws skewed. Values beyond the range's ends
        map to its ends. `min` and `max` are only the owner's record of the
        range's bounds; the conversions go through the range itself. */
    class DisplayAxisParameterRange : public DisplayAxis
    {
    public:
        /** The range is not owned and must outlive the axis. */
        explicit DisplayAxisParameterRange (const ParameterRange& range);

        void update() override;

        void valuesToPixels (const double* values, float* pixels, int count) const override;
        void pixelsToValues (const float* pixels, double* values, int count) const override;
        void valuesToPixels (const float* values, float* pixels, int count) const override;
        void pixelsToValues (const float* pixels, float* values, int count) const override;

        const ParameterRange* range;
        float span = 100.0f;       ///< pixelEnd - pixelStart
        float inverseSpan = 0.01f; ///< 1 / span

    private:
        float toPixel (float value) const;
        float toValue (float pixel) const;
    };
} // namespace hvk
