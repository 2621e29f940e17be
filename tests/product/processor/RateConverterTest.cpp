#include "processor/RateConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace
{
    constexpr double twoPi = 6.283185307179586;

    /** Runs a mono or stereo signal through down- and up-conversion, block by
        block, and returns channel 0 of what comes back at the host rate. The
        internal samples are left untouched in between. */
    std::vector<float> roundTrip (RateConverter& converter, const std::vector<float>& input,
                                  int numChannels, const std::vector<int>& blockSizes, int maxBlock)
    {
        juce::AudioBuffer<float> block (numChannels, maxBlock);
        std::vector<float> output;
        output.reserve (input.size());

        size_t position = 0;
        size_t nextSize = 0;

        while (position < input.size())
        {
            const auto n = (int) std::min<size_t> ((size_t) blockSizes[nextSize++ % blockSizes.size()], input.size() - position);

            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, input[position + (size_t) i] * (c == 0 ? 1.0f : -0.5f));

            converter.toInternal (block, n);
            block.clear();
            converter.toHost (block, n);

            for (int i = 0; i < n; ++i)
            {
                output.push_back (block.getSample (0, i));

                if (numChannels == 2)
                {
                    EXPECT_NEAR (block.getSample (1, i), -0.5f * block.getSample (0, i), 1.0e-5f);
                }
            }

            position += (size_t) n;
        }

        return output;
    }

    /** A smooth pulse whose spectrum lies well inside every internal band. */
    std::vector<float> pulseAt (int position, int length, double width)
    {
        std::vector<float> signal ((size_t) length);
        for (int i = 0; i < length; ++i)
        {
            const auto x = (i - position) / width;
            signal[(size_t) i] = (float) std::exp (-0.5 * x * x);
        }
        return signal;
    }

    /** Centre of the pulse in a signal, in samples, from its energy's centre of mass. */
    double centreOf (const std::vector<float>& signal)
    {
        double sum = 0.0, weighted = 0.0;
        for (size_t i = 0; i < signal.size(); ++i)
        {
            const double e = (double) signal[i] * signal[i];
            sum += e;
            weighted += e * (double) i;
        }
        return weighted / sum;
    }

    /** A sine of amplitude 0.5. */
    std::vector<float> sine (double frequency, double rate, int length)
    {
        std::vector<float> signal ((size_t) length);
        for (int i = 0; i < length; ++i)
            signal[(size_t) i] = (float) (0.5 * std::sin (twoPi * frequency * i / rate));
        return signal;
    }

    struct RatePair
    {
        double host;
        double internal;
    };

    void PrintTo (const RatePair& rates, std::ostream* os)
    {
        *os << rates.host << " Hz to " << rates.internal << " Hz";
    }
} // namespace

TEST (RateConverter, InternalRateIsTheHostRateHalvedWhileAbove50kHz)
{
    const struct
    {
        double host, internal;
    } cases[] = { { 44100.0, 44100.0 }, { 48000.0, 48000.0 }, { 50000.0, 50000.0 }, { 50001.0, 25000.5 }, { 88200.0, 44100.0 }, { 96000.0, 48000.0 }, { 176400.0, 44100.0 }, { 192000.0, 48000.0 }, { 384000.0, 48000.0 } };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (RateConverter::internalRateFor (c.host), c.internal) << c.host;

    EXPECT_EQ (RateConverter::internalRateFor (0.0), 0.0);
    EXPECT_TRUE (std::isinf (RateConverter::internalRateFor (HUGE_VAL)));
}

