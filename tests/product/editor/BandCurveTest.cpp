// Sampling the band curve: where samples fall, and the cases that give no
// curve at all.
#include "editor/BandCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (BandCurve, SamplesEveryStepAcrossTheWidthAndNoneWithoutOne)
{
    // The knots reach past both ends of the 100 px width, so samples must still start at 0 and
    // stop at the width. xs and values start with a stale 99 to show that the call replaces their
    // contents rather than appending to them.
    const std::vector<hvk::SplinePoint> knots { { -10.0f, 1.0f, 0.0f }, { 50.0f, 1.0f, 0.0f }, { 200.0f, 1.0f, 0.0f } };
    std::vector<float> xs { 99.0f }, values { 99.0f };

    sampleBandCurve (knots, 100.0f, bandCurveSampleStep, xs, values);
    // With the step of about 1.37 px that the comment implies, 72 steps reach 98.64. A 73rd step
    // would pass 100, so the samples are 0 through 72.
    ASSERT_EQ (xs.size(), 73u); // 0, 1.37, ... 98.64
    EXPECT_FLOAT_EQ (xs.front(), 0.0f);
    EXPECT_LT (xs.back(), 100.0f);
    // The last sample lies within one step of the width, so no part of the width goes unsampled.
    EXPECT_GT (xs.back() + bandCurveSampleStep, 100.0f);
    EXPECT_EQ (values.size(), xs.size());

    struct Empty
    {
        const char* what;
        std::vector<hvk::SplinePoint> knots;
        float width;
    };

    // xs and values still hold the 73 samples from the call above, so empty results show that
    // these inputs clear them.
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

TEST (BandCurve, TheLineStopsOnTheCirclesOfTheGaps)
{
    // A horizontal line at y = 10 sampled every 2 px from x = 0 to 40; each
    // case: the gaps, and the stretches [start, end] of x the path draws.
    struct Case
    {
        std::vector<CurveGap> gaps;
        std::vector<std::pair<float, float>> stretches;
    };

    // Samples fall on even x only. A circle at 11 with radius 4.5 meets y = 10 at 6.5 and 15.5, so
    // the cuts land inside segments. In the off-centre case the centre lies 2 below the line,
    // giving a half chord of sqrt(9 − 4) = sqrt 5. The overlapping gaps 8..16 and 11..19 merge
    // into one cut from 8 to 19.
    const Case cases[] = {
        { {}, { { 0.0f, 40.0f } } },
        { { { 11.0f, 10.0f, 4.5f } }, { { 0.0f, 6.5f }, { 15.5f, 40.0f } } }, // cut at the circle, inside a segment
        { { { 11.0f, 10.0f, 4.5f }, { 30.0f, 10.0f, 5.0f } }, { { 0.0f, 6.5f }, { 15.5f, 25.0f }, { 35.0f, 40.0f } } },
        { { { 0.0f, 10.0f, 3.0f }, { 40.0f, 10.0f, 3.0f } }, { { 3.0f, 37.0f } } },                                  // both ends inside
        { { { 20.0f, 12.0f, 3.0f } }, { { 0.0f, 20.0f - std::sqrt (5.0f) }, { 20.0f + std::sqrt (5.0f), 40.0f } } }, // off-centre: a chord
        { { { 20.0f, 20.0f, 4.0f } }, { { 0.0f, 40.0f } } },                                                         // missed
        { { { 12.0f, 10.0f, 4.0f }, { 15.0f, 10.0f, 4.0f } }, { { 0.0f, 8.0f }, { 19.0f, 40.0f } } },                // overlapping gaps
    };

    std::vector<float> xs, ys;
    for (int k = 0; k <= 20; ++k)
    {
        xs.push_back (2.0f * (float) k);
        ys.push_back (10.0f);
    }

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE ("case " + std::to_string (i));
        juce::Path path;
        addCurveOutsideGaps (path, xs, ys, cases[i].gaps);

        std::vector<std::pair<float, float>> drawn;
        // Each startNewSubPath opens a stretch at its x, and each following lineTo moves that
        // stretch's end, so a stretch ends at its last lineTo.
        for (juce::Path::Iterator it (path); it.next();)
        {
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                drawn.push_back ({ it.x1, it.x1 });
            else if (it.elementType == juce::Path::Iterator::lineTo)
            {
                ASSERT_FALSE (drawn.empty());
                EXPECT_NEAR (it.y1, 10.0f, 1e-5f);
                drawn.back().second = it.x1;
            }
        }

        ASSERT_EQ (drawn.size(), cases[i].stretches.size());
        for (size_t s = 0; s < drawn.size(); ++s)
        {
            EXPECT_NEAR (drawn[s].first, cases[i].stretches[s].first, 1e-4f) << s;
            EXPECT_NEAR (drawn[s].second, cases[i].stretches[s].second, 1e-4f) << s;
        }
    }
}
