// The engine driven directly, as the block road drives it: the mono path, the
// listen state a prepare leaves, and the reset at the end of a fade into bypass.
#include "processor/QuorlinAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
    constexpr int bypassParam = 0;
    constexpr int listenParam = 1;
    constexpr int gainParam = 3;
    constexpr int band1kParam = 10;

    /** A processor prepared for one layout, with parameter changes taken as a
        host and the processor's timer would take them. */
    struct Rig
    {
        Rig (int numChannels, double sampleRate, int blockSize)
            : channels (numChannels)
            , rate (sampleRate)
            , block (blockSize)
        {
            processor.setPlayConfigDetails (channels, channels, rate, block);
            processor.prepareToPlay (rate, block);
        }

        void set (int index, float normalised)
        {
            processor.hostParams[(size_t) index]->setValueNotifyingHost (normalised);
            processor.pushHostParameterChangesToPluginData (false);
        }

        /** Processes `signal` in place, block by block. */
        void render (juce::AudioBuffer<float>& signal)
        {
            juce::MidiBuffer midi;
            for (int start = 0; start < signal.getNumSamples(); start += block)
            {
                juce::AudioBuffer<float> piece (signal.getArrayOfWritePointers(), signal.getNumChannels(), start,
                                                std::min (block, signal.getNumSamples() - start));
                processor.processBlock (piece, midi);
            }
        }

        int latency() const { return processor.getLatencySamples(); }

        QuorlinAudioProcessor processor;
        int channels;
        double rate;
        int block;
    };

    juce::AudioBuffer<float> noise (int numChannels, int leadIn, int length, int seed = 5)
    {
        juce::AudioBuffer<float> signal (numChannels, leadIn + length);
        signal.clear();
        juce::Random random (seed);
        for (int c = 0; c < numChannels; ++c)
            for (int i = leadIn; i < leadIn + length; ++i)
                signal.setSample (c, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
        return signal;
    }

    /** Largest |a(t) - b(t) - input(t - delay)| from `from` on. */
    double worstDeviation (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>* b,
                           const juce::AudioBuffer<float>& input, int delay, int from)
    {
        double worst = 0.0;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int t = from; t < a.getNumSamples(); ++t)
            {
                const auto other = b != nullptr ? (double) b->getSample (c, t) : 0.0;
                const auto delayed = t >= delay ? (double) input.getSample (c, t - delay) : 0.0;
                worst = std::max (worst, std::abs ((double) a.getSample (c, t) - other - delayed));
            }
        return worst;
    }
} // namespace

TEST (QuorlinProcessing, MonoMixMinusListenAndSilentMakeupGiveTheDelayedInput)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
    };

    for (const auto& c : { Case { 48000.0, 1 }, Case { 48000.0, 1024 }, Case { 96000.0, 333 } })
    {
        SCOPED_TRACE (std::to_string ((int) c.sampleRate) + " Hz, blocks of " + std::to_string (c.blockSize));
        const auto leadIn = (int) (0.3 * c.sampleRate);
        const auto input = noise (1, leadIn, (int) (0.3 * c.sampleRate));

        Rig mixRig (1, c.sampleRate, c.blockSize);
        ASSERT_GT (mixRig.latency(), 0);

        auto mix = input;
        mixRig.set (band1kParam, 1.0f);
        mixRig.render (mix);

        Rig listenRig (1, c.sampleRate, c.blockSize);
        auto listen = input;
        listenRig.set (band1kParam, 1.0f);
        listenRig.set (listenParam, 1.0f);
        listenRig.render (listen);

        Rig silentRig (1, c.sampleRate, c.blockSize);
        auto silent = input;
        silentRig.set (gainParam, 0.0f);
        silentRig.render (silent);

        const auto latency = mixRig.latency();
        EXPECT_LT (worstDeviation (mix, &listen, input, latency, leadIn), 1.0e-6);
        EXPECT_LT (worstDeviation (silent, nullptr, input, latency, leadIn), 1.0e-6);
        EXPECT_GT (listen.getMagnitude (leadIn, listen.getNumSamples() - leadIn), 1.0e-4f);
    }
}

