#include "processor/CodecResidualExtractor.h"
#include "processor/RateConverter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr int frameSize = CodecResidualExtractor::frameSize;

    using Signal = std::vector<std::vector<float>>; // [channel][sample]

    /** Tones plus a little noise: broadband enough that a misalignment of a
        single sample shows, tonal enough that the codec has masking to do. */
    Signal testSignal (int numChannels, int length, double rate, unsigned seed = 1)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
        Signal signal ((size_t) numChannels, std::vector<float> ((size_t) length));

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < length; ++i)
            {
                const auto t = i / rate;
                signal[(size_t) c][(size_t) i] = (float) (0.3 * std::sin (twoPi * (220.0 + 110.0 * c) * t)
                                                          + 0.2 * std::sin (twoPi * 1250.0 * t + c)
                                                          + 0.1 * std::sin (twoPi * 5100.0 * t))
                                                 + noise (random);
            }

        return signal;
    }

    /** Runs a signal through the extractor in blocks of the given sizes (used
        in turn) and returns the residual. `beforeBlock` may change the
        extractor before each block, given the block's first sample. */
    template <typename BeforeBlock>
    Signal extract (CodecResidualExtractor& codec, const Signal& input, const std::vector<int>& blockSizes, BeforeBlock&& beforeBlock)
    {
        const auto numChannels = (int) input.size();
        const auto length = input[0].size();
        int maxBlock = 0;
        for (auto size : blockSizes)
            maxBlock = std::max (maxBlock, size);

        juce::AudioBuffer<float> block (numChannels, maxBlock);
        Signal output ((size_t) numChannels, std::vector<float> (length));
        size_t position = 0, nextSize = 0;

        while (position < length)
        {
            const auto n = (int) std::min<size_t> ((size_t) blockSizes[nextSize++ % blockSizes.size()], length - position);
            beforeBlock (position);

            for (int c = 0; c < numChannels; ++c)
                std::copy_n (input[(size_t) c].begin() + (long) position, n, block.getWritePointer (c));

            codec.process (block, n);

            for (int c = 0; c < numChannels; ++c)
                std::copy_n (block.getReadPointer (c), n, output[(size_t) c].begin() + (long) position);

            position += (size_t) n;
        }

        return output;
    }

    Signal extract (CodecResidualExtractor& codec, const Signal& input, const std::vector<int>& blockSizes = { 512 })
    {
        return extract (codec, input, blockSizes, [] (size_t) {});
    }

    double energy (const std::vector<float>& x, size_t from, size_t to)
    {
        double sum = 0.0;
        for (auto i = from; i < to; ++i)
            sum += (double) x[i] * x[i];
        return sum;
    }

    /** Energy of input(t - latency - lag) - decoded(t) over [from, to), where
        decoded = delayed input - residual: how well the decoded signal matches
        the input at a trial offset. */
    double mismatchAtLag (const std::vector<float>& input, const std::vector<float>& residual, int latency, int lag, size_t from, size_t to)
    {
        double sum = 0.0;
        for (auto t = from; t < to; ++t)
        {
            const auto delayed = (double) input[t - (size_t) latency];
            const auto decoded = delayed - residual[t];
            const auto d = (double) input[t - (size_t) (latency + lag)] - decoded;
            sum += d * d;
        }
        return sum;
    }

    double correlationAtLag (const std::vector<float>& input, const std::vector<float>& residual, int latency, int lag, size_t from, size_t to)
    {
        double sum = 0.0;
        for (auto t = from; t < to; ++t)
        {
            const auto decoded = (double) input[t - (size_t) latency] - residual[t];
            sum += decoded * input[t - (size_t) (latency + lag)];
        }
        return sum;
    }

    double decibels (double ratio) { return 10.0 * std::log10 (ratio); }
} // namespace

