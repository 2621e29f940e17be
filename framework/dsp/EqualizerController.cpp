#include "dsp/EqualizerController.h"

#include "dsp/FastMath.h"
#include "platform/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace hvk
{
    namespace
    {
        /** Bin 0 and the 0 Hz point sit here instead of at minus infinity. */
        constexpr float lowestRelativeFrequency = 1.0e-5f;

        /** Just above half the sample rate, whatever the rate. */
        const float topPointX = std::log2 (0.50001f);

        constexpr int point18k = 12;
        constexpr int point20k = 13;
        constexpr int pointTop = 14;

        /** Seconds of audio that must pass between two designs while gains keep changing. */
        constexpr double secondsBetweenDesigns = 0.005;

        constexpr float gainAt20kDb = -80.0f;
        constexpr float gainAtTopDb = -140.0f;

        float relativeFrequencyToX (float relativeFrequency) noexcept
        {
            return std::log2 (std::max (relativeFrequency, lowestRelativeFrequency));
        }

        /** gains[k] = dB2lin (decibels[k]) for the design's gains (-140 to
            +24 dB), in a loop that vectorises: fastExp2's floor and clamps
            are branches to the compiler, so here the floor comes from a
            truncation of the argument shifted above zero, which the design's
            range allows. Next to an integer the fraction may come out a hair
            below 0 instead of 1 above; the rational part is smooth there. */
        HVK_VECTOR_CLONES
        void decibelsToGains (const float* __restrict decibels, float* __restrict gains, int count) noexcept
        {
            constexpr float shift = 256.0f;

            for (int k = 0; k < count; ++k)
            {
                const auto v = decibels[k] * dBToLog2Factor;
                const auto whole = (int) (v + shift) - (int) shift;
                const auto f = v - (float) whole;
                const auto r = (0.047886018f * f * f + 0.36685514f * f + 1.0f)
                               / (0.033642303f * f * f - 0.3262717f * f + 1.0f);

                const auto bits = static_cast<std::uint32_t> (whole + 127) << 23;
                float powerOfTwo;
                std::memcpy (&powerOfTwo, &bits, sizeof (float));
                gains[k] = r * powerOfTwo;
            }
        }
    } // namespace

    EqualizerEngine::EqualizerEngine()
        : fft (std::make_unique<RealFFT> (firLength))
        , window (std::make_unique<WindowBuffer> (WindowType::hann, firLength))
        , splinePoints ((size_t) numPoints)
    {
        window->multiplyBy (1.0f / (float) firLength);

        for (int k = 0; k < numBins; ++k)
            binX[(size_t) k] = relativeFrequencyToX ((float) k / (float) firLength);

        points[pointTop].x = topPointX;
        impulse.clear();
        spectrum.clear();

        // Both channels filter with the same FIR: its spectra are held once.
        convolvers[1].shareImpulseResponseOf (&convolvers[0]);
    }

    //==============================================================================
    EqualizerController::EqualizerController()
    {
        for (auto& gain : bandGains)
            gain.store (0.0f, std::memory_order_relaxed);

        prepare (512, 44100.0);
        redesign();
    }

    EqualizerController::~EqualizerController()
    {
        unbindBandParameters();

        // The node belongs to the processor's tree, which may outlive this
        // equaliser; the reference goes once nothing can reach the design.
        eqTree.tree = juce::ValueTree();
    }

    void EqualizerController::bindBandParameters (const std::array<HostParam*, numBands>& parameters)
    {
        unbindBandParameters();
        bandParams = parameters;

        for (auto* parameter : bandParams)
            if (parameter != nullptr)
                parameter->addListener (this);

        readBandParameters();
        dirty.store (true, std::memory_order_release);
    }

    void EqualizerController::unbindBandParameters()
    {
        for (auto*& parameter : bandParams)
        {
            if (parameter != nullptr)
                parameter->removeListener (this);

            parameter = nullptr;
        }
    }

    bool EqualizerController::readBandParameters() noexcept
    {
        bool changed = false;

        for (int band = 0; band < numBands; ++band)
        {
            if (auto* parameter = bandParams[(size_t) band])
            {
                const float parameterGain = parameter->value;
                const auto gain = std::isnan (parameterGain) ? 0.0f : std::max (parameterGain, minimumGainDb);
                changed = changed || gain != getBandGain (band);
                bandGains[(size_t) band].store (gain, std::memory_order_relaxed);
            }
        }

        return changed;
    }

    //==============================================================================
    void EqualizerController::prepare (int newBlockSize, double newSampleRate)
    {
        if (newSampleRate != sampleRate)
        {
            sampleRate = newSampleRate;
            minimumSamplesBetweenDesigns = std::max (1, (int) (secondsBetweenDesigns * newSampleRate));
            setPointPositions (newSampleRate);
            dirty.store (true, std::memory_order_release);
        }

        if (newBlockSize != blockSize)
        {
            blockSize = newBlockSize;

            // One partition per block: each block then completes about one
            // partition, the cheapest split of the FIR's work.
            for (auto& convolver : engine.convolvers)
                convolver.prepare (blockSize, engine.impulse.getData(), firLength);
        }

        for (auto& convolver : engine.convolvers)
            convolver.clear();

        // A prepare always designs from what the band parameters show now, so
        // the filter never runs flat (or stale) while they hold other gains.
        if (readBandParameters())
            dirty.store (true, std::memory_order_release);

        if (dirty.exchange (false, std::memory_order_acquire))
            redesign();

        samplesSinceDesign = minimumSamplesBetweenDesigns;
    }

    void EqualizerController::setPointPositions (double newSampleRate) noexcept
    {
        const auto inverseRate = 1.0 / newSampleRate;

        for (int i = 0; i <= numBands; ++i)
            engine.points[(size_t) i].x = relativeFrequencyToX ((float) (bandCentreFrequencies[(size_t) i] * inverseRate));

        engine.points[point18k].x = relativeFrequencyToX ((float) (18000.0 * inverseRate));
        engine.points[point20k].x = relativeFrequencyToX ((float) (20000.0 * inverseRate));
        engine.points[pointTop].x = topPointX;
    }

    //==============================================================================
    void EqualizerController::setBandGain (int band, float gainDb) noexcept
    {
        if (band < 0 || band >= numBands || std::isnan (gainDb))
            return;

        bandGains[(size_t) band].store (std::max (gainDb, minimumGainDb), std::memory_order_relaxed);
        dirty.store (true, std::memory_order_release);
    }

    void EqualizerController::parameterValueChanged (int parameterIndex, float)
    {
        const auto band = parameterIndex - firstBandParameterIndex;

        if (band < 0 || band >= numBands)
            return;

        // The gain in dB comes from the parameter itself, not from the normalised argument.
        if (auto* parameter = bandParams[(size_t) band])
            setBandGain (band, parameter->value);
    }

    bool EqualizerController::redesignIfDirty() noexcept
    {
        if (! dirty.exchange (false, std::memory_order_acquire))
            return false;

        redesign();
        samplesSinceDesign = 0;
        return true;
    }

    bool EqualizerController::redesignIfDue (int numSamples) noexcept
    {
        const auto designed = samplesSinceDesign >= minimumSamplesBetweenDesigns && redesignIfDirty();

        // Stops counting once a design is due: it stays due until a change comes.
        samplesSinceDesign = std::min (samplesSinceDesign + std::max (numSamples, 0), minimumSamplesBetweenDesigns);
        return designed;
    }

    //==============================================================================
    void EqualizerController::redesign() noexcept
    {
        auto& points = engine.points;

        for (int band = 0; band < numBands; ++band)
            points[(size_t) band + 1].y = bandGains[(size_t) band].load (std::memory_order_relaxed);

        points[0].y = points[1].y;
        points[point18k].y = points[numBands].y;
        points[point20k].y = gainAt20kDb;
        points[pointTop].y = gainAtTopDb;

        computeCurve();
        computeImpulse();

        engine.convolvers[0].setImpulseResponse (engine.impulse.getData(), firLength);
        engine.convolvers[1].copyImpulseResponseFrom (engine.convolvers[0]);
    }

    void EqualizerController::computeCurve() noexcept
    {
        auto& spline = engine.splinePoints;

        for (size_t i = 0; i < spline.size(); ++i)
            spline[i] = { engine.points[i].x, engine.points[i].y, 0.0f };

        computeMonotoneSlopes (spline);

        const auto count = (int) spline.size();
        const auto* binX = engine.binX.data();
        auto* binDb = engine.binDb.data();
        int left = -1;

        // Runs of bins that share a segment: the segment's left point is the
        // last one reached walking forward while the next point lies at or
        // before the bin.
        for (int k = 0; k < numBins;)
        {
            while (left + 1 < count && spline[(size_t) left + 1].x <= binX[k])
                ++left;

            auto end = k + 1;
            if (left + 1 < count)
                while (end < numBins && binX[end] < spline[(size_t) left + 1].x)
                    ++end;
            else
                end = numBins;

            if (left < 0)
                std::fill (binDb + k, binDb + end, spline.front().y);
            else if (left + 1 >= count)
                std::fill (binDb + k, binDb + end, spline.back().y);
            else
                evaluateHermite (spline[(size_t) left], spline[(size_t) left + 1], binX + k, binDb + k, end - k);

            k = end;
        }
    }

    void EqualizerController::computeImpulse() noexcept
    {
        auto* re = engine.spectrum.getReal();
        auto* im = engine.spectrum.getImag();

        // Zero phase: the magnitudes alone, centred by the rotation below.
        decibelsToGains (engine.binDb.data(), re, numBins);
        std::fill (im, im + numBins, 0.0f);

        auto* raw = engine.inverseOutput.getData();
        engine.fft->inverseFromBins (engine.spectrum, raw);

        // Swapping the halves moves the zero-phase peak to the centre tap; the
        // window's 1 / N makes the inverse transform unity-gain.
        auto* fir = engine.impulse.getData();
        const auto* window = engine.window->getData();
        constexpr int half = firLength / 2;

        for (int i = 0; i < half; ++i)
        {
            fir[i + half] = raw[i] * window[i + half];
            fir[i] = raw[i + half] * window[i];
        }
    }
} // namespace hvk