TEST (QuorlinProcessing, ListenOnAtThePrepareNeedsNoFadeIn)
{
    Rig rig (2, 48000.0, 512);
    rig.set (listenParam, 1.0f);
    rig.processor.prepareToPlay (48000.0, 512);

    EXPECT_EQ (rig.processor.listenCurrent, 1.0f);
    EXPECT_EQ (rig.processor.listenRemaining, 0.0f);
}

TEST (QuorlinProcessing, TheEndOfAFadeIntoBypassRestartsTheEngineFromSilence)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;

    // One processor runs, fades into bypass and out again; a fresh one starts
    // with the same audio at the moment the first leaves bypass. Once the
    // first has waited out its latency and faded in, both must agree exactly.
    Rig used (2, rate, block);
    used.set (listenParam, 1.0f);
    auto before = noise (2, 0, 48 * block, 9);
    used.render (before);
    used.set (bypassParam, 1.0f);
    auto during = noise (2, 0, 24 * block, 10);
    used.render (during);
    ASSERT_EQ (used.processor.softBypass.processedGain, 0.0);
    used.set (bypassParam, 0.0f);

    Rig fresh (2, rate, block);
    fresh.set (listenParam, 1.0f);

    const auto after = noise (2, 0, 80 * block, 11);
    auto fromUsed = after;
    auto fromFresh = after;
    used.render (fromUsed);
    fresh.render (fromFresh);

    const auto settled = used.latency() + (int) (0.05 * rate) + block;
    int differing = 0;
    for (int c = 0; c < 2; ++c)
        for (int t = settled; t < after.getNumSamples(); ++t)
            differing += fromUsed.getSample (c, t) != fromFresh.getSample (c, t) ? 1 : 0;

    EXPECT_EQ (differing, 0);
    EXPECT_GT (fromFresh.getMagnitude (settled, after.getNumSamples() - settled), 0.0f);
}

TEST (QuorlinProcessing, APrepareWithoutAReleaseLeavesTheEngineAsAFreshOnePreparedAlike)
{
    struct Case
    {
        double firstRate;
        int firstBlock;
        double rate;
        int block;
    };

    // Hosts change rate or size with or without a release in between; each
    // prepare must clear every state and resize every buffer it needs.
    for (const auto& c : { Case { 96000.0, 7, 44100.0, 1024 }, Case { 384000.0, 1, 48000.0, 64 },
                           Case { 8000.0, 4096, 352800.0, 31 }, Case { 48000.0, 512, 48000.0, 2048 } })
    {
        SCOPED_TRACE (std::to_string ((int) c.firstRate) + " Hz, " + std::to_string (c.firstBlock) + " to "
                      + std::to_string ((int) c.rate) + " Hz, " + std::to_string (c.block));

        Rig used (2, c.firstRate, c.firstBlock);
        used.set (listenParam, 1.0f);
        auto before = noise (2, 0, 8192, 12);
        used.render (before);

        used.processor.setPlayConfigDetails (2, 2, c.rate, c.block);
        used.processor.prepareToPlay (c.rate, c.block);
        used.rate = c.rate;
        used.block = c.block;

        // Listen on at the prepare, as the used one has it: no fade in.
        Rig fresh (2, c.rate, c.block);
        fresh.set (listenParam, 1.0f);
        fresh.processor.prepareToPlay (c.rate, c.block);
        ASSERT_EQ (used.latency(), fresh.latency());

        const auto after = noise (2, 0, fresh.latency() + 8192, 13);
        auto fromUsed = after;
        auto fromFresh = after;
        used.render (fromUsed);
        fresh.render (fromFresh);

        int differing = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int t = 0; t < after.getNumSamples(); ++t)
                differing += fromUsed.getSample (ch, t) != fromFresh.getSample (ch, t) ? 1 : 0;

        EXPECT_EQ (differing, 0);
        EXPECT_GT (fromFresh.getMagnitude (fresh.latency(), 8192), 0.0f);
    }
}

