/*
 * Sets slopes on a list of control points so that cubic Hermite segments between them do not
 * overshoot, then evaluates one such segment at a single position or at an array of positions.
 * computeMonotoneSlopes writes the slope field that both evaluateHermite overloads read, so it
 * must run after the points change and before evaluation. Both evaluators share hermiteAt and the
 * same fallback for a segment without width.
 */
#include "dsp/MonotoneSpline.h"

#include "platform/VectorClones.h"

#include <algorithm>
#include <cstddef>

namespace hvk
{
    namespace
    {
        float secant (const SplinePoint& a, const SplinePoint& b) noexcept
        {
            const auto h = b.x - a.x;
            // A pair of points with the same x gives secant 0, and the slope loop then treats that
            // side as flat.
            return h != 0.0f ? (b.y - a.y) / h : 0.0f;
        }

        /** The Hermite basis on a segment of width `h` > 0. */
        inline float hermiteAt (const SplinePoint& left, const SplinePoint& right, float h, float x) noexcept
        {
            const auto t = (x - left.x) / h;
            const auto u = 1.0f - t;

            // Example: left (0, 0, slope 1), right (2, 2, slope 1) and x = 1 give t = u = 0.5 and
            // the terms 0, 0.25, 1 and -0.25, so the result is 1, on the straight line.
            return (1.0f + 2.0f * t) * u * u * left.y
                   + t * u * u * h * left.slope
                   + t * t * (3.0f - 2.0f * t) * right.y
                   + t * t * (t - 1.0f) * h * right.slope;
        }
    } // namespace

    void computeMonotoneSlopes (std::vector<SplinePoint>& points) noexcept
    {
        const auto n = points.size();

        if (n < 2)
        {
            for (auto& p : points)
                p.slope = 0.0f;
            return;
        }

        points.front().slope = secant (points[0], points[1]);
        points.back().slope = secant (points[n - 2], points[n - 1]);

        for (std::size_t i = 1; i + 1 < n; ++i)
        {
            // Example: h0 = h1 = 1 with secants 1 and 3 gives 6 / (3 + 1) = 1.5, which is nearer
            // the smaller secant than their mean of 2.
            const auto h0 = points[i].x - points[i - 1].x;
            const auto h1 = points[i + 1].x - points[i].x;
            const auto d0 = secant (points[i - 1], points[i]);
            const auto d1 = secant (points[i], points[i + 1]);

            // A flat side, a side without width, or secants of opposite sign (a peak or a dip)
            // gives the point slope 0.
            if (h0 == 0.0f || h1 == 0.0f || d0 == 0.0f || d1 == 0.0f || (d0 > 0.0f) != (d1 > 0.0f))
            {
                points[i].slope = 0.0f;
                continue;
            }

            // Weighted harmonic mean of the two secants (Fritsch and Butland).
            points[i].slope = 3.0f * (h0 + h1) / ((2.0f * h1 + h0) / d0 + (2.0f * h0 + h1) / d1);
        }
    }

    float evaluateHermite (const SplinePoint& left, const SplinePoint& right, float x) noexcept
    {
        const auto h = right.x - left.x;
        return h > 0.0f ? hermiteAt (left, right, h, x) : left.y;
    }

    HVK_VECTOR_CLONES
    void evaluateHermite (const SplinePoint& left, const SplinePoint& right, const float* x, float* out, int count) noexcept
    {
        const auto h = right.x - left.x;

        // The negated test also sends a NaN width to the fill.
        if (! (h > 0.0f))
        {
            std::fill (out, out + count, left.y);
            return;
        }

        for (int k = 0; k < count; ++k)
            out[k] = hermiteAt (left, right, h, x[k]);
    }
} // namespace hvk
