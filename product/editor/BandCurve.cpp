#include "editor/BandCurve.h"

#include <algorithm>
#include <array>
#include <cmath>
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

void addCurveOutsideGaps (juce::Path& path, const std::vector<float>& xs, const std::vector<float>& ys,
                          const std::vector<CurveGap>& gaps)
{
    const auto count = std::min (xs.size(), ys.size());
    bool penDown = false;

    // The stretches of one segment that lie inside gaps, as parameters
    // 0..1 along it; a segment crosses at most a few circles.
    std::array<std::pair<float, float>, 8> inside {};

    for (std::size_t k = 0; k + 1 < count; ++k)
    {
        const float x0 = xs[k], y0 = ys[k];
        const float dx = xs[k + 1] - x0, dy = ys[k + 1] - y0;
        const float lengthSquared = dx * dx + dy * dy;
        std::size_t numInside = 0;

        for (const auto& gap : gaps)
        {
            if (numInside == inside.size())
                break;

            // |p0 + t d - c|² = r²: a t² + 2 b t + c = 0.
            const float fx = x0 - gap.x, fy = y0 - gap.y;
            const float b = fx * dx + fy * dy;
            const float c = fx * fx + fy * fy - gap.radius * gap.radius;

            if (! (lengthSquared > 0.0f))
            {
                if (c < 0.0f)
                    inside[numInside++] = { 0.0f, 1.0f };
                continue;
            }

            const float discriminant = b * b - lengthSquared * c;
            if (discriminant <= 0.0f)
                continue;

            const float root = std::sqrt (discriminant);
            const float enter = std::max ((-b - root) / lengthSquared, 0.0f);
            const float leave = std::min ((-b + root) / lengthSquared, 1.0f);

            if (enter < leave)
                inside[numInside++] = { enter, leave };
        }

        // By where they begin (insertion sort: only a few).
        for (std::size_t i = 1; i < numInside; ++i)
            for (std::size_t j = i; j > 0 && inside[j].first < inside[j - 1].first; --j)
                std::swap (inside[j], inside[j - 1]);

        // Draw the stretches between the inside ones.
        float from = 0.0f;
        const auto drawTo = [&] (float to) {
            if (to <= from)
                return;

            if (! penDown || from > 0.0f)
                path.startNewSubPath (x0 + from * dx, y0 + from * dy);

            path.lineTo (x0 + to * dx, y0 + to * dy);
            penDown = to >= 1.0f;
        };

        for (std::size_t i = 0; i < numInside; ++i)
        {
            drawTo (inside[i].first);
            from = std::max (from, inside[i].second);
            penDown = false;
        }

        drawTo (1.0f);
    }
}
