// The whole engine on the render thread: a long render at several block sizes
// and both channel counts, with the host moving parameters between and inside
// blocks, listen switched, bypass faded in and out (whose end resets the
// processing on the render thread), must never allocate.
#include "processor/QuorlinAudioProcessor.h"
#include "realtime/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using quorlin::test::allocationsDuring;

namespace
{
    struct Case
    {
        double sampleRate;
        int numChannels;
        int blockSize;
    };
} // namespace

TEST (EngineAllocation, BlockProcessingNeverAllocates)
{
    const Case cases[] = {
        {48000.0, 2, 64},
        {48000.0, 2, 512},
        {48000.0, 2, 1024},
        {48000.0, 1, 333},
        {96000.0, 2, 64},
        {96000.0, 2, 1024},
        {96000.0, 1, 512},
        {44100.0, 2, 3000},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string ((int) c.sampleRate) + " Hz, " + std::to_string (c.numChannels) + " channels, blocks of " + std::to_string (c.blockSize));

        QuorlinAudioProcessor processor;
        processor.setPlayConfigDetails (c.numChannels, c.numChannels, c.sampleRate, c.blockSize);
        processor.prepareToPlay (c.sampleRate, c.blockSize);

        ASSERT_GT (processor.getLatencySamples(), 0);

        auto& params = processor.hostParams;
        juce::AudioBuffer<float> block (c.numChannels, c.blockSize);
        juce::MidiBuffer midi;
        juce::Random random (3);

        const auto blocksPerSecond = (int) (c.sampleRate / c.blockSize) + 1;
        const auto totalBlocks = 4 * blocksPerSecond;
        int worst = 0;
        bool wasFullyBypassed = false;

        for (int k = 0; k < totalBlocks; ++k)
        {
            for (int ch = 0; ch < c.numChannels; ++ch)
                for (int i = 0; i < c.blockSize; ++i)
                    block.setSample (ch, i, 0.3f * std::sin (0.013f * (float) (k * c.blockSize + i) * (float) (ch + 1)) + 0.05f * (random.nextFloat() - 0.5f));

            const auto allocations = allocationsDuring ([&]
                                                        {
                // Hosts may set parameters on the render thread, right before the block.
                if (k % 7 == 0)
                    params[(size_t) (4 + (k / 7) % 11)]->setValueNotifyingHost (random.nextFloat());
                if (k % 11 == 0)
                    params[3]->setValueNotifyingHost (random.nextFloat());
                if (k % 13 == 0)
                    params[2]->setValueNotifyingHost (random.nextFloat());
                if (k % 17 == 0)
                    params[1]->setValueNotifyingHost ((k / 17) % 2 == 0 ? 1.0f : 0.0f);

                // Bypass on in the second second, off again in the third.
                if (k == blocksPerSecond)
                    params[0]->setValueNotifyingHost (1.0f);
                if (k == 2 * blocksPerSecond)
                    params[0]->setValueNotifyingHost (0.0f);

                processor.processBlock (block, midi); });

            worst = std::max (worst, allocations);
            EXPECT_EQ (allocations, 0) << "block " << k;

            wasFullyBypassed = wasFullyBypassed || processor.softBypass.processedGain == 0.0;

            // The processor's timer moves host values into the tree on the message thread.
            if (k % 5 == 0)
                processor.pushHostParameterChangesToPluginData (false);
        }

        EXPECT_EQ (worst, 0);
        EXPECT_TRUE (wasFullyBypassed) << "the fade into bypass must have run to its end";
    }
}
