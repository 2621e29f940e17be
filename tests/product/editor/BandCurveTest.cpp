// Sampling the band curve: where samples fall, what the Hermite pieces give
// at and between their knots, and the cases that give no curve at all.
#include "editor/BandCurve.h"

#include <gtest/gtest.h>

#include <vector>

TEST (BandCurve, HermitePiecesPassThroughTheirKnotsAndFollowTheSlopes)
{
    struct Case
    {
        hvk::SplinePoint left, right;
        float x;
        float expected;
    };

    const Case cases[] = {
        { { 0.0f, 2.0f, 0.0f }, { 10.0f, 6.0f, 0.0f }, 0.0f, 2.0f },   // at the left knot
        { { 0.0f, 2.0f, 0.0f }, { 10.0f, 6.0f, 0.0f }, 10.0f, 6.0f },  // at the right knot
        { { 0.0f, 2.0f, 0.0f }, { 10.0f, 6.0f, 0.0f }, 5.0f, 4.0f },   // flat ends: the middle is the mean
        { { 0.0f, 0.0f, 1.0f }, { 10.0f, 10.0f, 1.0f }, 3.0f, 3.0f },  // a straight line stays straight
        { { 0.0f, 0.0f, 1.0f }, { 10.0f, 0.0f, -1.0f }, 5.0f, 2.5f },  // a hump: h/4 × slope at the middle
        { { 4.0f, 7.0f, 3.0f }, { 4.0f, 9.0f, 3.0f }, 4.0f, 7.0f },    // no width: the left value
    };

    for (const auto& c : cases)
        EXPECT_NEAR (quorlin::evaluateHermite (c.left, c.right, c.x), c.expected, 1e-5f) << "x " << c.x;
}

TEST (BandCurve, SamplesEveryStepAcrossTheWidthAndNoneWithoutOne)
{
    const std::vector<hvk::SplinePoint> knots { { -10.0f, 1.0f, 0.0f }, { 50.0f, 1.0f, 0.0f }, { 200.0f, 1.0f, 0.0f } };
    std::vector<float> xs { 99.0f }, values { 99.0f };

    quorlin::sampleBandCurve (knots, 100.0f, quorlin::bandCurveSampleStep, xs, values);
    ASSERT_EQ (xs.size(), 73u); // 0, 1.37, ... 98.64
    EXPECT_FLOAT_EQ (xs.front(), 0.0f);
    EXPECT_LT (xs.back(), 100.0f);
    EXPECT_GT (xs.back() + quorlin::bandCurveSampleStep, 100.0f);
    EXPECT_EQ (values.size(), xs.size());

    struct Empty
    {
        const char* what;
        std::vector<hvk::SplinePoint> knots;
        float width;
    };

    const Empty empties[] = {
        { "width 0", knots, 0.0f },
        { "negative width", knots, -5.0f },
        { "one knot", { { 0.0f, 1.0f, 0.0f } }, 100.0f },
        { "no knots", {}, 100.0f },
    };

    for (const auto& e : empties)
    {
        quorlin::sampleBandCurve (e.knots, e.width, quorlin::bandCurveSampleStep, xs, values);
        EXPECT_TRUE (xs.empty() && values.empty()) << e.what;
    }
}