TEST (CodecResidualExtractor, LatencyIsOneFramePlusTheLookaheadAndStartsSilent)
{
    CodecResidualExtractor codec;
    codec.prepare (48000.0);

    ASSERT_TRUE (codec.isReady());
    EXPECT_GT (codec.getLookahead(), 0);
    EXPECT_EQ (codec.getLatency(), frameSize + codec.getLookahead());

    const auto input = testSignal (2, 8 * frameSize, 48000.0);
    const auto residual = extract (codec, input);

    // Nothing is decoded during the first frame. Up to the latency the decoder
    // renders the silence before the signal began: only the onset's faint
    // pre-echo, which is genuinely part of what the codec gets wrong.
    for (size_t c = 0; c < residual.size(); ++c)
    {
        const auto& channel = residual[c];
        EXPECT_EQ (energy (channel, 0, (size_t) frameSize), 0.0);
        EXPECT_LT (decibels (energy (channel, (size_t) frameSize, (size_t) codec.getLatency())
                             / energy (input[c], 0, (size_t) codec.getLookahead())),
                   -10.0);
        EXPECT_GT (energy (channel, (size_t) codec.getLatency(), channel.size()), 0.0);
    }

    // A second prepare at the same rate keeps the coders but clears every
    // history: the output starts silent again.
    codec.prepare (48000.0);
    const auto again = extract (codec, input);
    EXPECT_EQ (again, residual);
}

class CodecAlignment : public ::testing::TestWithParam<int>
{
};

