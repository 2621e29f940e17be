/*
 * Wraps one planned platform transform of a power-of-two size. The constructor derives 1 / N, the
 * bin count and log2 N and builds the plans. The four methods then hand their buffers straight to
 * those plans, in packed or in bin form, and check buffer sizes only through assert.
 */
#include "dsp/RealFFT.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace hvk
{
    RealFFT::RealFFT (int newSize)
        : size (newSize)
        , scale (1.0f / (float) newSize)
        , numBins (newSize / 2 + 1)
    {
        assert (newSize >= 2 && (newSize & (newSize - 1)) == 0);

        // The log2 result is rounded rather than truncated, so a value a hair below the whole
        // number cannot come out one too low.
        setup.log2Size = (int) (std::log2 ((double) newSize) + 0.5);
        setup.plans = std::make_unique<vec::FftSetup> (setup.log2Size);
    }

    void RealFFT::forward (const float* input, SplitComplexBuffer& packed) noexcept
    {
        assert (packed.getSize() >= size / 2);

        setup.plans->forwardToPacked (input, packed.getSplit());
    }

    void RealFFT::inverse (const SplitComplexBuffer& packed, float* output) noexcept
    {
        assert (packed.getSize() >= size / 2);

        setup.plans->inverseFromPacked ({ const_cast<float*> (packed.getReal()), const_cast<float*> (packed.getImag()) }, output);
    }

    void RealFFT::forwardToBins (const float* input, SplitComplexBuffer& bins) noexcept
    {
        assert (bins.getSize() >= numBins);

        setup.plans->forwardToBins (input, bins.getSplit());
    }

    void RealFFT::inverseFromBins (const SplitComplexBuffer& bins, float* output) noexcept
    {
        assert (bins.getSize() >= numBins);

        // The bin form leaves its input alone, so no copy is needed.
        setup.plans->inverseFromBins ({ const_cast<float*> (bins.getReal()), const_cast<float*> (bins.getImag()) }, output);
    }
} // namespace hvk
