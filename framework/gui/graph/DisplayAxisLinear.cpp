/*
 * Linear axis: update() caches pixels per value unit, its inverse and min, and each array
 * conversion loops element by element through toPixel or toValue. Those map NaN results to the
 * axis start.
 */
#include "gui/graph/DisplayAxisLinear.h"

#include "core/ValueText.h"

#include <cmath>

namespace hvk
{
    DisplayAxisLinear::DisplayAxisLinear()
    {
        // The default fields give 100 pixels per unit over 0..1 and pixels 0..100, matching the
        // fields' initial values.
        update();
    }

    void DisplayAxisLinear::update()
    {
        // Example: min -40, max 40 over pixels 200 up to 0 gives -200 / 80 = -2.5 pixels per dB,
        // so 0 dB lands at (0 + 40) * -2.5 + 200 = 100.
        scale = static_cast<double> (pixelEnd - pixelStart) / (max - min);
        inverseScale = 1.0 / scale;
        offset = min;
    }

    float DisplayAxisLinear::toPixel (double value) const noexcept
    {
        // The product is narrowed to float before pixelStart is added; a NaN from a NaN value or
        // from the factors ends at pixelStart.
        const float pixel = narrowToFloat ((value - offset) * scale) + pixelStart;
        return std::isnan (pixel) ? pixelStart : pixel;
    }

    double DisplayAxisLinear::toValue (float pixel) const noexcept
    {
        const double value = static_cast<double> (pixel - pixelStart) * inverseScale + offset;
        // Inverse of toPixel: distance from pixelStart in value units, plus min.
        return std::isnan (value) ? min : value;
    }

    void DisplayAxisLinear::valuesToPixels (const double* values, float* pixels, int count) const
    {
        for (int i = 0; i < count; ++i)
            pixels[i] = toPixel (values[i]);
    }

    void DisplayAxisLinear::pixelsToValues (const float* pixels, double* values, int count) const
    {
        for (int i = 0; i < count; ++i)
            values[i] = toValue (pixels[i]);
    }

    void DisplayAxisLinear::valuesToPixels (const float* values, float* pixels, int count) const
    {
        for (int i = 0; i < count; ++i)
            pixels[i] = toPixel (static_cast<double> (values[i]));
    }

    void DisplayAxisLinear::pixelsToValues (const float* pixels, float* values, int count) const
    {
        for (int i = 0; i < count; ++i)
            values[i] = narrowToFloat (toValue (pixels[i]));
    }
} // namespace hvk
