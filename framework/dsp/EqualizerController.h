#pragma once

#include "core/DataTree.h"
#include "core/HostParam.h"
#include "dsp/AlignedBuffer.h"
#include "dsp/FastConv.h"
#include "dsp/MonotoneSpline.h"
#include "dsp/RealFFT.h"
#include "dsp/SplitComplexBuffer.h"
#include "dsp/WindowBuffer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace hvk
{
    /** A control point of the equaliser's gain curve: x = log2 (frequency / sample rate), y in dB. */
    struct EqualizerPoint
    {
        float x = 0.0f;
        float y = 0.0f;
    };

    /** The equaliser's design data and its two convolvers. Everything is
        sized at construction, so a redesign on the render thread allocates
        nothing. Owned by EqualizerController. */
    struct EqualizerEngine
    {
        static constexpr int firLength = 4096;
        static constexpr int numBins = firLength / 2 + 1;
        static constexpr int numPoints = 15;

        EqualizerEngine();

        std::array<EqualizerPoint, numPoints> points {};
        int pointCount = numPoints;
        FastConv convolvers[2] { FastConv (true), FastConv (true) }; ///< channel 0 and channel 1, low-latency mode
        std::unique_ptr<RealFFT> fft;
        std::unique_ptr<WindowBuffer> window;      ///< periodic Hann times 1 / firLength
        std::array<float, numBins> binX {};        ///< log2 of the bin's frequency / sample rate
        std::array<float, numBins> binDb {};       ///< the designed curve in dB
        AlignedBuffer impulse { firLength };       ///< the designed FIR, centre tap at firLength / 2
        SplitComplexBuffer spectrum { numBins };   ///< zero-phase spectrum of the design
        AlignedBuffer inverseOutput { firLength }; ///< the inverse transform before centring
        std::vector<SplinePoint> splinePoints;     ///< numPoints entries, never resized after construction
    };

    /** The product's band equaliser: eleven band gains (plus fixed points at
        0 Hz, 18 kHz, 20 kHz and just above half the sample rate) become a
        smooth curve over log frequency, sampled on the bins of a 4096-point
        FFT and turned into a linear-phase FIR of 4096 taps (latency 2048
        samples), which filters channel 0 and channel 1 through two
        low-latency convolvers.

        Band gains arrive through the band host parameters' listener calls (on
        any thread): each stores one atomic float and raises the design flag.
        The render thread redesigns at the start of the next block
        (redesignIfDue) before it filters, so two changes between blocks
        cost one design; under automation at most one design runs per 5 ms
        of audio. */
    class EqualizerController : public juce::AudioProcessorParameter::Listener
    {
    public:
        static constexpr int numBands = 11;
        static constexpr int firLength = EqualizerEngine::firLength;
        static constexpr int numBins = EqualizerEngine::numBins;

        /** Host parameter index of the lowest band; the bands follow in order. */
        static constexpr int firstBandParameterIndex = 4;

        /** Gains below this (dB) are raised to it. */
        static constexpr float minimumGainDb = -140.0f;

        /** Hz: entry 0 is the 0 Hz control point, entries 1 to 11 the band centres, lowest first. */
        static constexpr std::array<float, numBands + 1> bandCentreFrequencies {
            0.0f, 15.625f, 31.25f, 62.5f, 125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f
        };

        /** Builds the engine and designs a flat curve at 44.1 kHz with 512-sample blocks.
            Allocates and plans FFTs: construct outside the audio thread. */
        EqualizerController();

        /** Stops listening to the band parameters, then lets go of the `eq` node. */
        ~EqualizerController() override;

        /** Listens to the eleven band parameters (lowest band first; not owned,
            they must outlive this object or be unbound first) and takes their
            current gains. Message thread, in the processor's constructor. */
        void bindBandParameters (const std::array<HostParam*, numBands>& parameters);

        /** Points the equaliser's tree at the processor's `eq` node, without
            undo manager or callbacks. Message thread, in the processor's constructor. */
        void attachTree (const juce::ValueTree& eqNode) { eqTree = DataTree (eqNode, nullptr); }

        /** The `eq` node given to attachTree (invalid before). The design never
            reads it: band gains arrive through the parameters. It is there for
            products built on the framework that follow the node. Message thread. */
        const DataTree& getTree() const noexcept { return eqTree; }

        /** Sizes the convolvers for blocks of up to blockSize samples at
            sampleRate (Hz), the rate the filter runs at (a partition of one
            block), silences their history and redesigns when the rate
            changed. The design uses the band parameters' current gains. Allocates
            when the block size changes; with rate and size unchanged it only
            clears, and is then safe on the render thread between blocks (the
            engine's reset at the end of a fade into bypass). */
        void prepare (int blockSize, double sampleRate);

        /** Designs the FIR from the current band gains and gives it to both
            convolvers. Render thread (or prepare); no allocation, no locks. */
        void redesign() noexcept;

        /** Redesigns when a band changed since the last design; true when it did. Render thread. */
        bool redesignIfDirty() noexcept;

        /** The block's design step under automation: redesigns when a band
            changed, but not again before designInterval() samples have passed
            since the last design, so gains that change at every block cost
            at most one design per 5 ms of audio. A change that has to wait
            keeps the flag, so the last change is always designed, at most
            5 ms late. Then counts the block's numSamples. Render thread.
            @returns true when it designed. */
        bool redesignIfDue (int numSamples) noexcept;

        /** Samples that must pass between two designs under automation: 5 ms
            at the prepared rate. */
        int designInterval() const noexcept { return minimumSamplesBetweenDesigns; }

        /** True when a band changed since the last design. Any thread. */
        bool isDirty() const noexcept { return dirty.load (std::memory_order_acquire); }

        /** Does ahead, in both convolvers, most of the work of their next
            completed partition (see FastConv::prepareNextCompletion): for the
            block before one that must stay light. Render thread. */
        void prepareNextCompletions() noexcept
        {
            for (auto& convolver : engine.convolvers)
                convolver.prepareNextCompletion();
        }

        /** Filters count samples of channel 0 or 1 in place. Render thread. */
        void process (int channel, float* samples, int count) noexcept
        {
            engine.convolvers[channel].processLowLatency (samples, samples, count);
        }

        /** Sets a band's gain in dB (band 0..10) and raises the design flag, as a
            parameter change does. Any thread. */
        void setBandGain (int band, float gainDb) noexcept;

        /** The gain the next design uses for a band, in dB. Any thread. */
        float getBandGain (int band) const noexcept { return bandGains[(size_t) band].load (std::memory_order_relaxed); }

        /** A band parameter changed (the thread that set it: a host thread, the
            message thread, or the render thread during offline rendering).
            Stores the gain and raises the design flag; allocates nothing. */
        void parameterValueChanged (int parameterIndex, float newValue) override;

        /** Called on the thread that changes a gesture; nothing to do. */
        void parameterGestureChanged (int, bool) override {}

        /** The designed FIR (firLength samples). Read it only while no design runs. */
        const float* getImpulseResponse() const noexcept { return engine.impulse.getData(); }

        /** The designed curve in dB for each of the numBins bins (bin k at k / firLength × sample rate). */
        const std::array<float, numBins>& getDesignedCurve() const noexcept { return engine.binDb; }

        const EqualizerEngine& getEngine() const noexcept { return engine; }

        /** Samples of delay of the FIR at the rate it runs at. */
        int getLatency() const noexcept { return latency; }
        double getSampleRate() const noexcept { return sampleRate; }
        int getBlockSize() const noexcept { return blockSize; }

    private:
        void setPointPositions (double newSampleRate) noexcept;
        /** Takes the bound parameters' gains; true when one differs from the stored gain. */
        bool readBandParameters() noexcept;
        void computeCurve() noexcept;
        void computeImpulse() noexcept;
        void unbindBandParameters();

        EqualizerEngine engine;
        std::array<HostParam*, numBands> bandParams {};
        DataTree eqTree { nullptr };

        /** The band gains in dB, written by the parameter listener, read by the design. */
        std::array<std::atomic<float>, numBands> bandGains {};
        std::atomic<bool> dirty { false };

        int latency = firLength / 2;
        double sampleRate = 0.0;
        int blockSize = 0;

        /** 5 ms at the prepared rate, and the samples filtered since the
            last design (render thread; a prepare makes the next change due at once). */
        int minimumSamplesBetweenDesigns = 0;
        int samplesSinceDesign = 0;

        JUCE_DECLARE_NON_COPYABLE (EqualizerController)
    };
} // namespace hvk