TEST (RateConverter, PrepareRoundsTheRatesAndSizesTheInternalBlock)
{
    RateConverter converter;

    converter.prepare (44099.7, 44099.7, 512);
    EXPECT_EQ (converter.getHostRate(), 44100);
    EXPECT_FALSE (converter.isResampling());
    EXPECT_EQ (converter.getLatency(), 0);

    converter.prepare (96000.0, 48000.0, 512);
    EXPECT_TRUE (converter.isResampling());
    EXPECT_EQ (converter.getInternalBuffer().getNumSamples(), 257);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    const auto internalCount = converter.toInternal (block, 512);
    EXPECT_GE (internalCount, 255);
    EXPECT_LE (internalCount, 257);

    // Back to equal rates: plain copies, no delay.
    converter.prepare (48000.0, 48000.0, 512);
    EXPECT_FALSE (converter.isResampling());
    EXPECT_EQ (converter.getLatency(), 0);

    // A rate that is not a positive number leaves the converter copying.
    converter.prepare (std::nan (""), 48000.0, 512);
    EXPECT_FALSE (converter.isResampling());
    EXPECT_EQ (converter.getLatency(), 0);
}

class RateConverterRatio : public ::testing::TestWithParam<RatePair>
{
};

// The reported latency is what the host compensates; a pulse must come back
// exactly that late, or the dry and processed signals comb-filter.
TEST_P (RateConverterRatio, PulseReturnsWithTheReportedLatency)
{
    const auto rates = GetParam();
    RateConverter converter;
    converter.prepare (rates.host, rates.internal, 512);

    const auto input = pulseAt (2000, 8192, 10.0);
    const auto output = roundTrip (converter, input, 2, { 512 }, 512);

    const auto measured = centreOf (output) - centreOf (input);
    EXPECT_NEAR (measured, (double) converter.getLatency(), 0.5);
}

// Blocks of changing length make the up-conversion yield one sample more or
// less from block to block; the FIFO must hide that completely, or the sine
// comes back with clicks.
TEST_P (RateConverterRatio, SineReturnsIntactWithTheReportedDelayWhateverTheBlockSizes)
{
    const auto rates = GetParam();
    constexpr int maxBlock = 1024;
    RateConverter converter;
    converter.prepare (rates.host, rates.internal, maxBlock);

    const auto input = sine (997.0, rates.host, (int) rates.host);
    const auto output = roundTrip (converter, input, 2, { 1024, 1, 1, 1, 1, 1, 1, 1, 1, 1, 511, 64, 1000, 3, 777 }, maxBlock);
    const auto latency = converter.getLatency();

    ASSERT_EQ (output.size(), input.size());

    if (! converter.isResampling())
    {
        EXPECT_EQ (latency, 0);
        EXPECT_EQ (output, input);
        return;
    }

    for (int i = 0; i < RateConverter::fifoHeadStart; ++i)
        EXPECT_EQ (output[(size_t) i], 0.0f) << i;

    // Past the filters' settling the output is the input, late by the latency.
    // At a ratio that is not a whole number the true delay has a fraction the
    // whole-sample latency cannot express; up to half a sample of that (at the
    // sine's steepest slope) is allowed, a whole sample is not.
    const auto wholeRatio = std::fmod (rates.host, rates.internal) == 0.0;
    const auto halfSampleError = (float) (0.5 * twoPi * 997.0 / rates.host * 0.5);
    const auto tolerance = 1.0e-3f + (wholeRatio ? 0.0f : halfSampleError);
    float worst = 0.0f;
    for (size_t t = (size_t) (2 * latency); t < output.size(); ++t)
        worst = std::max (worst, std::abs (output[t] - input[t - (size_t) latency]));

    EXPECT_LT (worst, tolerance);
}

INSTANTIATE_TEST_SUITE_P (Ratios, RateConverterRatio,
                          ::testing::Values (RatePair { 48000.0, 48000.0 }, RatePair { 96000.0, 48000.0 },
                                             RatePair { 176400.0, 44100.0 }, RatePair { 192000.0, 48000.0 },
                                             RatePair { 96000.0, 44100.0 }, RatePair { 50001.0, 25000.5 },
                                             RatePair { 384000.0, 48000.0 }, RatePair { 768000.0, 48000.0 }));
