#pragma once

#include "platform/VectorOps.h"

namespace hvk::vec
{
    enum class FftDirection
    {
        forward,
        inverse
    };

    /** The prepared plans and work space for real FFTs of one power-of-two
        size N = 2^log2Size.

        Two forms of the same transforms are offered:
        - transformPacked(): the in-place real FFT on split-complex data of N/2
          elements, in the packed form (DC in the real part of element 0, Nyquist
          in its imaginary part). Forward results are twice the DFT; inverse
          results are N times the inverse DFT, unscaled.
        - forwardToBins() / inverseFromBins(): N/2 + 1 ordinary bins, no
          packing; the forward result is the plain DFT. They need fewer passes.

        Construction and destruction plan and free under a process-wide lock,
        because the planner is not thread-safe: call them outside the audio
        thread. The transforms never allocate or lock; they use the setup's own
        work space, so one setup serves one thread at a time. */
    class FftSetup
    {
    public:
        /** Plans the transforms of 2^log2Size points; log2Size 1 to 24.
            Throws std::bad_alloc when the planner fails. */
        explicit FftSetup (int log2Size);
        ~FftSetup();

        FftSetup (const FftSetup&) = delete;
        FftSetup& operator= (const FftSetup&) = delete;

        int getLog2Size() const noexcept { return log2Size; }
        int getSize() const noexcept { return size; }

        /** The in-place real FFT on N/2 split-complex elements in the packed
            form. Forward: data holds the N real samples split into even
            (realp) and odd (imagp) samples; it receives twice the DFT.
            Inverse: data holds a packed spectrum; it receives N times the
            inverse DFT, even samples in realp and odd samples in imagp. */
        void transformPacked (SplitComplex data, FftDirection direction) noexcept;

        /** The packed forward transform of N real samples (input, not changed)
            into packed (N/2 elements): what transformPacked gives after the
            samples were split into it, without that pass. */
        void forwardToPacked (const float* input, SplitComplex packed) noexcept;

        /** The packed inverse transform of packed (N/2 elements, not changed)
            into N interleaved samples: what transformPacked gives before the
            result is merged into one array, without those passes. */
        void inverseFromPacked (SplitComplex packed, float* output) noexcept;

        /** Forward real FFT of N samples into N/2 + 1 bins: the plain DFT, with
            the imaginary parts of bins 0 and N/2 set to 0. input is not changed. */
        void forwardToBins (const float* input, SplitComplex bins) noexcept;

        /** Inverse real FFT of N/2 + 1 bins (not changed) into N samples: N
            times the inverse DFT of the Hermitian spectrum they describe; the
            imaginary parts of bins 0 and N/2 are ignored. */
        void inverseFromBins (SplitComplex bins, float* output) noexcept;

    private:
        struct Plans;

        void forwardIntoWorkSpectrum (const float* input) noexcept;
        void inverseFromWorkSpectrum (float* output) noexcept;
        void packWorkSpectrum (SplitComplex packed) const noexcept;
        void unpackIntoWorkSpectrum (SplitComplex packed) noexcept;

        int log2Size = 0;
        int size = 0;
        int half = 0;
        float* workSamples = nullptr;  // N floats
        float* workSpectrum = nullptr; // N/2 + 1 interleaved complex values
        Plans* plans = nullptr;
    };
} // namespace hvk::vec
