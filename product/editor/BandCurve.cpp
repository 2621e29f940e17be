#include "editor/BandCurve.h"

#include <cstddef>

namespace quorlin
{
    float evaluateHermite (const hvk::SplinePoint& left, const hvk::SplinePoint& right, float x) noexcept
    {
        const float h = right.x - left.x;

        if (! (h > 0.0f))
            return left.y;

        const float d = x - left.x;
        const float t = d / h;
        const float u = 1.0f - t;

        return u * u * ((1.0f + 2.0f * t) * left.y + d * left.slope)
             + t * t * ((3.0f - 2.0f * t) * right.y + (t - 1.0f) * h * right.slope);
    }

    void sampleBandCurve (const std::vector<hvk::SplinePoint>& knots, float width, float step,
                          std::vector<float>& xs, std::vector<float>& values)
    {
        xs.clear();
        values.clear();

        if (knots.size() < 2 || ! (width > 0.0f) || ! (step > 0.0f))
            return;

        const std::size_t lastSegment = knots.size() - 2;
        std::size_t segment = 0;

        // The samples rise, so the segment holding each one is found by
        // walking on from the previous sample's.
        for (float x = 0.0f; x < width; x += step)
        {
            while (segment < lastSegment && x > knots[segment + 1].x)
                ++segment;

            xs.push_back (x);
            values.push_back (evaluateHermite (knots[segment], knots[segment + 1], x));
        }
    }
} // namespace quorlin
