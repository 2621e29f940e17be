/*
 * Runs real FFTs through FFTW's single-precision interface. The constructor allocates aligned work
 * arrays and plans one forward and one inverse transform on them under a lock. Each later
 * transform runs those plans on the caller's arrays with FFTW's new-array execute calls, passing
 * through the work arrays when alignment differs. Private helpers convert between FFTW's
 * interleaved half spectrum and the packed split form, and every public transform is built from
 * them.
 */
#include "platform/FftSetup.h"

#include <fftw3.h>

#include <cassert>
#include <cstring>
#include <mutex>
#include <new>

namespace hvk::vec
{
    namespace
    {
        std::mutex& plannerLock()
        {
            static std::mutex lock;
            return lock;
        }

        /** Our own lock covers our planning; FFTW's own hook also covers other
            code in the host process that plans with the same library. */
        void makePlannerThreadSafeOnce()
        {
            static std::once_flag once;
            // call_once installs FFTW's hook exactly once, even when setups are built on several
            // threads at the same time.
            std::call_once (once, [] { fftwf_make_planner_thread_safe(); });
        }

        /** A plan may run on other arrays than it was made for only when their
            alignment for vector code is the same (the planning arrays are). */
        bool isSimdAligned (const float* p) noexcept
        {
            // fftwf_alignment_of gives 0 for an array aligned like those fftwf_alloc_real returns,
            // which is the alignment the plans were made with.
            return fftwf_alignment_of (const_cast<float*> (p)) == 0;
        }
    } // namespace

    struct FftSetup::Plans
    {
        fftwf_plan forward = nullptr; // N reals to N/2 + 1 interleaved bins
        fftwf_plan inverse = nullptr; // N/2 + 1 interleaved bins to N reals
    };

    FftSetup::FftSetup (int newLog2Size)
        : log2Size (newLog2Size)
        , size (1 << newLog2Size)
        , half (size / 2)
    {
        assert (newLog2Size >= 1 && newLog2Size <= 24);

        makePlannerThreadSafeOnce();
        const std::lock_guard<std::mutex> guard (plannerLock());

        workSamples = fftwf_alloc_real ((size_t) size);
        // N/2 + 1 complex values take 2 floats each: for N = 8, half is 4 and 10 floats hold bins
        // 0 to 4.
        workSpectrum = fftwf_alloc_real (2 * (size_t) (half + 1));
        plans = new Plans();

        if (workSamples != nullptr && workSpectrum != nullptr)
        {
            auto* spectrum = reinterpret_cast<fftwf_complex*> (workSpectrum);
            // FFTW_ESTIMATE picks a plan by heuristics without timing trial runs, so planning
            // stays quick.
            plans->forward = fftwf_plan_dft_r2c_1d (size, workSamples, spectrum, FFTW_ESTIMATE);
            plans->inverse = fftwf_plan_dft_c2r_1d (size, spectrum, workSamples, FFTW_ESTIMATE);
        }

        // A plan is null when an allocation failed before planning or when the planner itself
        // failed; both cases become std::bad_alloc.
        if (plans->forward == nullptr || plans->inverse == nullptr)
        {
            // The destructor does not run for a constructor that throws.
            if (plans->forward != nullptr)
                fftwf_destroy_plan (plans->forward);
            if (plans->inverse != nullptr)
                fftwf_destroy_plan (plans->inverse);
            delete plans;
            fftwf_free (workSamples);
            fftwf_free (workSpectrum);
            throw std::bad_alloc();
        }
    }

    FftSetup::~FftSetup()
    {
        const std::lock_guard<std::mutex> guard (plannerLock());
        fftwf_destroy_plan (plans->forward);
        fftwf_destroy_plan (plans->inverse);
        delete plans;
        fftwf_free (workSamples);
        fftwf_free (workSpectrum);
    }

