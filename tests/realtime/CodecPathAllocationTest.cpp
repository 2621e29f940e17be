// The codec path runs on the render thread: converting down, extracting the
// residual, converting back up, taking a new resolution and re-preparing at an
// unchanged rate (as the end of a bypass ramp does) must never allocate.
#include "processor/CodecResidualExtractor.h"
#include "processor/RateConverter.h"
#include "realtime/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using quorlin::test::allocationsDuring;

// Each rate gets a fresh converter and codec; their first prepare is not counted, only what runs
// inside allocationsDuring.
TEST (CodecPathAllocation, TheRenderThreadNeverAllocates)
{
    for (const auto hostRate : { 48000.0, 96000.0, 192000.0 })
    {
        // At 48000 Hz the internal rate equals the host rate, so the converter copies; at 96000
        // and 192000 Hz it resamples down to 48000 Hz.
        const auto internalRate = RateConverter::internalRateFor (hostRate);
        constexpr int maxBlock = 1024;

        RateConverter converter;
        CodecResidualExtractor codec;
        converter.prepare (hostRate, internalRate, maxBlock);
        codec.prepare (internalRate);

        juce::AudioBuffer<float> stereo (2, maxBlock);
        juce::AudioBuffer<float> mono (1, maxBlock);
        int blockIndex = 0;

        const auto run = [&] (juce::AudioBuffer<float>& block, int numSamples) {
            for (int c = 0; c < block.getNumChannels(); ++c)
                for (int i = 0; i < numSamples; ++i)
                    block.setSample (c, i, 0.4f * std::sin (0.05f * (float) (blockIndex * maxBlock + i)));

            ++blockIndex;
            // Filling the block happens before counting starts; only the down conversion, the
            // codec on the internal buffer and the up conversion are counted.
            return allocationsDuring ([&] {
                const auto m = converter.toInternal (block, numSamples);
                codec.process (converter.getInternalBuffer().getArrayOfWritePointers(), block.getNumChannels(), m);
                converter.toHost (block, numSamples);
            });
        };

        // Odd and single-sample sizes make the internal sample count m change from block to block.
        for (const auto n : { 1024, 1, 512, 960, 17, 1024, 1024 })
            EXPECT_EQ (run (stereo, n), 0) << hostRate << " Hz, stereo block of " << n;

        EXPECT_EQ (allocationsDuring ([&] { codec.setResolution (20.0f); }), 0);

        // Mono blocks after stereo ones: a change of channel count must not allocate either.
        for (const auto n : { 1024, 333, 1024 })
            EXPECT_EQ (run (mono, n), 0) << hostRate << " Hz, mono block of " << n;

        // One byte per packet makes encoding fail, so the failure path is counted too; the full
        // capacity is restored afterwards.
        codec.limitPacketBytesForTesting (1);
        EXPECT_EQ (run (stereo, maxBlock), 0) << hostRate << " Hz, failing encode";
        EXPECT_GT (codec.getFailedFrameCount(), 0);
        codec.limitPacketBytesForTesting (CodecResidualExtractor::packetCapacity);

        // Unlike the first prepare, this second one is counted.
        EXPECT_EQ (allocationsDuring ([&] {
                       converter.prepare (hostRate, internalRate, maxBlock);
                       codec.prepare (internalRate);
                   }),
                   0)
            << hostRate << " Hz, prepare at an unchanged rate";

        EXPECT_EQ (run (stereo, maxBlock), 0) << hostRate << " Hz, after the second prepare";
    }
}
