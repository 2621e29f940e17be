// Automation through the built VST3 and LV2: a host sets Master Gain,
// Resolution and a band gain between blocks, and each change must land in the
// block that follows it, offline and in real time, however the host's message
// loop and the plug-in's own message thread are scheduled meanwhile. Listen
// Delta is on, so the output is the shaped masked part that these controls act on.
#include "host/HostedRender.h"
#include "host/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace
{
    using namespace quorlin::test;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int length = 3 * 48000;

    /** The delays that make up the latency at 48 kHz (samples): half the
        4096-tap filter, one codec frame and the decoder's look-ahead, by
        which consecutive frames also overlap. */
    constexpr int filterLatency = 2048;
    constexpr int codecFrame = 960;
    constexpr int codecLookahead = 120;
    constexpr int latency = filterLatency + codecFrame + codecLookahead;

    /** The makeup gain's glide at 48 kHz (2 ms). */
    constexpr int gainGlide = 96;

    /** One host change: set before the block that starts at `block` × blockSize. */
    struct Change
    {
        int param;
        int block;
        float normalised;
    };

    constexpr int raisedBandParam = firstBandParam + 6; // 1 kHz

    const Change resolutionChange { resolutionParam, 60, 0.2f };
    const Change bandChange { raisedBandParam, 120, 1.0f }; // +24 dB
    const Change gainChange { gainParam, 200, 0.0f };       // -140 dB

    enum class MessageLoop
    {
        notPumped,
        pumpedMeanwhile
    };

    /** A fresh instance, prepared as the host's message thread would, then
        `input` rendered on a render thread of its own in host blocks, the
        changes set before their blocks. The host's message loop either waits
        for the render or runs beside it as fast as it can. */
    juce::AudioBuffer<float> render (PluginFormatKind kind, bool offline, MessageLoop loop,
                                     const std::vector<Change>& changes, const juce::AudioBuffer<float>& input)
    {
        juce::String error;
        auto plugin = loadQuorlin (kind, error);
        EXPECT_NE (plugin, nullptr) << error;
        if (plugin == nullptr)
            return {};

        // The defaults of a fresh instance (resolution 75 %, gain -6 dB, flat
        // bands) with Listen Delta on.
        plugin->setNonRealtime (offline);
        prepareHosted (*plugin, sampleRate, blockSize);
        auto* listen = ownParameter (*plugin, kind, listenParam);
        EXPECT_NE (listen, nullptr);
        if (listen == nullptr)
            return {};
        listen->setValue (1.0f);
        settle (*plugin, blockSize);

        std::vector<juce::AudioProcessorParameter*> targets;
        for (const auto& change : changes)
        {
            targets.push_back (ownParameter (*plugin, kind, change.param));
            EXPECT_NE (targets.back(), nullptr) << "parameter " << change.param;
            if (targets.back() == nullptr)
                return {};
        }

        auto output = input;
        std::atomic<bool> finished { false };

        std::thread renderThread ([&] {
            juce::MidiBuffer midi;

            for (int block = 0; block * blockSize < length; ++block)
            {
                for (size_t i = 0; i < changes.size(); ++i)
                    if (changes[i].block == block)
                        targets[i]->setValue (changes[i].normalised);

                juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, block * blockSize,
                                               std::min (blockSize, length - block * blockSize));
                plugin->processBlock (view, midi);
                midi.clear();
            }

            finished = true;
        });

        if (loop == MessageLoop::pumpedMeanwhile)
            while (! finished.load())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        renderThread.join();

        // JUCE's LV2 host has messages of its own in flight; they run before the instance goes.
        runPendingMessages();
        plugin->releaseResources();
        return output;
    }

    /** First sample at which two renders differ (any channel), if any. */
    std::optional<int> firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int t = 0; t < a.getNumSamples(); ++t)
            for (int c = 0; c < 2; ++c)
                if (a.getSample (c, t) != b.getSample (c, t))
                    return t;

        return std::nullopt;
    }

    float peakFrom (const juce::AudioBuffer<float>& signal, int start)
    {
        float peak = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int t = start; t < signal.getNumSamples(); ++t)
                peak = std::max (peak, std::abs (signal.getSample (c, t)));
        return peak;
    }

    /** The resolution also sets the codec's bit-rate, which the encoder takes
        for the first frame that completes after the change: the one ending
        inside the change's block. Until that frame's decoded samples arrive
        (at its end, plus the filter's latency), the renders with and without
        the change differ by the makeup ratio alone; from there on the masked
        part itself differs. The equaliser is flat here, so the filter adds
        its latency and no smear. */
    void expectCodecTookResolutionInTheFrameEndingInItsBlock (const juce::AudioBuffer<float>& with,
                                                              const juce::AudioBuffer<float>& without)
    {
        const auto blockStart = resolutionChange.block * blockSize;

        // The codec's frames count from the prepare, and the one block that
        // settled the instance came before the render.
        auto frameEnd = codecFrame - blockSize;
        while (frameEnd <= blockStart)
            frameEnd += codecFrame;
        ASSERT_LE (frameEnd, blockStart + blockSize) << "no frame ends inside the change's block";

        // The makeup ratio, once the glide is over and before the new frame shows.
        const auto settled = blockStart + filterLatency + gainGlide;
        double cross = 0.0, power = 0.0;
        for (int t = settled; t < settled + 100; ++t)
        {
            cross += (double) with.getSample (0, t) * without.getSample (0, t);
            power += (double) without.getSample (0, t) * without.getSample (0, t);
        }
        ASSERT_GT (power, 0.0);
        const auto ratio = cross / power;
        const auto level = std::sqrt (power / 100.0);

        int onset = -1;
        for (int t = settled; t < settled + 4 * codecFrame && onset < 0; ++t)
            if (std::abs (with.getSample (0, t) - ratio * without.getSample (0, t)) > 0.5 * level)
                onset = t;

        EXPECT_NEAR (onset, frameEnd + filterLatency, codecLookahead);
    }

    class AutomationTimingTest : public ::testing::TestWithParam<PluginFormatKind>
    {
    };
} // namespace

