/*
 * Computes periodic window functions by evaluating each shape at t = i / size in double precision
 * and storing the result as float. The cosine-sum windows share one helper. The skewed windows
 * first remap t so that their centre moves to the shape parameter. The Planck-taper windows are
 * flat in the middle with smooth edges. fillWindow rejects unknown enum values, non-positive sizes
 * and a null output before writing anything.
 */
#include "dsp/WindowFunctions.h"

#include <cmath>

namespace hvk
{
    namespace
    {
        constexpr double twoPi = 2.0 * M_PI;

        double cosineSum (double t, double a0, double a1, double a2, double a3) noexcept
        {
            // A four-term cosine sum; passing a3 = 0 gives the three-term Blackman window.
            return a0 - a1 * std::cos (twoPi * t) + a2 * std::cos (2.0 * twoPi * t) - a3 * std::cos (3.0 * twoPi * t);
        }

        /** Maps t so that t = peak lands on 0.5; ends stay at 0 and 1. */
        double skew (double t, double peak) noexcept
        {
            // Piecewise linear in t. For peak 0.25, t = 0.25 maps to 0.5, t = 0.625 maps to (0.625
            // - 0.5 + 1) / 1.5 = 0.75, and t = 1 maps to 1.
            return t <= peak ? t / (2.0 * peak) : (t - 2.0 * peak + 1.0) / (2.0 - 2.0 * peak);
        }

        /** 0 at the ends, rising smoothly to 1 over the first and last `taper` of the window. */
        double planckTaper (double t, double taper) noexcept
        {
            if (t >= taper && t <= 1.0 - taper)
                return 1.0;

            // e is the distance to the nearer end, so both edges use the same rising formula.
            const auto e = t > 1.0 - taper ? 1.0 - t : t;

            // This guards taper / e at the very ends. Past the check above, e is always below
            // taper, so taper - e never reaches zero.
            if (e <= 0.0)
                return 0.0;

            // Worked number: at e = taper / 2 the exponent is 2 - 2 = 0, so the value is 1 / (1 +
            // 1) = 0.5.
            return 1.0 / (std::exp (taper / e - taper / (taper - e)) + 1.0);
        }

        double safePeak (float shape) noexcept
        {
            // A peak at 0 or 1 would divide by zero in skew().
            constexpr double margin = 1.0e-3;

            // NaN is the only value that compares unequal to itself.
            if (! (shape == shape))
                return 0.5;

            // Clamps the peak into [0.001, 0.999].
            return std::fmin (std::fmax ((double) shape, margin), 1.0 - margin);
        }

        double windowValue (WindowType type, double t, double peak) noexcept
        {
            switch (type)
            {
                case WindowType::sine:
                    return std::sin (M_PI * t);
                case WindowType::hann:
                    return 0.5 - 0.5 * std::cos (twoPi * t);
                case WindowType::hamming:
                    return 0.53836 - 0.46164 * std::cos (twoPi * t);
                case WindowType::blackman:
                    return cosineSum (t, 0.42, 0.5, 0.08, 0.0);
                case WindowType::blackmanHarris:
                    return cosineSum (t, 0.35875, 0.48829, 0.14128, 0.01168);
                case WindowType::blackmanNuttall:
                    return cosineSum (t, 0.3635819, 0.4891775, 0.1365995, 0.0106411);
                case WindowType::nuttall:
                    return cosineSum (t, 0.355768, 0.487396, 0.144232, 0.012604);
                case WindowType::skewedHann:
                    return 0.5 - 0.5 * std::cos (twoPi * skew (t, peak));
                case WindowType::skewedGauss24:
                {
                    const auto d = skew (t, peak) - 0.5;
                    return std::exp (-24.5 * d * d);
                }
                case WindowType::skewedGauss32:
                {
                    const auto d = skew (t, peak) - 0.5;
                    return std::exp (-32.0 * d * d);
                }
                case WindowType::planckTaper25:
                    return planckTaper (t, 0.25);
                case WindowType::planckTaper10:
                    return planckTaper (t, 0.1);
            }

            // Reached only for values outside the listed cases; fillWindow filters those out
            // before calling.
            return 0.0;
        }

        bool isKnown (WindowType type) noexcept
        {
            const auto value = static_cast<int> (type);
            // This range test relies on the enum values running without gaps from sine to
            // planckTaper10.
            return value >= static_cast<int> (WindowType::sine) && value <= static_cast<int> (WindowType::planckTaper10);
        }
    } // namespace

    void fillWindow (WindowType type, float* output, int size, float shape) noexcept
    {
        if (! isKnown (type) || size <= 0 || output == nullptr)
            return;

        const auto peak = safePeak (shape);

        // t = i / size never reaches 1, which is what makes the window periodic rather than
        // symmetric.
        for (int i = 0; i < size; ++i)
            output[i] = (float) windowValue (type, (double) i / size, peak);
    }
} // namespace hvk
