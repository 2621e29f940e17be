#pragma once

#include "dsp/SplitComplexBuffer.h"
#include "platform/FftSetup.h"

#include <memory>

namespace hvk
{
    /** A real FFT of one power-of-two size N with the packing and scaling
        conventions the engine is written for.

        Packed form (forward(), inverse(), and getSetup().transformPacked()):
        N/2 split-complex elements; bins 1 to N/2 - 1 as complex values, DC in
        the real part of element 0 and Nyquist in its imaginary part. Forward
        results are twice the DFT; inverse results are N times the inverse DFT.

        Bin form (forwardToBins(), inverseFromBins()): N/2 + 1 ordinary bins,
        the forward result being the plain DFT (the packed result halved, with
        Nyquist moved to bin N/2) and the inverse N times the inverse DFT. The
        bin form needs no packing passes and is the faster of the two.

        Construct and destroy outside the audio thread (FFT planning); the
        transforms are noexcept and never allocate. One instance serves one
        thread at a time, since the transforms use its work space. */
    class RealFFT
    {
    public:
        /** size: N, a power of two from 2 to 2^24. */
        explicit RealFFT (int size);

        int getSize() const noexcept { return size; }
        int getLog2Size() const noexcept { return setup.log2Size; }
        /** 1 / N, the factor that makes an inverse transform unity-gain. */
        float getScale() const noexcept { return scale; }
        /** N / 2 + 1. */
        int getNumBins() const noexcept { return numBins; }

        /** The platform transform behind this FFT, for callers that use it directly. */
        vec::FftSetup& getSetup() noexcept { return *setup.plans; }

        /** N real samples to the packed form (N/2 elements of packed), twice the DFT. */
        void forward (const float* input, SplitComplexBuffer& packed) noexcept;

        /** A packed spectrum (left as it is) to N samples: N times the inverse DFT. */
        void inverse (const SplitComplexBuffer& packed, float* output) noexcept;

        /** N real samples to N/2 + 1 bins (bins must hold that many): the plain DFT. */
        void forwardToBins (const float* input, SplitComplexBuffer& bins) noexcept;

        /** N/2 + 1 bins (left as they are) to N samples: N times the inverse DFT. */
        void inverseFromBins (const SplitComplexBuffer& bins, float* output) noexcept;

    private:
        struct Setup
        {
            int log2Size = 0;
            std::unique_ptr<vec::FftSetup> plans; // with the work space the transforms run in
        };

        Setup setup;
        int size = 0;
        float scale = 1.0f;
        int numBins = 0;
    };
} // namespace hvk
