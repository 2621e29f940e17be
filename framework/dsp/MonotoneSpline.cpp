#include "dsp/MonotoneSpline.h"

#include <cstddef>

namespace hvk
{
    namespace
    {
        float secant (const SplinePoint& a, const SplinePoint& b) noexcept
        {
            const auto h = b.x - a.x;
            return h != 0.0f ? (b.y - a.y) / h : 0.0f;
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
            const auto h0 = points[i].x - points[i - 1].x;
            const auto h1 = points[i + 1].x - points[i].x;
            const auto d0 = secant (points[i - 1], points[i]);
            const auto d1 = secant (points[i], points[i + 1]);

            if (h0 == 0.0f || h1 == 0.0f || d0 == 0.0f || d1 == 0.0f || (d0 > 0.0f) != (d1 > 0.0f))
            {
                points[i].slope = 0.0f;
                continue;
            }

            // Weighted harmonic mean of the two secants (Fritsch and Butland).
            points[i].slope = 3.0f * (h0 + h1) / ((2.0f * h1 + h0) / d0 + (2.0f * h0 + h1) / d1);
        }
    }
} // namespace hvk