TEST_P (AutomationTimingTest, OfflineRendersRepeatBitExactAndEachChangeLandsInItsBlock)
{
    const auto input = makeNoise (0, length);
    const std::vector<Change> all { resolutionChange, bandChange, gainChange };

    std::vector<juce::AudioBuffer<float>> runs;
    for (const auto loop : { MessageLoop::notPumped, MessageLoop::pumpedMeanwhile })
        for (int run = 0; run < 3; ++run)
            runs.push_back (render (GetParam(), true, loop, all, input));

    const auto& reference = runs.front();
    ASSERT_EQ (reference.getNumSamples(), length);

    for (size_t run = 1; run < runs.size(); ++run)
    {
        SCOPED_TRACE ("run " + std::to_string (run));
        const auto difference = firstDifference (reference, runs[run]);
        EXPECT_FALSE (difference.has_value()) << "differs from the first run from sample " << difference.value_or (-1);
    }

    // Against a render without it, a change shows first inside the block that
    // carries it: gain and resolution at the makeup gain, after the codec;
    // the band gain at the equaliser, redesigned before the block is filtered.
    for (const auto& change : all)
    {
        std::vector<Change> others;
        for (const auto& c : all)
            if (c.param != change.param)
                others.push_back (c);

        const auto without = render (GetParam(), true, MessageLoop::notPumped, others, input);
        const auto blockStart = change.block * blockSize;
        const auto first = firstDifference (reference, without);
        SCOPED_TRACE ("parameter " + std::to_string (change.param));
        ASSERT_TRUE (first.has_value());
        EXPECT_GE (*first, blockStart);
        EXPECT_LT (*first, blockStart + blockSize);

        if (change.param == resolutionParam)
            expectCodecTookResolutionInTheFrameEndingInItsBlock (reference, without);
    }

    // Master Gain at its bottom: silent (below -120 dBFS) once its block, the
    // latency and the glide have passed.
    const auto gainBlockEnd = (gainChange.block + 1) * blockSize;
    EXPECT_LT (peakFrom (reference, gainBlockEnd + latency + gainGlide), 1.0e-6f);
}

TEST_P (AutomationTimingTest, InRealTimeChangesLandInTheirBlockWithoutTheMessageLoop)
{
    // The same changes in real time, the host's message loop never pumped:
    // sample for sample what the offline render gives.
    const auto input = makeNoise (0, length);
    const std::vector<Change> all { resolutionChange, bandChange, gainChange };

    const auto offline = render (GetParam(), true, MessageLoop::notPumped, all, input);
    const auto realTime = render (GetParam(), false, MessageLoop::notPumped, all, input);
    ASSERT_EQ (realTime.getNumSamples(), length);

    const auto difference = firstDifference (offline, realTime);
    EXPECT_FALSE (difference.has_value()) << "differs from sample " << difference.value_or (-1);
}

INSTANTIATE_TEST_SUITE_P (Formats, AutomationTimingTest,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          [] (const auto& testInfo) { return formatName (testInfo.param); });