    void FftSetup::forwardIntoWorkSpectrum (const float* input) noexcept
    {
        auto* spectrum = reinterpret_cast<fftwf_complex*> (workSpectrum);

        // Unaligned input is copied into workSamples; passing workSamples itself skips both the
        // copy and the check.
        if (input != workSamples && ! isSimdAligned (input))
        {
            std::memcpy (workSamples, input, sizeof (float) * (size_t) size);
            input = workSamples;
        }

        // An out-of-place real forward transform leaves its input as it is.
        fftwf_execute_dft_r2c (plans->forward, const_cast<float*> (input), spectrum);
    }

    void FftSetup::inverseFromWorkSpectrum (float* output) noexcept
    {
        auto* spectrum = reinterpret_cast<fftwf_complex*> (workSpectrum);

        if (output == workSamples || isSimdAligned (output))
        {
            fftwf_execute_dft_c2r (plans->inverse, spectrum, output);
        }
        else
        {
            fftwf_execute_dft_c2r (plans->inverse, spectrum, workSamples);
            std::memcpy (output, workSamples, sizeof (float) * (size_t) size);
        }
    }

    /** Twice the spectrum, Nyquist in the imaginary part of element 0. */
    void FftSetup::packWorkSpectrum (SplitComplex packed) const noexcept
    {
        const float* __restrict spectrum = workSpectrum;
        float* __restrict re = packed.realp;
        float* __restrict im = packed.imagp;

        for (int k = 0; k < half; ++k)
        {
            // FFTW's bin k sits at floats 2k (real) and 2k + 1 (imaginary); each is doubled to
            // give the packed scale.
            re[k] = 2.0f * spectrum[2 * k];
            im[k] = 2.0f * spectrum[2 * k + 1];
        }

        // The DC bin's imaginary part is zero for real input, so its slot carries the Nyquist
        // bin's real part: for N = 8 that is spectrum[8].
        im[0] = 2.0f * spectrum[2 * half];
    }

    void FftSetup::unpackIntoWorkSpectrum (SplitComplex packed) noexcept
    {
        splitToInterleaved (packed, workSpectrum, half);
        // Element 0's imaginary slot held Nyquist, so the DC imaginary part is set back to zero
        // and Nyquist moves to bin N/2 with a zero imaginary part.
        workSpectrum[1] = 0.0f;
        workSpectrum[2 * half] = packed.imagp[0];
        workSpectrum[2 * half + 1] = 0.0f;
    }

    void FftSetup::transformPacked (SplitComplex data, FftDirection direction) noexcept
    {
        if (direction == FftDirection::forward)
        {
            // Interleaving even samples from realp with odd ones from imagp puts the N samples
            // back in order in workSamples.
            splitToInterleaved (data, workSamples, half);
            forwardIntoWorkSpectrum (workSamples);
            packWorkSpectrum (data);
        }
        else
        {
            unpackIntoWorkSpectrum (data);
            inverseFromWorkSpectrum (workSamples);
            interleavedToSplit (workSamples, data, half);
        }
    }

    void FftSetup::forwardToPacked (const float* input, SplitComplex packed) noexcept
    {
        forwardIntoWorkSpectrum (input);
        packWorkSpectrum (packed);
    }

    void FftSetup::inverseFromPacked (SplitComplex packed, float* output) noexcept
    {
        unpackIntoWorkSpectrum (packed);
        inverseFromWorkSpectrum (output);
    }

    void FftSetup::forwardToBins (const float* input, SplitComplex bins) noexcept
    {
        forwardIntoWorkSpectrum (input);
        interleavedToSplit (workSpectrum, bins, half + 1);
        bins.imagp[0] = 0.0f;
        bins.imagp[half] = 0.0f;
    }

    void FftSetup::inverseFromBins (SplitComplex bins, float* output) noexcept
    {
        splitToInterleaved (bins, workSpectrum, half + 1);
        workSpectrum[1] = 0.0f;
        workSpectrum[2 * half + 1] = 0.0f;
        inverseFromWorkSpectrum (output);
    }
} // namespace hvk::vec
