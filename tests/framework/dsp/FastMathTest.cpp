/*
 * Checks the fast base-2 exponential and logarithm against std::exp2 and std::log2, then the
 * decibel-to-gain conversion. It sweeps wide input ranges for the worst error, then tests spot
 * values, saturation beyond the float exponent range and NaN input.
 */
#include "dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (FastMath, Exp2RelativeErrorStaysBelowOnePpm)
{
    double worst = 0.0;

    // The step is 2^-9 × 0.37, about 0.00072, so the sweep takes roughly 69,000 samples from -40
    // to 10.
    for (float v = -40.0f; v <= 10.0f; v += 0.001953125f * 0.37f)
    {
        const auto exact = std::exp2 ((double) v);
        // The error is relative and in double, so results near 2^-40 weigh as much as those near
        // 2^10.
        worst = std::max (worst, std::abs (hvk::fastExp2 (v) - exact) / exact);
    }

    EXPECT_LT (worst, 1.0e-6);
}

TEST (FastMath, Exp2KnownValuesAndRange)
{
    EXPECT_EQ (hvk::fastExp2 (0.0f), 1.0f);
    EXPECT_NEAR (hvk::fastExp2 (1.0f), 2.0f, 2.0e-7f);
    EXPECT_NEAR (hvk::fastExp2 (-1.0f), 0.5f, 1.0e-7f);
    EXPECT_NEAR (hvk::fastExp2 (0.999999f), 2.0f, 1.0e-5f);
    EXPECT_NEAR (hvk::fastExp2 (-126.0f), std::exp2 (-126.0f), 1.0e-44f);

    // Outside the exponent's range the result saturates instead of wrapping.
    EXPECT_GT (hvk::fastExp2 (-1000.0f), 0.0f);
    EXPECT_LE (hvk::fastExp2 (-1000.0f), std::exp2 (-125.0f));
    EXPECT_TRUE (std::isfinite (hvk::fastExp2 (1000.0f)));
    EXPECT_GT (hvk::fastExp2 (1000.0f), 1.0e38f);
    EXPECT_TRUE (std::isfinite (hvk::fastExp2 (std::nanf (""))));
}

TEST (FastMath, Log2AbsoluteErrorStaysBelowTenMillionths)
{
    double worst = 0.0;

    // Multiplying by 1.0007 gives about 59,000 points over eighteen decades. Comparing against
    // log2 of the float-rounded input keeps input rounding out of the error.
    for (double x = 1.0e-9; x < 1.0e9; x *= 1.0007)
        worst = std::max (worst, std::abs (hvk::fastLog2 ((float) x) - std::log2 ((double) (float) x)));

    EXPECT_LT (worst, 1.0e-5);
    // Within one float step of the exact values (the quotient is 1 - 2e-8 in
    // exact arithmetic; single precision rounds it to the next float above 1).
    EXPECT_NEAR (hvk::fastLog2 (1.0f), 0.0f, 1.2e-7f);
    EXPECT_NEAR (hvk::fastLog2 (2.0f), 1.0f, 1.2e-7f);
    EXPECT_NEAR (hvk::fastLog2 (4.0f), 2.0f, 1.0e-5f);
}

TEST (FastMath, DecibelsToGain)
{
    // Every 20 dB is a factor of ten, so -6 dB gives 10^(-0.3) ≈ 0.5012 and -140 dB gives 10^-7.
    EXPECT_NEAR (hvk::dB2lin (-6.0f), 0.5012f, 1.0e-4f);
    EXPECT_NEAR (hvk::dB2lin (0.0f), 1.0f, 1.0e-7f);
    EXPECT_NEAR (hvk::dB2lin (20.0f), 10.0f, 1.0e-4f);
    EXPECT_NEAR (hvk::dB2lin (-140.0f), 1.0e-7f, 1.0e-10f);
}
