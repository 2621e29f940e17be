/*
 * Checks three parameter ranges through their text conversion and curve shape. It covers the band
 * centre frequency labels, the band gain range with its floor shown as minus infinity and its
 * power curve, and the analyzer range with its square curve and empty grid.
 */
#include "processor/QuorlinRanges.h"

#include "core/ParameterRangeFrequency.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (QuorlinRanges, BandTextsDropTrailingZerosAndSwitchToKilohertz)
{
    const hvk::ParameterRangeFrequency frequencyRange (10.0f, 30000.0f);

    const char* const expected[] = { "15.6 Hz", "31.2 Hz", "62.5 Hz", "125 Hz", "250 Hz", "500 Hz",
                                     "1 kHz", "2 kHz", "4 kHz", "8 kHz", "16 kHz" };

    // The loop starts at the second centre frequency, so bandCentreFrequencies[1] must read "15.6
    // Hz". From the seventh label on, the texts are in kHz with no trailing zeros.
    for (size_t band = 0; band < 11; ++band)
        EXPECT_EQ (bandText (frequencyRange, bandCentreFrequencies[band + 1]), expected[band]);
}

TEST (QuorlinRanges, BandGainRangeShowsMinusInfinityAtItsFloor)
{
    const auto& range = bandGainRange.get();

    EXPECT_EQ (range.valueToText (-140.0f), juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")));
    EXPECT_FLOAT_EQ (range.textToValue (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")), -140.0f);
    EXPECT_EQ (range.valueToText (-6.0f), "-6");
    EXPECT_EQ (range.valueToText (24.0f), "24");
    EXPECT_EQ (range.getUnit (0.0f), "dB");
    EXPECT_EQ (range.resetValue, 0.0f);

    // The power curve gives the upper part of the range most of the travel.
    EXPECT_NEAR (range.toNormalised (0.0f), std::pow (140.0f / 164.0f, 4.0f), 1.0e-6f);
    EXPECT_NEAR (range.fromNormalised (range.toNormalised (-6.0f)), -6.0f, 1.0e-3f);
}

TEST (QuorlinRanges, AnalyzerRangeIsASquareCurveWithoutGrid)
{
    const auto& range = analyzerRange.get();

    EXPECT_FLOAT_EQ (range.fromNormalised (0.0f), -0.5f);
    EXPECT_FLOAT_EQ (range.fromNormalised (1.0f), 32.0f);
    // Halfway travel lands a quarter of the way along the 32.5 dB span, at -0.5 + 0.25 * 32.5 =
    // 7.625 dB.
    EXPECT_NEAR (range.fromNormalised (0.5f), -0.5f + 0.25f * 32.5f, 1.0e-5f);
    EXPECT_TRUE (range.gridPoints.empty());
    EXPECT_EQ (range.getUnit (0.0f), "dB");
}
