// The whole engine on the render thread: a long render at several block sizes
// and both channel counts, with the host moving parameters between and inside
// blocks, listen switched, bypass faded in and out (whose end resets the
// processing on the render thread) and editors opening and closing (which
// makes and frees the analyzer), must never allocate nor free.
#include "processor/QuorlinAudioProcessor.h"
#include "realtime/AllocationCounter.h"

#include "core/Identifiers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using quorlin::test::allocationsDuring;
using quorlin::test::releasesDuring;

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
        { 48000.0, 2, 64 },
        { 48000.0, 2, 512 },
        { 48000.0, 2, 1024 },
        { 48000.0, 1, 333 },
        { 96000.0, 2, 64 },
        { 96000.0, 2, 1024 },
        { 96000.0, 1, 512 },
        { 44100.0, 2, 3000 },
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
        bool analyzerRan = false;

        for (int k = 0; k < totalBlocks; ++k)
        {
            for (int ch = 0; ch < c.numChannels; ++ch)
                for (int i = 0; i < c.blockSize; ++i)
                    block.setSample (ch, i, 0.3f * std::sin (0.013f * (float) (k * c.blockSize + i) * (float) (ch + 1)) + 0.05f * (random.nextFloat() - 0.5f));

            const auto allocations = allocationsDuring ([&] {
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
            analyzerRan = analyzerRan || processor.analyzerController->getAnalyzerInUse() != nullptr;

            // The processor's timer moves host values into the tree on the
            // message thread; an editor opens for a while and closes again.
            if (k % 5 == 0)
                processor.pushHostParameterChangesToPluginData (false);
            if (k % (blocksPerSecond / 2) == 0)
            {
                processor.paramsTree.setProperty (hvk::id::editorsopen, (k / (blocksPerSecond / 2)) % 3 == 1 ? 1 : 0, nullptr);
                processor.timerTick();
            }
        }

        EXPECT_EQ (worst, 0);
        EXPECT_TRUE (wasFullyBypassed) << "the fade into bypass must have run to its end";
        EXPECT_TRUE (analyzerRan) << "an editor must have been open while blocks rendered";
    }
}

TEST (EngineAllocation, EditorsOpeningAndClosingWhileARenderThreadRunsLeaveItsMemoryAlone)
{
    QuorlinAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 64);
    processor.prepareToPlay (48000.0, 64);

    std::atomic<bool> rendering { true };
    std::atomic<int> blocksWithAnalyzer { 0 };
    std::atomic<int> ticks { 0 };
    int allocations = 0;
    int releases = 0;

    // The render thread, as a host runs it: block after block, while the
    // message thread below opens and closes editors.
    std::thread renderThread ([&] {
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        juce::Random random (5);

        // However the threads are scheduled (a first tick can be slow), the
        // editors open and close many times while blocks render.
        for (int k = 0; k < 6000 || ticks.load() < 30; ++k)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    block.setSample (ch, i, 0.5f * (random.nextFloat() - 0.5f));

            releases += releasesDuring ([&] { allocations += allocationsDuring ([&] { processor.processBlock (block, midi); }); });

            if (processor.analyzerController->getAnalyzerInUse() != nullptr)
                ++blocksWithAnalyzer;
        }

        rendering = false;
    });

    // The message thread: the editor base counts itself in and out, the
    // processor's timer follows (and publishes while one is open).
    while (rendering)
    {
        processor.paramsTree.setProperty (hvk::id::editorsopen, (ticks.load() / 3) % 2, nullptr);
        processor.timerTick();
        ++ticks;
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    renderThread.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (releases, 0);
    EXPECT_GT (blocksWithAnalyzer.load(), 0) << "the analyzer must have reached the render thread";
    EXPECT_GE (ticks.load(), 30);

    // With the last editor closed, the analyzer is given back at the next block and freed at the next tick.
    processor.paramsTree.setProperty (hvk::id::editorsopen, 0, nullptr);
    processor.timerTick();
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    processor.timerTick();
    EXPECT_EQ (processor.analyzerController->getAnalyzer(), nullptr);
}
