// hvk::RealFFT against FFTW called directly on the same sizes: one forward and
// one inverse transform per iteration.
#include "dsp/RealFFT.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
    // Fills count samples with values in [-1, 1) from a fixed seed, so every call, and so every
    // benchmark and size, transforms the same input.
    void fillRandom (float* data, int count)
    {
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        for (int i = 0; i < count; ++i)
            data[i] = dist (rng);
    }

    // Round trip through the bins form: n real samples to n / 2 + 1 complex bins and back; for n =
    // 512 that is 257 bins.
    void RealFFT_Bins (benchmark::State& state)
    {
        const auto n = (int) state.range (0);
        hvk::RealFFT fft (n);
        hvk::AlignedBuffer samples (n), output (n);
        hvk::SplitComplexBuffer bins (n / 2 + 1);
        fillRandom (samples.getData(), n);

        for (auto _ : state)
        {
            fft.forwardToBins (samples.getData(), bins);
            fft.inverseFromBins (bins, output.getData());
            // The output pointer is marked as used and ClobberMemory makes all memory writes
            // count, so neither transform can be optimised away.
            benchmark::DoNotOptimize (output.getData());
            benchmark::ClobberMemory();
        }
    }

    // Round trip through the packed form, whose buffer holds n / 2 values, one fewer than the bins
    // form: 256 for n = 512.
    void RealFFT_Packed (benchmark::State& state)
    {
        const auto n = (int) state.range (0);
        hvk::RealFFT fft (n);
        hvk::AlignedBuffer samples (n), output (n);
        hvk::SplitComplexBuffer packed (n / 2);
        fillRandom (samples.getData(), n);

        for (auto _ : state)
        {
            fft.forward (samples.getData(), packed);
            fft.inverse (packed, output.getData());
            benchmark::DoNotOptimize (output.getData());
            benchmark::ClobberMemory();
        }
    }

    /** The reference: FFTW's own real transforms on interleaved spectra. The
        setup plans with FFTW_ESTIMATE (flags 64); FFTW_MEASURE (flags 0) is
        shown for comparison. */
    void RawFFTW (benchmark::State& state)
    {
        const auto n = (int) state.range (0);
        auto* samples = fftwf_alloc_real ((size_t) n);
        auto* output = fftwf_alloc_real ((size_t) n);
        auto* spectrum = fftwf_alloc_complex ((size_t) n / 2 + 1);
        // The second benchmark argument goes straight to the planner as its flags.
        const auto flags = (unsigned) state.range (1);
        auto forward = fftwf_plan_dft_r2c_1d (n, samples, spectrum, flags);
        auto inverse = fftwf_plan_dft_c2r_1d (n, spectrum, output, flags);
        // Filled only after planning, since planning with FFTW_MEASURE overwrites the arrays it is
        // given.
        fillRandom (samples, n);

        for (auto _ : state)
        {
            fftwf_execute (forward);
            fftwf_execute (inverse);
            benchmark::DoNotOptimize (output);
            benchmark::ClobberMemory();
        }

        // Every plan and FFTW allocation made above is released here, after the timed loop.
        fftwf_destroy_plan (forward);
        fftwf_destroy_plan (inverse);
        fftwf_free (samples);
        fftwf_free (output);
        fftwf_free (spectrum);
    }

    /** The fastest repetition: on a shared machine the least disturbed one. */
    double fastest (const std::vector<double>& times)
    {
        return *std::min_element (times.begin(), times.end());
    }
} // namespace

// The min statistic is reported next to mean and median only when the benchmark is run with
// repetitions.
BENCHMARK (RealFFT_Bins)->Arg (512)->Arg (4096)->Arg (8192)->ComputeStatistics ("min", fastest);
BENCHMARK (RealFFT_Packed)->Arg (512)->Arg (4096)->Arg (8192)->ComputeStatistics ("min", fastest);
// Each size runs once with measured and once with estimated plans; ArgNames labels the two
// arguments in the output.
BENCHMARK (RawFFTW)->ComputeStatistics ("min", fastest)->ArgNames ({ "n", "flags" })->Args ({ 512, FFTW_MEASURE })->Args ({ 4096, FFTW_MEASURE })->Args ({ 8192, FFTW_MEASURE })->Args ({ 512, FFTW_ESTIMATE })->Args ({ 4096, FFTW_ESTIMATE })->Args ({ 8192, FFTW_ESTIMATE });
