#pragma once

#include "gui/graph/DisplayAxis.h"

namespace hvk
{
    /** An axis on which equal value steps take equal pixel steps. Starts as
        0..1 over pixels 0..100. */
    class DisplayAxisLinear : public DisplayAxis
    {
    public:
        DisplayAxisLinear();

        void update() override;

        void valuesToPixels (const double* values, float* pixels, int count) const override;
        void pixelsToValues (const float* pixels, double* values, int count) const override;
        void valuesToPixels (const float* values, float* pixels, int count) const override;
        void pixelsToValues (const float* pixels, float* values, int count) const override;

        double scale = 100.0;       ///< pixels per value unit
        double inverseScale = 0.01; ///< value units per pixel
        double offset = 0.0;        ///< min at the last update

    private:
        float toPixel (double value) const noexcept;
        double toValue (float pixel) const noexcept;
    };
} // namespace hvk
