#pragma once

#include "gui/graph/DisplayAxis.h"

namespace hvk
{
    /** An axis on which equal value ratios take equal pixel steps (octaves of
        a frequency). Starts as 0..1 over pixels 0..100 with the factors below,
        which stay until an update with min above 0 replaces them.

        Values are clamped to [min / 2, 2 max] before their logarithm, so 0 and
        infinity land just beyond the ends; a logarithm or exponential that
        is not a normal number becomes 0 rather than spreading infinities. */
    class DisplayAxisLogarithmic : public DisplayAxis
    {
    public:
        /** Keeps the previous factors when min is 0 or less. */
        void update() override;

        void valuesToPixels (const double* values, float* pixels, int count) const override;
        void pixelsToValues (const float* pixels, double* values, int count) const override;
        void valuesToPixels (const float* values, float* pixels, int count) const override;
        void pixelsToValues (const float* pixels, float* values, int count) const override;

        double octaves = 4.0;       ///< log2 (max / min)
        double scale = 20.0;        ///< pixels per octave
        double inverseScale = 0.05; ///< octaves per pixel
        double log2Min = 1.0;       ///< log2 (min)

    private:
        template <typename Number>
        void convertValues (const Number* values, float* pixels, int count) const;

        float logToPixel (double log2Value) const noexcept;
        double toValue (float pixel) const noexcept;
    };
} // namespace hvk
