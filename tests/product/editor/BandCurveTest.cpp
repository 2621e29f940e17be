// Sampling the band curve: where samples fall, and the cases that give no
// curve at all.
#include "editor/BandCurve.h"

#include <gtest/gtest.h>

#include <vector>

TEST (BandCurve, SamplesEveryStepAcrossTheWidthAndNoneWithoutOne)
{
    const std::vector<hvk::SplinePoint> knots { { -10.0f, 1.0f, 0.0f }, { 50.0f, 1.0f, 0.0f }, { 200.0f, 1.0f, 0.0f } };
    std::vector<float> xs { 99.0f }, values { 99.0f };

    sampleBandCurve (knots, 100.0f, bandCurveSampleStep, xs, values);
    ASSERT_EQ (xs.size(), 73u); // 0, 1.37, ... 98.64
    EXPECT_FLOAT_EQ (xs.front(), 0.0f);
    EXPECT_LT (xs.back(), 100.0f);
    EXPECT_GT (xs.back() + bandCurveSampleStep, 100.0f);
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
        sampleBandCurve (e.knots, e.width, bandCurveSampleStep, xs, values);
        EXPECT_TRUE (xs.empty() && values.empty()) << e.what;
    }
}
