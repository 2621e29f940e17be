/*
 * Measures, for each FFT bin, how many level units the processed signal stands above the dry one,
 * holds each peak and lets it fall at a set speed, and hands the result from the audio side to a
 * display side. push copies both signals into rings of fftSize samples. Every hop samples it
 * windows and transforms both rings, updates the levels and hands them over. takeNewResult swaps
 * the newest slot in through one atomic word, and computeDisplayCurve turns that slot into a
 * log-frequency curve.
 */
#include "dsp/SpectrumAnalyzer.h"

#include "dsp/FastMath.h"
#include "platform/VectorClones.h"
#include "platform/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hvk
{
    namespace
    {
        /** 20 / log2 (10): a power's log2 in the analyzer's level units. */
        constexpr float log2ToLevel = 6.0206f;
        // A bin with no signal sits at this floor, so two silent bins give a difference of 0.
        constexpr float levelFloor = -140.0f;

        /** A bin's level: the floor for silence, so the loop has no branch and
            vectorises (fastLog2 of 0 or a denormal is near -127, far below it). */
        inline float levelOf (float re, float im, float scale) noexcept
        {
            // Both signals use the same scale, so it cancels in their difference except where one
            // side meets the floor.
            const auto power = (re * re + im * im) * scale;
            return std::max (log2ToLevel * fastLog2 (power), levelFloor);
        }

        /** levels[k] = the larger of (out level − dry level) and levels[k] − fall,
            never below 0, for every bin: the analysis's hot loop. */
        HVK_VECTOR_CLONES
        void updateLevels (const float* outRe, const float* outIm, const float* dryRe, const float* dryIm,
                           float scale, float fall, float* levels, int numBins) noexcept
        {
            for (int k = 0; k < numBins; ++k)
            {
                const auto difference = levelOf (outRe[k], outIm[k], scale) - levelOf (dryRe[k], dryIm[k], scale);
                // Example: out at -20, dry at -30 and a previous level of 15 falling by 2 give max
                // (10, 13, 0) = 13.
                levels[k] = std::max (std::max (difference, levels[k] - fall), 0.0f);
            }
        }
    } // namespace

    SpectrumAnalyzer::SpectrumAnalyzer()
        : window (std::make_unique<WindowBuffer> (WindowType::blackmanHarris, 512))
    {
        setFFTSize (8192);
        setSampleRateAndRate (44100.0, 20.0);
    }

    SpectrumAnalyzer::~SpectrumAnalyzer() = default;

    void SpectrumAnalyzer::setFFTSize (int n)
    {
        if (n == fftSize)
            return;

        fftSize = n;
        fft = std::make_unique<RealFFT> (n);

        dryRing.setSize (n);
        outRing.setSize (n);
        frameBuffer.setSize (n);
        window->setSize (n);

        const auto numBins = n / 2 + 1;
        drySpectrum.setSize (numBins);
        outSpectrum.setSize (numBins);
        result.setSize (numBins);

        // Every shared slot is resized and zeroed, so whichever slot the display holds matches the
        // new bin count.
        for (auto& slot : shared)
        {
            slot.levels.setSize (numBins);
            slot.levels.clear();
        }

        computeFallRate();
        clear();
    }

    void SpectrumAnalyzer::setSampleRateAndRate (double newSampleRate, double analysesPerSecond)
    {
        if (newSampleRate == sampleRate && analysesPerSecond == rate)
            return;

        sampleRate = newSampleRate;
        rate = analysesPerSecond;

        const auto samplesPerHop = rate > 0.0 ? sampleRate / rate : 0.0;
        // Example: 44100 Hz at 20 analyses a second gives a hop of 2205 samples. A rate of 0, or
        // one above the sample rate, gives a hop of 1, and the cap keeps the cast within int
        // range.
        hop = samplesPerHop >= 1.0 ? (int) std::min (samplesPerHop, 1.0e9) : 1;

        computeFallRate();
        clear();
    }

    void SpectrumAnalyzer::setFallSpeed (float unitsPerSecond) noexcept
    {
        fallSpeed = unitsPerSecond;
        computeFallRate();
    }

    void SpectrumAnalyzer::computeFallRate() noexcept
    {
        if (fallSpeed == 0.0f)
        {
            fallRate = 0.0f;
            return;
        }

        // The frame itself holds a peak for fftSize samples; the fall makes up
        // for that, so 100 units still take 100 / fallSpeed seconds in all.
        const auto frameSeconds = sampleRate > 0.0 ? (double) fftSize / sampleRate : 0.0;
        // Example: fallSpeed 50 with 8192 samples at 44100 Hz gives frameSeconds of about 0.186
        // and fallRate = 100 / 1.814, about 55.1. The 0.01 floor caps the rate at 10000 when the
        // frame lasts longer than the whole fall.
        fallRate = (float) (100.0 / std::max (100.0 / fallSpeed - frameSeconds, 0.01));
    }

    void SpectrumAnalyzer::clear() noexcept
    {
        hopCounter = 0;
        ringPos = 0;
        dryRing.clear();
        outRing.clear();
        result.clear();
        // -1 differs from any result, so the next analysis is handed over even when it is silent.
        lastMax = -1.0f;
        staleSamples = 0;
        handOverResult();
    }

    //==============================================================================
    void SpectrumAnalyzer::push (const float* dry, const float* out, int count) noexcept
    {
        while (count > 0)
        {
            // A chunk never crosses the ring's end or a hop boundary, so each analysis sees the
            // ring exactly as of that sample.
            const auto chunk = std::min ({ fftSize - ringPos, count, hop - hopCounter });

            std::memcpy (dryRing.getData() + ringPos, dry, sizeof (float) * (size_t) chunk);
            std::memcpy (outRing.getData() + ringPos, out, sizeof (float) * (size_t) chunk);

            dry += chunk;
            out += chunk;
            count -= chunk;
            // Hops that fall while the ring is still stale reset the counter but run no analysis.
            staleSamples = std::max (0, staleSamples - chunk);

            ringPos += chunk;
            if (ringPos >= fftSize)
                ringPos = 0;

            hopCounter += chunk;
            if (hopCounter >= hop)
            {
                hopCounter = 0;

                if (staleSamples == 0)
                    analyseFrame();
            }
        }
    }

    void SpectrumAnalyzer::skip (int64_t count) noexcept
    {
        if (count <= 0)
            return;

        // Hops stay where they would have been, so the frames after the gap
        // are the ones an unbroken stream would have given.
        ringPos = (int) ((ringPos + count) % fftSize);
        // Example: hop 2205, hopCounter 0 and a gap of 10000 leave hopCounter at 1180, as an
        // unbroken stream would.
        hopCounter = (int) ((hopCounter + count) % hop);
        // After a gap the whole ring is stale, so push analyses nothing until fftSize new samples
        // have arrived.
        staleSamples = fftSize;
    }

    void SpectrumAnalyzer::windowRingInto (const AlignedBuffer& ring, SplitComplexBuffer& spectrum) noexcept
    {
        // The ring in time order: from the write position to the end, then from the start.
        const auto older = fftSize - ringPos;
        auto* frame = frameBuffer.getData();
        const auto* w = window->getData();
        const auto* samples = ring.getData();

        // ringPos is the next slot to be written and so holds the oldest sample: with 8 slots and
        // ringPos 3, the frame is slots 3 to 7, then 0 to 2.
        for (int i = 0; i < older; ++i)
            frame[i] = samples[ringPos + i] * w[i];

        for (int i = 0; i < ringPos; ++i)
            frame[older + i] = samples[i] * w[older + i];

        fft->forwardToBins (frame, spectrum);
    }

    void SpectrumAnalyzer::analyseFrame() noexcept
    {
        windowRingInto (dryRing, drySpectrum);
        windowRingInto (outRing, outSpectrum);

        const auto halfSize = (float) (fftSize / 2);
        const auto scale = 1.0f / (halfSize * halfSize);
        // The fall per analysis: a hop of 2205 at 44100 Hz with fallRate 55.1 gives about 2.76
        // units.
        const auto fall = sampleRate > 0.0 ? (float) (hop * (double) fallRate / sampleRate) : 0.0f;

        auto* levels = result.getData();
        const auto numBins = getNumBins();

        // The largest value is found apart from the loop, so that the loop vectorises.
        updateLevels (outSpectrum.getReal(), outSpectrum.getImag(), drySpectrum.getReal(), drySpectrum.getImag(),
                      scale, fall, levels, numBins);

        const auto largest = vec::maximum (levels, numBins);

        // A silent result is shown once; after that silence is not handed over again.
        if (largest != 0.0f || lastMax != 0.0f)
            handOverResult();

        lastMax = largest;
    }

    //==============================================================================
    void SpectrumAnalyzer::handOverResult() noexcept
    {
        // The result is copied into the back slot, which the display side does not hold, before
        // its index is published.
        auto& slot = shared[(size_t) backSlot];
        std::memcpy (slot.levels.getData(), result.getData(), sizeof (float) * (size_t) getNumBins());
        slot.sampleRate = sampleRate;

        // The exchange publishes the back slot with the fresh flag and takes back the slot
        // published last, whether it was read or not.
        const auto previous = handOver.exchange (backSlot | freshFlag, std::memory_order_acq_rel);
        backSlot = previous & 3;
    }

    bool SpectrumAnalyzer::takeNewResult() noexcept
    {
        if ((handOver.load (std::memory_order_acquire) & freshFlag) == 0)
            return false;

        // The old front slot goes in without the flag, so the writer may reuse it, and the
        // published slot becomes the front.
        const auto previous = handOver.exchange (frontSlot, std::memory_order_acq_rel);
        frontSlot = previous & 3;
        return (previous & freshFlag) != 0;
    }

    //==============================================================================
    void SpectrumAnalyzer::computeDisplayCurve (std::vector<SpectrumPoint>& points, float minHz, float maxHz, int count) const
    {
        points.clear();

        const auto& taken = shared[(size_t) frontSlot];
        const auto numBins = taken.levels.getSize();
        const auto lastBin = numBins - 1;
        const auto* levels = taken.levels.getData();

        if (taken.sampleRate <= 0.0 || count < 2 || ! (minHz > 0.0f) || ! (maxHz > minHz) || numBins < 2)
            return;

        points.reserve ((size_t) count + 1);

        // Example: 4097 bins at 44100 Hz give about 0.186 bins per Hz.
        const auto binsPerHz = (float) numBins / (float) (taken.sampleRate * 0.5);
        auto lo = std::log2 (minHz);
        const auto hi = std::log2 (maxHz);
        const auto step = (hi - lo) / (float) (count - 1);
        // step is the spacing between points in octaves, and ratio is the frequency factor between
        // neighbouring points.
        const auto ratio = std::exp2 (step);

        const auto levelAt = [&] (int bin) { return levels[std::clamp (bin, 0, lastBin)]; };

        // Where bins lie close together, a cubic B-spline through them.
        auto f = minHz;

        while (lo < hi)
        {
            lo += step;
            f = std::exp2 (lo);

            const auto position = binsPerHz * f;
            const auto c = std::floor (position);

            // The spline stops once the next point lies more than two bins further on; with ratio
            // 1.01 that happens above bin 200.
            if (ratio * c > c + 2.0f)
                break;

            const auto bin = (int) c;
            const auto t = position - c;
            const auto t2 = t * t;
            const auto t3 = t2 * t;
            const auto u = 1.0f - t;

            // Uniform cubic B-spline weights over bins bin - 1 to bin + 2, summing to 6; bins
            // outside the range are clamped to its ends.
            const auto value = (u * u * u * levelAt (bin - 1)
                                + (3.0f * t3 - 6.0f * t2 + 4.0f) * levelAt (bin)
                                + (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) * levelAt (bin + 1)
                                + t3 * levelAt (bin + 2))
                               / 6.0f;

            points.push_back ({ (double) f, std::max (value, 0.0f) });
        }

        // Where points lie more than two bins apart, the largest bin between them,
        // so that narrow peaks stay visible.
        lo = std::log2 (f);
        // Each peak point is placed at the geometric middle of its span, sqrt (ratio) above the
        // span's lower end.
        const auto midpoint = std::sqrt (ratio);

        while (lo < hi)
        {
            lo += step;
            const auto next = std::exp2 (lo);
            const auto first = std::clamp ((int) (binsPerHz * f), 0, lastBin);
            // Bins first to end - 1 are searched; when both clamp to the last bin the range is
            // empty and the point gets 0.
            const auto end = std::clamp ((int) (binsPerHz * next), 0, lastBin);

            float value = 0.0f;
            for (int i = first; i < end; ++i)
                value = std::max (value, levels[i]);

            points.push_back ({ (double) (f * midpoint), value });
            f = next;
        }
    }
} // namespace hvk