// The residual is only the masked part when the decoded signal sits exactly
// under the delayed input; one sample off and the residual is the signal's
// whole high end.
TEST_P (CodecAlignment, DecodedSignalLinesUpWithTheDelayedInput)
{
    const auto numChannels = GetParam();
    CodecResidualExtractor codec;
    codec.prepare (48000.0);
    codec.setResolution (75.0f);

    const auto input = testSignal (numChannels, 40 * frameSize, 48000.0);
    const auto residual = extract (codec, input, { 300, 1024, 1 });
    const auto latency = codec.getLatency();
    const size_t from = (size_t) (latency + 4 * frameSize), to = input[0].size();

    for (int c = 0; c < numChannels; ++c)
    {
        const auto& in = input[(size_t) c];
        const auto& out = residual[(size_t) c];
        const auto atZero = mismatchAtLag (in, out, latency, 0, from, to);
        const auto peak = correlationAtLag (in, out, latency, 0, from, to);

        for (int lag = -16; lag <= 16; ++lag)
        {
            if (lag == 0)
                continue;
            EXPECT_LT (atZero, mismatchAtLag (in, out, latency, lag, from, to)) << "channel " << c << " lag " << lag;
            EXPECT_LT (correlationAtLag (in, out, latency, lag, from, to), peak) << "channel " << c << " lag " << lag;
        }

        // Aligned, the residual lies well below the signal.
        EXPECT_LT (decibels (energy (out, from, to) / energy (in, from, to)), -15.0) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (MonoAndStereo, CodecAlignment, ::testing::Values (1, 2));

TEST (CodecResidualExtractor, ResidualShrinksAsTheResolutionRises)
{
    const auto input = testSignal (2, 40 * frameSize, 48000.0);
    double previous = HUGE_VAL;
    double atLowest = 0.0;

    for (const auto percent : { 0.0f, 25.0f, 50.0f, 75.0f, 100.0f })
    {
        CodecResidualExtractor codec;
        codec.prepare (48000.0);
        ASSERT_TRUE (codec.setResolution (percent));
        const auto residual = extract (codec, input);
        const auto from = (size_t) (codec.getLatency() + 2 * frameSize);
        const auto level = energy (residual[0], from, residual[0].size()) + energy (residual[1], from, residual[1].size());

        EXPECT_LT (level, previous) << percent << " %";
        previous = level;
        if (percent == 0.0f)
            atLowest = level;
    }

    EXPECT_LT (decibels (previous / atLowest), -15.0);
}

TEST (CodecResidualExtractor, BitRateFollowsTheResolution)
{
    const struct
    {
        double resolution;
        int bitRate;
    } cases[] = { { 0.0, 8000 }, { 0.25, 16000 }, { 0.5, 32000 }, { 0.75, 64000 }, { 1.0, 128000 }, { -1.0, 8000 }, { 2.0, 128000 } };

    for (const auto& c : cases)
        EXPECT_EQ (CodecResidualExtractor::bitRatePerChannel (c.resolution), c.bitRate) << c.resolution;

    CodecResidualExtractor codec;
    EXPECT_DOUBLE_EQ (codec.getResolution(), 0.5);
    EXPECT_TRUE (codec.setResolution (75.0f));
    EXPECT_DOUBLE_EQ (codec.getResolution(), 0.75);
    EXPECT_FALSE (codec.setResolution (std::nanf ("")));
    EXPECT_FALSE (codec.setResolution (HUGE_VALF));
    EXPECT_DOUBLE_EQ (codec.getResolution(), 0.75);
    EXPECT_TRUE (codec.setResolution (250.0f));
    EXPECT_DOUBLE_EQ (codec.getResolution(), 1.0);
}

// Frames complete across block boundaries; how the host cuts the stream into
// blocks (one sample, odd sizes, more than the extractor handles in one pass)
// must not change a single output sample.
TEST (CodecResidualExtractor, OutputDoesNotDependOnTheBlockSizes)
{
    const auto input = testSignal (2, 12 * frameSize, 48000.0);

    auto run = [&] (const std::vector<int>& sizes) {
        CodecResidualExtractor codec;
        codec.prepare (48000.0);
        return extract (codec, input, sizes);
    };

    const auto reference = run ({ 512 });
    EXPECT_EQ (run ({ 1 }), reference);
    EXPECT_EQ (run ({ 959, 1, 2, 1024, 17 }), reference);
    EXPECT_EQ (run ({ 5000 }), reference);

    // Frames that end with a block, whose decode waits for the next block.
    EXPECT_EQ (run ({ 64 }), reference);
    EXPECT_EQ (run ({ 32 }), reference);
    EXPECT_EQ (run ({ 960 }), reference);
}

TEST (CodecResidualExtractor, ReportsTheBlocksThatCompleteAFrame)
{
    struct Case
    {
        int blockSize;
        int framePeriodInBlocks; // a frame completes in every block whose index + 1 is a multiple of this
    };

    for (const auto& c : { Case { 64, 15 }, Case { 32, 30 }, Case { 960, 1 }, Case { 480, 2 } })
    {
        SCOPED_TRACE (c.blockSize);
        CodecResidualExtractor codec;
        codec.prepare (48000.0);
        juce::AudioBuffer<float> block (2, c.blockSize);
        block.clear();

        for (int k = 0; k < 4 * c.framePeriodInBlocks; ++k)
        {
            codec.process (block, c.blockSize);
            EXPECT_EQ (codec.completedFrame(), (k + 1) % c.framePeriodInBlocks == 0) << "block " << k;
        }
    }
}

TEST (CodecResidualExtractor, ModeRateIsTheRoundedRateClampedToTheCodecsRange)
{
    const struct
    {
        double rate;
        int modeRate;
    } cases[] = { { 32000.0, 44100 }, { 44100.0, 44100 }, { 44099.6, 44100 }, { 48000.0, 48000 }, { 50000.0, 50000 }, { 25000.5, 44100 }, { 96000.0, 96000 }, { 192000.0, 96000 } };

    CodecResidualExtractor codec;

    for (const auto& c : cases)
    {
        codec.prepare (c.rate);
        EXPECT_EQ (codec.getModeRate(), c.modeRate) << c.rate;
        EXPECT_TRUE (codec.isReady()) << c.rate;
        EXPECT_EQ (codec.getLatency(), frameSize + codec.getLookahead()) << c.rate;

        // Each mode codes: the residual of a tone lies below the tone.
        codec.setResolution (100.0f);
        const auto input = testSignal (2, 12 * frameSize, c.rate);
        const auto residual = extract (codec, input);
        const auto from = (size_t) (codec.getLatency() + 2 * frameSize);
        EXPECT_LT (decibels (energy (residual[0], from, residual[0].size()) / energy (input[0], from, input[0].size())), -15.0) << c.rate;
    }
}

TEST (CodecResidualExtractor, RefusesARateThatIsNotAPositiveNumber)
{
    CodecResidualExtractor codec;
    codec.prepare (48000.0);
    const auto latency = codec.getLatency();

    for (const auto rate : { 0.0, -44100.0, (double) NAN, HUGE_VAL })
    {
        codec.prepare (rate);
        EXPECT_EQ (codec.getSampleRate(), 48000.0);
        EXPECT_EQ (codec.getModeRate(), 48000);
        EXPECT_EQ (codec.getLatency(), latency);
        EXPECT_TRUE (codec.isReady());
    }
}

TEST (CodecResidualExtractor, UnpreparedExtractorYieldsSilence)
{
    CodecResidualExtractor codec;
    EXPECT_FALSE (codec.isReady());
    const auto residual = extract (codec, testSignal (2, 3 * frameSize, 48000.0));
    EXPECT_EQ (energy (residual[0], 0, residual[0].size()) + energy (residual[1], 0, residual[1].size()), 0.0);
}

// A frame the encoder cannot code must still move the decoded ring on by a
// frame; otherwise every later decoded sample arrives a frame early and the
// residual becomes the whole signal.
TEST (CodecResidualExtractor, FailedEncodeKeepsTheAlignmentAndSilencesItsFrame)
{
    const auto input = testSignal (2, 30 * frameSize, 48000.0);
    constexpr int firstFailed = 5, failedCount = 2;

    CodecResidualExtractor reference;
    reference.prepare (48000.0);
    const auto undisturbed = extract (reference, input, { 480 });

    CodecResidualExtractor codec;
    codec.prepare (48000.0);
    const auto residual = extract (codec, input, { 480 }, [&] (size_t position) {
        const auto frame = (int) (position / frameSize);
        codec.limitPacketBytesForTesting (frame >= firstFailed && frame < firstFailed + failedCount ? 1 : CodecResidualExtractor::packetCapacity);
    });

    EXPECT_EQ (codec.getFailedFrameCount(), failedCount);
    EXPECT_EQ (reference.getFailedFrameCount(), 0);

    // Frame k's decoded samples are due one frame after it was gathered.
    const auto silentFrom = (size_t) ((firstFailed + 1) * frameSize);
    const auto silentTo = (size_t) ((firstFailed + 1 + failedCount) * frameSize);

    for (int c = 0; c < 2; ++c)
    {
        const auto& out = residual[(size_t) c];
        EXPECT_EQ (energy (out, silentFrom, silentTo), 0.0) << "channel " << c;
        EXPECT_GT (energy (out, silentTo, silentTo + frameSize), 0.0) << "channel " << c;

        // Once the decoder has recovered, the residual is as small as without the failure.
        const auto from = silentTo + 2 * frameSize, to = out.size();
        const auto disturbedLevel = energy (out, from, to);
        const auto referenceLevel = energy (undisturbed[(size_t) c], from, to);
        EXPECT_LT (disturbedLevel, 1.5 * referenceLevel) << "channel " << c;
        EXPECT_LT (mismatchAtLag (input[(size_t) c], out, codec.getLatency(), 0, from, to),
                   mismatchAtLag (input[(size_t) c], out, codec.getLatency(), 1, from, to));
    }
}

// The message thread only leaves a request; the render thread applies it
// before the next frame. The hammering thread must not disturb coding, and
// the last request must be the one in force.
TEST (CodecResidualExtractor, ResolutionChangedOnAnotherThreadReachesTheNextFrame)
{
    const auto input = testSignal (2, 60 * frameSize, 48000.0);

    CodecResidualExtractor codec;
    codec.prepare (48000.0);
    codec.setResolution (100.0f);

    std::atomic<bool> stop { false };
    std::thread messageThread ([&] {
        for (int i = 0; ! stop.load(); ++i)
            codec.setResolution ((float) (i % 101));
    });

    const auto firstHalf = Signal { std::vector<float> (input[0].begin(), input[0].begin() + 30 * frameSize),
                                    std::vector<float> (input[1].begin(), input[1].begin() + 30 * frameSize) };
    const auto during = extract (codec, firstHalf);
    stop = true;
    messageThread.join();

    for (const auto& channel : during)
        for (auto sample : channel)
            ASSERT_TRUE (std::isfinite (sample));

    auto levelAt = [&] (float percent) {
        codec.setResolution (percent);
        const auto residual = extract (codec, firstHalf, { 960 });
        // The first frame after the change may already be under way in the decoder's overlap.
        return energy (residual[0], 2 * frameSize, residual[0].size());
    };

    const auto high = levelAt (100.0f);
    const auto low = levelAt (0.0f);
    EXPECT_LT (decibels (high / low), -15.0);
}

// A host may hand mono blocks after stereo ones; counting frames per channel
// keeps the frame boundaries, so the decoded signal stays aligned.
TEST (CodecResidualExtractor, ChangingTheChannelCountKeepsTheAlignment)
{
    const auto input = testSignal (2, 40 * frameSize, 48000.0);

    // Inside a frame, and right at the end of one, whose decode is still
    // waiting (with the stereo coder) when the first mono block comes.
    for (const auto switchAt : { 10 * frameSize + 123, 10 * frameSize })
    {
        SCOPED_TRACE (switchAt);
        CodecResidualExtractor codec;
        codec.prepare (48000.0);

        const Signal stereoPart { std::vector<float> (input[0].begin(), input[0].begin() + switchAt),
                                  std::vector<float> (input[1].begin(), input[1].begin() + switchAt) };
        extract (codec, stereoPart);

        const Signal monoPart { std::vector<float> (input[0].begin() + switchAt, input[0].end()) };
        const auto residual = extract (codec, monoPart, { 512 });

        // Express the mono part's residual in the whole stream's time.
        std::vector<float> whole (input[0].size(), 0.0f);
        std::copy (residual[0].begin(), residual[0].end(), whole.begin() + switchAt);

        const auto from = (size_t) (14 * frameSize), to = whole.size();
        const auto latency = codec.getLatency();
        const auto atZero = mismatchAtLag (input[0], whole, latency, 0, from, to);

        for (const int lag : { -960, -2, -1, 1, 2, 960 })
            EXPECT_LT (atZero, mismatchAtLag (input[0], whole, latency, lag, from, to)) << lag;

        EXPECT_LT (decibels (energy (whole, from, to) / energy (input[0], from, to)), -15.0);
        EXPECT_EQ (codec.getFailedFrameCount(), 0);
    }
}

class CodecAtHostRate : public ::testing::TestWithParam<double>
{
};

// The whole conversion road as the processor drives it: down to the internal
// rate, residual, back up. Every block returns its full length, nothing
// becomes NaN, and the residual stays the masked remainder, not the signal.
TEST_P (CodecAtHostRate, RunsTheRoundTripWithoutFault)
{
    const auto hostRate = GetParam();
    const auto internalRate = RateConverter::internalRateFor (hostRate);
    const auto ratio = hostRate / internalRate;
    constexpr int blockSize = 1024;

    RateConverter converter;
    CodecResidualExtractor codec;
    converter.prepare (hostRate, internalRate, blockSize);
    codec.prepare (internalRate);
    codec.setResolution (75.0f);

    const auto length = (int) (2.0 * hostRate);
    const auto input = testSignal (2, length, hostRate);
    std::vector<float> output ((size_t) length);
    juce::AudioBuffer<float> block (2, blockSize);
    const int sizes[] = { 1024, 1, 333, 512, 1000, 64 };
    int position = 0;

    for (int b = 0; position < length; ++b)
    {
        const auto n = std::min (sizes[b % 6], length - position);
        for (int c = 0; c < 2; ++c)
            std::copy_n (input[(size_t) c].begin() + position, n, block.getWritePointer (c));

        const auto m = converter.toInternal (block, n);
        ASSERT_LE (m, converter.getInternalBuffer().getNumSamples());
        codec.process (converter.getInternalBuffer().getArrayOfWritePointers(), 2, m);
        block.clear();
        converter.toHost (block, n);

        for (int i = 0; i < n; ++i)
        {
            ASSERT_TRUE (std::isfinite (block.getSample (0, i)) && std::isfinite (block.getSample (1, i)));
            output[(size_t) (position + i)] = block.getSample (0, i);
        }

        position += n;
    }

    const auto totalLatency = (int) std::lround (ratio * codec.getLatency()) + converter.getLatency();
    const auto from = (size_t) (totalLatency + (int) (0.1 * hostRate));
    EXPECT_EQ (energy (output, 0, (size_t) converter.getLatency()), 0.0);
    EXPECT_LT (decibels (energy (output, from, output.size()) / energy (input[0], from, output.size())), -15.0) << hostRate;
}

INSTANTIATE_TEST_SUITE_P (HostRates, CodecAtHostRate, ::testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 192000.0));