TEST (QuorlinProcessing, TheEngineItselfStaysFiniteAndCarriesTheInputAtEveryRateAndBlockSize)
{
    // The block road clamps and clears whatever the engine gives, so a fault
    // inside would only show as silence or a clamped level at the output:
    // here the engine's own output is looked at, block by block as the road
    // hands them over.
    const double rates[] = { 8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 48000.0,
                             88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };

    for (const auto rate : rates)
    {
        for (const auto block : { 1, 7, 64, 1024 })
        {
            SCOPED_TRACE (std::to_string ((int) rate) + " Hz, blocks of " + std::to_string (block));
            Rig rig (2, rate, block);
            const auto latency = rig.latency();
            auto signal = noise (2, 0, latency + 8192, 14);
            const auto input = signal;

            // The engine takes its dry signal from the road's delayed dry
            // copy, so that part of the road runs before each block.
            auto& road = rig.processor.softBypass;
            road.setLatency (latency);

            juce::MidiBuffer midi;
            for (int start = 0; start < signal.getNumSamples(); start += block)
            {
                juce::AudioBuffer<float> chunk (signal.getArrayOfWritePointers(), 2, start,
                                                std::min (block, signal.getNumSamples() - start));
                road.captureDry (chunk);
                rig.processor.processAudio (chunk, midi);
            }

            int bad = 0;
            double outputEnergy = 0.0, inputEnergy = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int t = 0; t < signal.getNumSamples(); ++t)
                {
                    const auto s = signal.getSample (ch, t);
                    bad += std::isfinite (s) && std::abs (s) < 1000.0f ? 0 : 1;
                    if (t >= latency && std::isfinite (s))
                    {
                        outputEnergy += (double) s * s;
                        inputEnergy += (double) input.getSample (ch, t - latency) * input.getSample (ch, t - latency);
                    }
                }

            EXPECT_EQ (bad, 0);
            EXPECT_GT (outputEnergy, 0.25 * inputEnergy);
            EXPECT_LT (outputEnergy, 4.0 * inputEnergy);
        }
    }
}

TEST (QuorlinProcessing, BuffersWithOtherChannelCountsThanPreparedStayFinite)
{
    struct Case
    {
        int preparedChannels;
        int bufferChannels;
        int bufferLength;
    };

    // Hosts may hand over fewer or more channels than the buses hold, and
    // blocks longer than prepared, which the road cuts up with every channel.
    for (const auto& c : { Case { 2, 1, 512 }, Case { 2, 3, 512 }, Case { 2, 8, 5000 }, Case { 1, 2, 512 }, Case { 2, 0, 512 } })
    {
        SCOPED_TRACE (std::to_string (c.preparedChannels) + " prepared, " + std::to_string (c.bufferChannels) + " in the buffer");
        Rig rig (c.preparedChannels, 96000.0, 512);
        rig.block = c.bufferLength;

        auto signal = noise (c.bufferChannels, 0, 8 * c.bufferLength, 15);
        rig.render (signal);

        int bad = 0;
        for (int ch = 0; ch < signal.getNumChannels(); ++ch)
            for (int t = 0; t < signal.getNumSamples(); ++t)
                bad += std::isfinite (signal.getSample (ch, t)) && std::abs (signal.getSample (ch, t)) < 1000.0f ? 0 : 1;

        EXPECT_EQ (bad, 0);
    }
}

TEST (QuorlinProcessing, BlocksBeforeAnyPrepareAndAfterAReleaseStayFinite)
{
    // Some hosts render a block before they prepare, or after a release.
    QuorlinAudioProcessor processor;
    juce::MidiBuffer midi;
    auto first = noise (2, 0, 512, 16);
    processor.processBlock (first, midi);

    processor.prepareToPlay (44100.0, 256);
    processor.releaseResources();
    auto second = noise (2, 0, 256, 17);
    processor.processBlock (second, midi);

    for (const auto* block : { &first, &second })
        for (int ch = 0; ch < 2; ++ch)
            for (int t = 0; t < block->getNumSamples(); ++t)
                EXPECT_TRUE (std::isfinite (block->getSample (ch, t)) && std::abs (block->getSample (ch, t)) < 1000.0f);
}
