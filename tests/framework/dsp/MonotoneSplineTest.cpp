/*
 * Tests computeMonotoneSlopes, which sets the slope of each point in place, and evaluateHermite,
 * which draws the cubic between two neighbouring knots. A local Hermite formula lets the test
 * sample curves without the library evaluator. The checks cover exact slopes on lines, peaks and
 * plateaus, and monotonicity on random data that mixes steep and flat steps. They also cover
 * unsorted and degenerate input and interpolation at known points.
 */
#include "dsp/MonotoneSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    // Every slope starts at 99, so a point the slope pass leaves unset shows up in the checks.
    std::vector<hvk::SplinePoint> pointsFrom (const std::vector<float>& xs, const std::vector<float>& ys)
    {
        std::vector<hvk::SplinePoint> points;
        for (size_t i = 0; i < xs.size(); ++i)
            points.push_back ({ xs[i], ys[i], 99.0f });
        hvk::computeMonotoneSlopes (points);
        return points;
    }

    // Cubic Hermite on t in [0, 1]; slopes are per unit of x, so they are scaled by the width h.
    // At t = 0 it gives a.y, and at t = 1 it gives b.y.
    float hermite (const hvk::SplinePoint& a, const hvk::SplinePoint& b, float t)
    {
        const auto h = b.x - a.x;
        return (1 + 2 * t) * (1 - t) * (1 - t) * a.y + t * (1 - t) * (1 - t) * h * a.slope
               + t * t * (3 - 2 * t) * b.y + t * t * (t - 1) * h * b.slope;
    }
} // namespace

TEST (MonotoneSpline, StraightLineKeepsItsSlopeAndPeaksAreFlat)
{
    const auto line = pointsFrom ({ 0, 1, 3 }, { 1, 3, 7 });
    for (const auto& p : line)
        EXPECT_FLOAT_EQ (p.slope, 2.0f);

    // The secants are 5 and -4. Each end takes its one secant, and the middle point, where the
    // secants change sign, gets zero.
    const auto peak = pointsFrom ({ 0, 1, 2 }, { 0, 5, 1 });
    EXPECT_FLOAT_EQ (peak[0].slope, 5.0f);
    EXPECT_EQ (peak[1].slope, 0.0f);
    EXPECT_FLOAT_EQ (peak[2].slope, -4.0f);

    const auto plateau = pointsFrom ({ 0, 1, 2, 3 }, { 0, 2, 2, 4 });
    EXPECT_EQ (plateau[1].slope, 0.0f);
    EXPECT_EQ (plateau[2].slope, 0.0f);
}

TEST (MonotoneSpline, MonotoneDataGivesAMonotoneCurve)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> step (0.01f, 3.0f);

    for (int trial = 0; trial < 50; ++trial)
    {
        std::vector<float> xs { 0 }, ys { 0 };
        for (int i = 0; i < 12; ++i)
        {
            xs.push_back (xs.back() + step (rng));
            // Steep rises next to nearly flat ones are where plain cubics overshoot.
            ys.push_back (ys.back() + (i % 3 == 0 ? 20.0f * step (rng) : 0.01f * step (rng)));
        }

        const auto points = pointsFrom (xs, ys);
        auto previous = points[0].y;

        for (size_t i = 0; i + 1 < points.size(); ++i)
        {
            // Each segment gets twenty samples, each compared with the one before, so a dip of
            // more than 1e-4 anywhere along the curve fails.
            for (int s = 1; s <= 20; ++s)
            {
                const auto value = hermite (points[i], points[i + 1], (float) s / 20.0f);
                EXPECT_GE (value, previous - 1.0e-4f) << "trial " << trial << ", segment " << i;
                previous = value;
            }
        }
    }
}

TEST (MonotoneSpline, DecreasingXAndDegenerateInputStayFinite)
{
    // Points need not rise in x.
    const auto reversed = pointsFrom ({ 3, 1, 0 }, { 7, 3, 1 });
    // The secants (3 - 7) / (1 - 3) and (1 - 3) / (0 - 1) are both 2, the same as for the rising
    // line.
    for (const auto& p : reversed)
        EXPECT_FLOAT_EQ (p.slope, 2.0f);

    // The repeated x makes a zero-width secant; the two knots that share it must get zero slope
    // and no non-finite value.
    const auto repeated = pointsFrom ({ 0, 1, 1, 2 }, { 0, 1, 2, 3 });
    for (const auto& p : repeated)
        EXPECT_TRUE (std::isfinite (p.slope));
    EXPECT_EQ (repeated[1].slope, 0.0f);
    EXPECT_EQ (repeated[2].slope, 0.0f);

    EXPECT_EQ (pointsFrom ({ 5 }, { 1 })[0].slope, 0.0f);
    std::vector<hvk::SplinePoint> none;
    hvk::computeMonotoneSlopes (none);
    EXPECT_TRUE (none.empty());
}

TEST (MonotoneSpline, HermitePiecesPassThroughTheirKnotsAndFollowTheSlopes)
{
    struct Case
    {
        hvk::SplinePoint left, right;
        float x;
        float expected;
    };

    // In the hump case at t = 0.5, each slope term is 0.125 × h = 1.25, so the sum is 2.5, a
    // quarter of h.
    const Case cases[] = {
        { { 0.0f, 2.0f, 0.0f }, { 10.0f, 6.0f, 0.0f }, 0.0f, 2.0f },  // at the left knot
        { { 0.0f, 2.0f, 0.0f }, { 10.0f, 6.0f, 0.0f }, 10.0f, 6.0f }, // at the right knot
        { { 0.0f, 2.0f, 0.0f }, { 10.0f, 6.0f, 0.0f }, 5.0f, 4.0f },  // flat ends: the middle is the mean
        { { 0.0f, 0.0f, 1.0f }, { 10.0f, 10.0f, 1.0f }, 3.0f, 3.0f }, // a straight line stays straight
        { { 0.0f, 0.0f, 1.0f }, { 10.0f, 0.0f, -1.0f }, 5.0f, 2.5f }, // a hump: h/4 × slope at the middle
        { { 4.0f, 7.0f, 3.0f }, { 4.0f, 9.0f, 3.0f }, 4.0f, 7.0f },   // no width: the left value
    };

    for (const auto& c : cases)
    {
        float fromRun = 0.0f;
        // The run form takes arrays of x and result with a count, here one, and must agree with
        // the single-value form.
        hvk::evaluateHermite (c.left, c.right, &c.x, &fromRun, 1);

        EXPECT_NEAR (hvk::evaluateHermite (c.left, c.right, c.x), c.expected, 1e-5f) << "x " << c.x;
        EXPECT_NEAR (fromRun, c.expected, 1e-5f) << "x " << c.x << ", in a run";
    }
}
