/*
 * Logarithmic axis: update() caches the octave count, pixels per octave and log2 of min.
 * Value-to-pixel conversions clamp each value near the range, take its log2 in the input's own
 * precision and map that linearly. Pixel-to-value conversions map linearly to octaves and raise 2
 * to the result.
 */
#include "gui/graph/DisplayAxisLogarithmic.h"

#include "core/ValueText.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace hvk
{
    namespace
    {
        /** Clamped without std::clamp, which needs low <= high. */
        template <typename Number>
        Number limit (Number value, Number low, Number high) noexcept
        {
            // With low above high (a negative min and a positive max) this returns high for every
            // value instead of failing.
            return std::min (std::max (value, low), high);
        }

        template <typename Number>
        Number normalOrZero (Number value) noexcept
        {
            // Zero, subnormals, infinities and NaN all become 0, so the log2 of 0 or of a negative
            // never spreads as infinity or NaN.
            return std::isnormal (value) ? value : Number (0);
        }

        template <typename Number>
        Number inPrecision (double value) noexcept
        {
            // Float inputs get float bounds, since limit needs one type for the value and both
            // bounds.
            if constexpr (std::is_same_v<Number, float>)
                return narrowToFloat (value);
            else
                return value;
        }
    } // namespace

    void DisplayAxisLogarithmic::update()
    {
        // Also false for a NaN min; the factors then keep their previous values.
        if (! (min > 0.0))
            return;

        // Example: 30 to 21000 Hz is log2 700, about 9.45 octaves; over 400 pixels that gives
        // about 42.3 pixels per octave.
        octaves = std::log2 (max / min);
        scale = static_cast<double> (pixelEnd - pixelStart) / octaves;
        inverseScale = 1.0 / scale;
        log2Min = std::log2 (min);
    }

    float DisplayAxisLogarithmic::logToPixel (double log2Value) const noexcept
    {
        const float pixel = narrowToFloat ((log2Value - log2Min) * scale) + pixelStart;
        return std::isnan (pixel) ? pixelStart : pixel;
    }

    double DisplayAxisLogarithmic::toValue (float pixel) const noexcept
    {
        if (std::isnan (pixel))
            return min;

        // Octaves from pixelStart plus log2Min, raised back to a value; an overflow, an underflow
        // to a subnormal or a NaN result gives 0.
        const double value = std::exp2 (static_cast<double> (pixel - pixelStart) * inverseScale + log2Min);
        return value > 0.0 ? normalOrZero (value) : 0.0;
    }

    template <typename Number>
    void DisplayAxisLogarithmic::convertValues (const Number* values, float* pixels, int count) const
    {
        // The clamp and the logarithm run in the values' own precision.
        const Number low = inPrecision<Number> (min) * Number (0.5);
        // One octave beyond each end, so 0 and infinity land near the edges rather than at
        // infinite pixels.
        const Number high = inPrecision<Number> (max) * Number (2);

        for (int i = 0; i < count; ++i)
        {
            // NaN is caught first because limit's comparisons would pass a NaN straight through to
            // the logarithm.
            pixels[i] = std::isnan (values[i])
                            ? pixelStart
                            : logToPixel (normalOrZero (std::log2 (limit (values[i], low, high))));
        }
    }

    void DisplayAxisLogarithmic::valuesToPixels (const double* values, float* pixels, int count) const
    {
        convertValues (values, pixels, count);
    }

    void DisplayAxisLogarithmic::pixelsToValues (const float* pixels, double* values, int count) const
    {
        for (int i = 0; i < count; ++i)
            values[i] = toValue (pixels[i]);
    }

    void DisplayAxisLogarithmic::valuesToPixels (const float* values, float* pixels, int count) const
    {
        convertValues (values, pixels, count);
    }

    void DisplayAxisLogarithmic::pixelsToValues (const float* pixels, float* values, int count) const
    {
        for (int i = 0; i < count; ++i)
            values[i] = narrowToFloat (toValue (pixels[i]));
    }
} // namespace hvk
