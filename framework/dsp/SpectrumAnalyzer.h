#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/RealFFT.h"
#include "dsp/SpectrumPoint.h"
#include "dsp/SplitComplexBuffer.h"
#include "dsp/WindowBuffer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace hvk
{
    /** Measures, per FFT bin, how far an output signal lies above a dry
        reference: the difference of their levels (20 × log10 of the power,
        so twice its decibel value), never below 0, falling slowly.

        The analysing thread pushes both signals; each time a hop of samples
        has arrived it analyses the last fftSize samples of each
        (Blackman-Harris window) and, when the result is worth showing, hands
        it over to the reader through a lock-free triple buffer: the reader
        always sees one whole result, never half of two, even from another
        thread. The reader takes the newest result (takeNewResult) and turns it
        into a display curve.

        Sizing (setFFTSize) allocates and must not run while either side
        works; setSampleRateAndRate and clear belong to the analysing side. */
    class SpectrumAnalyzer
    {
    public:
        /** FFT size 8192 at 44.1 kHz with 20 analyses per second. Allocates. */
        SpectrumAnalyzer();
        ~SpectrumAnalyzer();

        SpectrumAnalyzer (const SpectrumAnalyzer&) = delete;
        SpectrumAnalyzer& operator= (const SpectrumAnalyzer&) = delete;

        /** n: a power of two, the analysis length and ring length in samples.
            Re-sizes everything and clears; nothing happens for the same size.
            Allocates: not while push or the reader run. */
        void setFFTSize (int n);

        /** Sample rate of the pushed samples (Hz) and analyses per second; sets
            the hop to (int) (sampleRate / analysesPerSecond), at least 1, and
            clears when either changed. Prepare time. */
        void setSampleRateAndRate (double newSampleRate, double analysesPerSecond);

        /** Nominal fall in level units per second (20 by default); 0 holds the largest value. Prepare time. */
        void setFallSpeed (float unitsPerSecond) noexcept;

        /** Empties both rings and the result and offers the (silent) result to
            the reader, so that the first analysis after it is always shown.
            Analysing side; no allocation. */
        void clear() noexcept;

        /** Feeds count samples of the dry reference and of the output,
            analysing whenever a hop completes. Analysing side; no allocation,
            no locks. */
        void push (const float* dry, const float* out, int count) noexcept;

        /** Accounts for count samples that were lost on their way: hops keep
            counting as if they had been pushed, and no analysis runs until
            the rings hold fftSize samples from after the gap again (the
            frames in between are dropped). Analysing side. */
        void skip (int64_t count) noexcept;

        /** One analysis of the last fftSize samples of both rings. Analysing side. */
        void analyseFrame() noexcept;

        /** Takes the newest handed-over result, if one came since the last call.
            Reader side. @returns true when there was one. */
        bool takeNewResult() noexcept;

        /** The display curve of the result taken last: about `count` points
            log-spaced from minHz to maxHz (Hz), smoothed where bins are dense
            and peak-held where they are sparse. Reader side; allocates only
            when `points` must grow. */
        void computeDisplayCurve (std::vector<SpectrumPoint>& points, float minHz, float maxHz, int count) const;

        /** The analysing side's running result (fftSize / 2 + 1 bins). */
        const float* getResult() const noexcept { return result.getData(); }

        /** The result taken last by takeNewResult (fftSize / 2 + 1 bins). Reader side. */
        const float* getTakenResult() const noexcept { return shared[(size_t) frontSlot].levels.getData(); }

        int getFFTSize() const noexcept { return fftSize; }
        int getNumBins() const noexcept { return fftSize / 2 + 1; }
        int getHop() const noexcept { return hop; }
        double getRate() const noexcept { return rate; }
        double getSampleRate() const noexcept { return sampleRate; }
        float getFallRate() const noexcept { return fallRate; }

    private:
        void computeFallRate() noexcept;
        void windowRingInto (const AlignedBuffer& ring, SplitComplexBuffer& spectrum) noexcept;
        void handOverResult() noexcept;

        /** One slot of the triple buffer between the analysing and reading sides. */
        struct SharedResult
        {
            AlignedBuffer levels;
            double sampleRate = 0.0;
        };

        static constexpr int freshFlag = 4; // set in handOver when the middle slot holds a result not yet taken

        int hopCounter = 0;
        int ringPos = 0;
        int fftSize = 0;
        int hop = 1;
        double rate = 0.0;
        float lastMax = -1.0f;
        int staleSamples = 0; // samples still to push after a gap before a frame is whole again
        AlignedBuffer dryRing;
        AlignedBuffer outRing;
        AlignedBuffer frameBuffer { 8192 };
        AlignedBuffer result;
        SplitComplexBuffer drySpectrum { 4097 };
        SplitComplexBuffer outSpectrum { 4097 };
        std::unique_ptr<WindowBuffer> window;
        double sampleRate = 0.0;
        float fallSpeed = 20.0f;
        float fallRate = 20.0f;
        std::unique_ptr<RealFFT> fft;

        std::array<SharedResult, 3> shared;
        int backSlot = 0;  // analysing side
        int frontSlot = 1; // reader side
        std::atomic<int> handOver { 2 };
    };
} // namespace hvk
