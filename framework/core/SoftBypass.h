#pragma once

#include "core/DelayLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace hvk
{
    /** The processor's soft-bypass state: the weights of the processed and
        the dry signal, the running crossfade, and the dry copy of the current
        block with its latency-compensating delay lines (two channels per
        sample type).

        Everything here belongs to the render thread between two prepares;
        prepare() and the sizing calls run on the thread that prepares the
        processor while no block is processed. The product reads
        `rampRemaining` and `processedGain` from its own block processing.

        It also listens to its processor's latency changes, so that a latency
        reported outside prepare gets room in the dry delay lines before the
        next block asks for it: the render thread then never allocates. */
    class SoftBypass : public juce::AudioProcessorListener
    {
    public:
        SoftBypass() = default;

        //==============================================================================
        /** Sizes the dry buffers for blocks of up to maxBlockSize samples on
            up to numChannels channels, and the dry delay lines for a delay of
            up to maxLatency samples. Keeps larger allocations. The
            double-precision buffer and lines exist only withDoubles (the
            processor processes doubles); without, they are freed. Not on the
            render thread. */
        void reserve (int numChannels, int maxBlockSize, int maxLatency, bool withDoubles);

        /** Jumps straight to processing or to full bypass, without a
            crossfade, and restarts the dry delay lines at their delay.
            @param newSampleRate Hz; @param newBlockSize samples. */
        void prepare (double newSampleRate, int newBlockSize, bool bypassedNow) noexcept;

        /** Gives all four dry delay lines a new delay (samples); each restarts
            with silence. Does not allocate when reserve() covered it. */
        void setLatency (int newLatency) noexcept;

        /** Starts a crossfade when the bypass state differs from where the
            weights are heading; a reversal half-way runs a full fade from the
            current weight. */
        void followBypass (bool bypassedNow) noexcept;

        /** Adds samples to the count of samples processed since the
            processing last left full bypass, stopping at the largest int. */
        void countProcessedSamples (int numSamples) noexcept;

        /** The processing has stopped in full bypass: leaving it waits for
            the latency again. */
        void restartResumeCount() noexcept { samplesSinceResume = 0; }

        /** Whether the processing has run for the latency since it last left
            full bypass, so that its output is worth hearing. */
        bool hasRunForLatency() const noexcept { return samplesSinceResume >= latency; }

        int getSamplesSinceResume() const noexcept { return samplesSinceResume; }

        //==============================================================================
        /** The outer part of the block road starts: the nested call for the
            same block is its inner part, and a latency the processor reports
            anew restarts the dry delay lines. Render thread. */
        void beginBlock (int reportedLatency) noexcept;

        /** The outer part of the block road has ended. Render thread. */
        void endBlock() noexcept { insideBlock = false; }

        /** True between beginBlock and endBlock. */
        bool isInsideBlock() const noexcept { return insideBlock; }

        //==============================================================================
        /** Whether the host bypasses the plug-in through a control of its own
            (the LV2 "enabled" port): set by each host block, held for all of
            it, pieces included. Set on the render thread; read on any. */
        void setHostBypassing (bool bypassing) noexcept { hostBypassing.store (bypassing, std::memory_order_relaxed); }
        bool isHostBypassing() const noexcept { return hostBypassing.load (std::memory_order_relaxed); }

        //==============================================================================
        /** Copies the input into the dry buffer of its sample type and delays
            channels 0 and 1 by the latency. Channels beyond the prepared
            count get no dry copy, and double blocks none at all unless
            reserve() made room for doubles. Render thread. */
        template <typename SampleType>
        void captureDry (const juce::AudioBuffer<SampleType>& input) noexcept;

        /** Overwrites the output with the delayed dry signal. */
        template <typename SampleType>
        void replaceWithDry (juce::AudioBuffer<SampleType>& output) noexcept;

        /** Advances the crossfade by up to the block's length and mixes the
            processed output with the dry copy accordingly.
            @returns true when the crossfade ended in this block. */
        template <typename SampleType>
        bool mixCrossfade (juce::AudioBuffer<SampleType>& output) noexcept;

        /** Replaces samples that are not finite numbers (and subnormal ones)
            with 0 and clamps the rest to +-1000, so that neither the product
            nor the host ever sees them. */
        template <typename SampleType>
        static void sanitise (juce::AudioBuffer<SampleType>& buffer) noexcept;

        //==============================================================================
        /** Latency changes reported outside a block make room in the dry
            delay lines (any thread that sets the latency; waits for the
            processor's callback lock, so never the render thread inside a
            block). */
        void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override;

        /** Parameter changes are no business of the dry path (any thread). */
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        //==============================================================================
        /** Hz, of the last prepare. */
        double sampleRate = 44100.0;
        /** Samples, of the last prepare. */
        int blockSize = 0;
        /** The bypass parameter's state at the last block. */
        bool bypassed = false;
        /** Seconds; length of the bypass crossfade. */
        float fadeSeconds = 0.05f;
        /** 0..1: weight of the processed signal; the dry signal gets 1 - processedGain. */
        double processedGain = 1.0;
        /** 0 or 1: where processedGain is heading. */
        double targetGain = 1.0;
        /** Change of processedGain per sample while a crossfade runs. */
        double gainStep = 0.0;
        /** Samples left in the running crossfade; 0 when none runs. */
        double rampRemaining = 0.0;
        /** Samples; crossfade length at the prepared rate. */
        double fadeLength = 1024.0;
        /** The dry copy of the current block, for float and double blocks
            (delayed by the latency once captureDry has run: the processor's
            products use it as their latency-aligned dry signal). */
        juce::AudioBuffer<float> dryBuffer;
        juce::AudioBuffer<double> dryBufferDouble;
        /** The latency compensation of dry channels 0 and 1, per sample type. */
        std::array<DelayLine<float>, 2> dryDelays;
        std::array<DelayLine<double>, 2> dryDelaysDouble;

    private:
        template <typename SampleType>
        juce::AudioBuffer<SampleType>& dryBufferFor() noexcept;

        template <typename SampleType>
        std::array<DelayLine<SampleType>, 2>& dryDelaysFor() noexcept;

        /** True while the outer part of the road runs; its nested call then runs the inner part. */
        bool insideBlock = false;
        /** Samples; the delay currently set on the dry delay lines. */
        int latency = 0;
        /** Samples processed since the processing last left full bypass; stops at the largest int. */
        int samplesSinceResume = 0;
        std::atomic<bool> hostBypassing { false };

        /** Channels the dry buffers were sized for; a block with more channels
            keeps its extra channels out of the dry path rather than allocate. */
        int dryChannelCapacity = 0;
        int dryBlockCapacity = 0;
        bool doublesReserved = false;

        JUCE_DECLARE_NON_COPYABLE (SoftBypass)
    };
} // namespace hvk
