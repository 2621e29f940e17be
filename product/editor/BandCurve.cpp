#include "editor/BandCurve.h"

#include <cstddef>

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
        values.push_back (hvk::evaluateHermite (knots[segment], knots[segment + 1], x));
    }
}
