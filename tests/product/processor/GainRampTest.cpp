/*
 * Checks that GainRamp scales audio blocks by a gain that glides in a straight line to each new
 * target, over a length that prepare sets from the sample rate. The glide carries on across block
 * boundaries, and setting the same target again does not restart it. Prepare jumps straight to the
 * target. Targets set from another thread while blocks render never push the gain outside the
 * targets ever set.
 */
#include "processor/GainRamp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    juce::AudioBuffer<float> ones (int channels, int samples)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, samples);
        return buffer;
    }
} // namespace

TEST (GainRamp, GlidesLinearlyToANewTargetAcrossBlocks)
{
    GainRamp ramp;
    ramp.prepare (48000.0);
    // 96 samples at 48 kHz is a 2 ms glide; the 44.1 kHz case below gives 88, so the length is a
    // whole number of samples near the rate times 0.002.
    EXPECT_EQ (ramp.length, 96.0f);

    ramp.setTarget (0.0f);

    // 60 + 60 samples: the glide spans the block boundary and ends at sample 96.
    auto first = ones (2, 60);
    auto second = ones (2, 60);
    ramp.apply (first, 2, 60);
    ramp.apply (second, 2, 60);

    for (int i = 0; i < 120; ++i)
    {
        const auto sample = i < 60 ? first.getSample (1, i) : second.getSample (1, i - 60);
        // Each sample is scaled after its own step: sample 0 gets 1 - 1/96, sample 60 (the first
        // of the second block) gets 1 - 61/96, and from sample 95 on the gain is 0.
        const auto expected = std::max (0.0f, 1.0f - (float) (i + 1) / 96.0f);
        EXPECT_NEAR (sample, expected, 1e-5f) << "sample " << i;
    }

    EXPECT_EQ (ramp.remaining, 0.0f);
    EXPECT_NEAR (ramp.current, 0.0f, 1e-6f);
}

TEST (GainRamp, EqualTargetLeavesARunningGlideAlone)
{
    GainRamp ramp;
    juce::AudioBuffer<float> noBlock;
    ramp.setTarget (0.5f);
    ramp.apply (noBlock, 0, 0);
    // Fakes a glide in progress by hand, so the next call shows whether an unchanged target
    // restarts it.
    ramp.remaining = 40.0f;

    ramp.setTarget (0.5f);
    ramp.apply (noBlock, 0, 0);
    EXPECT_EQ (ramp.remaining, 40.0f);
}

TEST (GainRamp, TargetsSetOnAnotherThreadWhileBlocksRunGiveWholeGlides)
{
    // The render thread alone moves the glide: whatever it meets, the gain
    // stays between the targets ever set, and settles on the last one.
    GainRamp ramp;
    ramp.prepare (48000.0);
    std::atomic<bool> stop { false };

    std::thread setter ([&] {
        for (int i = 0; ! stop.load(); ++i)
            ramp.setTarget (i % 2 == 0 ? 16.0f : 0.01f);
    });

    // Both bounds start at 1, the gain before any target; the setter alternates 16 and 0.01, so
    // any output outside that span means the gain left the targets ever set.
    float lowest = 1.0f, highest = 1.0f;
    auto block = ones (1, 7);

    for (int round = 0; round < 200000; ++round)
    {
        juce::FloatVectorOperations::fill (block.getWritePointer (0), 1.0f, 7);
        ramp.apply (block, 1, 7);
        const auto range = block.findMinMax (0, 0, 7);
        lowest = std::min (lowest, range.getStart());
        highest = std::max (highest, range.getEnd());
    }

    stop = true;
    setter.join();

    EXPECT_GE (lowest, 0.01f - 1.0e-6f);
    EXPECT_LE (highest, 16.0f + 1.0e-4f);

    ramp.setTarget (0.5f);
    auto last = ones (1, 200);
    ramp.apply (last, 1, 200);
    // With the setter stopped, a 200-sample block outlasts the 96-sample glide and must end on the
    // last target.
    EXPECT_NEAR (last.getSample (0, 199), 0.5f, 1.0e-6f);
}

TEST (GainRamp, PrepareJumpsToTheTarget)
{
    GainRamp ramp;
    ramp.setTarget (0.25f);
    ramp.prepare (44100.0);

    EXPECT_EQ (ramp.length, 88.0f);
    EXPECT_EQ (ramp.current, 0.25f);
    EXPECT_EQ (ramp.remaining, 0.0f);

    auto block = ones (1, 16);
    ramp.apply (block, 1, 16);
    EXPECT_EQ (block.getSample (0, 15), 0.25f);
}
