/*
 * Axis that follows a ParameterRange: each value goes through the range's normalised scale, is
 * clamped to 0..1 and spread linearly over the pixel span; pixels take the reverse path. Double
 * arrays are narrowed to float on the way in and widened on the way out, since only floats are
 * passed to the range.
 */
#include "gui/graph/DisplayAxisParameterRange.h"

#include "core/ParameterRange.h"
#include "core/ValueText.h"

#include <cmath>

namespace hvk
{
    namespace
    {
        /** 0..1, with NaN at the start. */
        float limitNormalised (float normalised) noexcept
        {
            // Negatives and NaN go to 0 and anything above 1 to 1, so values outside the range sit
            // at the axis ends.
            if (std::isnan (normalised) || normalised < 0.0f)
                return 0.0f;

            return normalised > 1.0f ? 1.0f : normalised;
        }
    } // namespace

    DisplayAxisParameterRange::DisplayAxisParameterRange (const ParameterRange& rangeToFollow)
        : range (&rangeToFollow)
    {
        // Fills span from the default pixels 0..100, matching the fields' initial values.
        update();
    }

    void DisplayAxisParameterRange::update()
    {
        span = pixelEnd - pixelStart;
        // Example: pixels 200 up to 0 give span -200 and inverseSpan -0.005, so pixel 150 reads
        // normalised (150 - 200) * -0.005 = 0.25.
        inverseSpan = 1.0f / span;
    }

    float DisplayAxisParameterRange::toPixel (float value) const
    {
        const float pixel = limitNormalised (range->toNormalised (value)) * span + pixelStart;
        // A NaN can only come from span or pixelStart here, since limitNormalised has already
        // removed one from the range's answer.
        return std::isnan (pixel) ? pixelStart : pixel;
    }

    float DisplayAxisParameterRange::toValue (float pixel) const
    {
        // The clamp comes before fromNormalised, so the range is only asked for positions within
        // 0..1.
        return range->fromNormalised (limitNormalised ((pixel - pixelStart) * inverseSpan));
    }

    void DisplayAxisParameterRange::valuesToPixels (const double* values, float* pixels, int count) const
    {
        for (int i = 0; i < count; ++i)
            pixels[i] = toPixel (narrowToFloat (values[i]));
    }

    void DisplayAxisParameterRange::pixelsToValues (const float* pixels, double* values, int count) const
    {
        for (int i = 0; i < count; ++i)
            values[i] = static_cast<double> (toValue (pixels[i]));
    }

    void DisplayAxisParameterRange::valuesToPixels (const float* values, float* pixels, int count) const
    {
        for (int i = 0; i < count; ++i)
            pixels[i] = toPixel (values[i]);
    }

    void DisplayAxisParameterRange::pixelsToValues (const float* pixels, float* values, int count) const
    {
        for (int i = 0; i < count; ++i)
            values[i] = toValue (pixels[i]);
    }
} // namespace hvk
