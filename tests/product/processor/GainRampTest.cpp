#include "processor/GainRamp.h"

#include <gtest/gtest.h>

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
        const auto expected = std::max (0.0f, 1.0f - (float) (i + 1) / 96.0f);
        EXPECT_NEAR (sample, expected, 1e-5f) << "sample " << i;
    }

    EXPECT_EQ (ramp.remaining, 0.0f);
    EXPECT_NEAR (ramp.current, 0.0f, 1e-6f);
}

TEST (GainRamp, EqualTargetLeavesARunningGlideAlone)
{
    GainRamp ramp;
    ramp.setTarget (0.5f);
    ramp.remaining = 40.0f;

    ramp.setTarget (0.5f);
    EXPECT_EQ (ramp.remaining, 40.0f);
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
