/*
 * Checks hvk::vec::FftSetup against a direct double-precision DFT for power-of-two sizes from 2 to
 * 2048, then checks the elementwise vector helpers on small hand-worked arrays. Each parameterised
 * test builds a setup from log2 of the size and feeds it every test signal. It compares results
 * bin by bin or sample by sample, within a tolerance that grows with N log N. The packed transform
 * holds N real samples as N/2 split complex pairs, with DC in re[0] and Nyquist in im[0]; its
 * forward result is twice the DFT. The bin calls use N/2 + 1 bins, are unscaled forward and give N
 * times the signal on inverse.
 */
#include "dsp/AlignedBuffer.h"
#include "platform/FftSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
    using Spectrum = std::vector<std::complex<double>>;

    /** The mathematical DFT, bins 0 to N/2, in double precision. */
    Spectrum directDft (const std::vector<float>& x)
    {
        // Only bins 0 to N/2 are built because a real input's spectrum is Hermitian; for N = 8
        // that is 5 bins.
        const auto n = x.size();
        Spectrum bins (n / 2 + 1);

        for (size_t k = 0; k <= n / 2; ++k)
            for (size_t t = 0; t < n; ++t)
                bins[k] += (double) x[t] * std::polar (1.0, -2.0 * M_PI * (double) (k * t % n) / (double) n);

        return bins;
    }

    /** N times the inverse DFT of the Hermitian spectrum described by bins 0 to N/2. */
    std::vector<double> directInverse (const Spectrum& bins, size_t n)
    {
        std::vector<double> x (n);

        for (size_t t = 0; t < n; ++t)
        {
            // DC and Nyquist each appear once and only their real parts count; Nyquist's factor
            // e^{iπt} is +1 for even t and -1 for odd t.
            double sum = bins[0].real() + bins[n / 2].real() * ((t % 2) == 0 ? 1.0 : -1.0);

            // Each interior bin k also stands for its mirror N - k, so the pair adds up to twice
            // the real part of one term. No 1/N is applied, so the result is N times the inverse
            // DFT. For N = 2 this loop does not run.
            for (size_t k = 1; k < n / 2; ++k)
                sum += 2.0 * (bins[k] * std::polar (1.0, 2.0 * M_PI * (double) (k * t % n) / (double) n)).real();

            x[t] = sum;
        }

        return x;
    }

    // A named generator that gives sample i of a signal of length n, so the same shape can be
    // built at every tested size.
    struct TestSignal
    {
        std::string name;
        std::function<float (int index, int size)> sample;
    };

    // Covers a first-sample impulse (every bin 1), a last-sample impulse (a phase that turns with
    // each bin), a constant (DC only), alternating signs (Nyquist only) and noise.
    std::vector<TestSignal> testSignals()
    {
        return {
            { "impulse", [] (int i, int) { return i == 0 ? 1.0f : 0.0f; } },
            { "late impulse", [] (int i, int n) { return i == n - 1 ? 1.0f : 0.0f; } },
            { "constant", [] (int, int) { return 0.75f; } },
            { "alternating", [] (int i, int) { return (i % 2) == 0 ? 1.0f : -1.0f; } },
            { "random", [] (int i, int n) {
                 // A fresh generator is seeded from index and size for each sample, so every
                 // sample is reproducible and does not depend on the order in which samples are
                 // asked for.
                 std::mt19937 rng ((unsigned) (i * 7919 + n));
                 return std::uniform_real_distribution<float> (-1.0f, 1.0f) (rng);
             } },
        };
    }

    std::vector<float> makeSignal (const TestSignal& signal, int n)
    {
        std::vector<float> x ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = signal.sample (i, n);
        return x;
    }

    /** Tolerance for a float transform of n points whose values reach about n. */
    double toleranceFor (int n) { return 2.0e-6 * n * std::log2 ((double) n + 1.0) + 1.0e-6; }

    // The parameter is the transform size N; log2Size rounds log2 to give the setup its exponent,
    // so N = 512 gives 9.
    class FftSetupTest : public ::testing::TestWithParam<int>
    {
    protected:
        int size() const { return GetParam(); }
        int log2Size() const { return (int) std::lround (std::log2 (size())); }
    };

    std::string describe (const TestSignal& signal, int n) { return signal.name + ", N = " + std::to_string (n); }
} // namespace

TEST_P (FftSetupTest, PackedForwardIsTwiceTheDft)
{
    const auto n = size();
    hvk::vec::FftSetup setup (log2Size());
    // The packed layout needs only N/2 floats per part, because Nyquist shares element 0 with DC.
    hvk::AlignedBuffer re (n / 2), im (n / 2);

    for (const auto& signal : testSignals())
    {
        const auto x = makeSignal (signal, n);
        const auto expected = directDft (x);

        // Even samples go to re and odd samples to im; for N = 4, x = {a, b, c, d} gives re = {a,
        // c} and im = {b, d}.
        hvk::vec::interleavedToSplit (x.data(), { re.getData(), im.getData() }, n / 2);
        setup.transformPacked ({ re.getData(), im.getData() }, hvk::vec::FftDirection::forward);

        // re[0] holds DC and im[0] holds Nyquist, both real-valued and each twice the DFT value;
        // the impulse gives 2 in both.
        EXPECT_NEAR (re[0], 2.0 * expected[0].real(), toleranceFor (n)) << describe (signal, n);
        EXPECT_NEAR (im[0], 2.0 * expected[(size_t) n / 2].real(), toleranceFor (n)) << describe (signal, n);

        // Bins 1 to N/2 - 1 sit in their own element; for N = 2 this loop does not run, and only
        // DC and Nyquist are checked.
        for (int k = 1; k < n / 2; ++k)
        {
            EXPECT_NEAR (re[k], 2.0 * expected[(size_t) k].real(), toleranceFor (n)) << describe (signal, n) << ", bin " << k;
            EXPECT_NEAR (im[k], 2.0 * expected[(size_t) k].imag(), toleranceFor (n)) << describe (signal, n) << ", bin " << k;
        }
    }
}

TEST_P (FftSetupTest, BinForwardIsTheDftAndInverseRestoresNTimesTheSignal)
{
    const auto n = size();
    hvk::vec::FftSetup setup (log2Size());
    // The bin layout needs N/2 + 1 entries per part because DC and Nyquist get separate slots,
    // whose imaginary parts the DFT gives as zero.
    hvk::AlignedBuffer re (n / 2 + 1), im (n / 2 + 1), output (n);

    for (const auto& signal : testSignals())
    {
        const auto x = makeSignal (signal, n);
        const auto expected = directDft (x);

        // forwardToBins takes the interleaved real signal directly, with no split step as in the
        // packed test.
        setup.forwardToBins (x.data(), { re.getData(), im.getData() });

        for (int k = 0; k <= n / 2; ++k)
        {
            EXPECT_NEAR (re[k], expected[(size_t) k].real(), toleranceFor (n)) << describe (signal, n) << ", bin " << k;
            EXPECT_NEAR (im[k], expected[(size_t) k].imag(), toleranceFor (n)) << describe (signal, n) << ", bin " << k;
        }

        // The inverse reads the bins just written, so this checks the round trip. Neither
        // direction divides by N; for the constant at N = 8, each sample should come back as 8 ×
        // 0.75 = 6.
        setup.inverseFromBins ({ re.getData(), im.getData() }, output.getData());

        for (int i = 0; i < n; ++i)
            EXPECT_NEAR (output[i], n * x[(size_t) i], toleranceFor (n)) << describe (signal, n) << ", sample " << i;
    }
}

TEST_P (FftSetupTest, PackedRoundTripGivesTwiceNTimesTheSignal)
{
    const auto n = size();
    hvk::vec::FftSetup setup (log2Size());
    hvk::AlignedBuffer re (n / 2), im (n / 2);
    std::vector<float> output ((size_t) n);

    for (const auto& signal : testSignals())
    {
        const auto x = makeSignal (signal, n);

        hvk::vec::interleavedToSplit (x.data(), { re.getData(), im.getData() }, n / 2);
        setup.transformPacked ({ re.getData(), im.getData() }, hvk::vec::FftDirection::forward);
        // Forward, then inverse, in place on the same buffers. The forward pass gives twice the
        // DFT and the inverse N times, so the output is 2N times the signal; for the constant at N
        // = 8 that is 12.
        setup.transformPacked ({ re.getData(), im.getData() }, hvk::vec::FftDirection::inverse);
        hvk::vec::splitToInterleaved ({ re.getData(), im.getData() }, output.data(), n / 2);

        for (int i = 0; i < n; ++i)
            EXPECT_NEAR (output[(size_t) i], 2.0 * n * x[(size_t) i], 2.0 * toleranceFor (n)) << describe (signal, n) << ", sample " << i;
    }
}

TEST_P (FftSetupTest, PackedInverseOfEverySingleBin)
{
    const auto n = size();
    hvk::vec::FftSetup setup (log2Size());
    hvk::AlignedBuffer re (n / 2), im (n / 2);
    std::vector<float> output ((size_t) n);

    // Each packed slot set alone: DC, Nyquist (imaginary part of element 0),
    // then the real and the imaginary part of the other bins; every slot on
    // small sizes, the ends and the middle on larger ones.
    std::vector<int> slots;
    // Every slot is used for N up to 64. Above that, only slots 0 to 3, the middle pair N/2 and
    // N/2 + 1, and the last two; for N = 256 that is 0, 1, 2, 3, 128, 129, 254 and 255.
    for (int slot = 0; slot < n; ++slot)
        if (n <= 64 || slot < 4 || slot >= n - 2 || slot == n / 2 || slot == n / 2 + 1)
            slots.push_back (slot);

    for (const int slot : slots)
    {
        // Both parts are cleared on each pass because the in-place inverse leaves the previous
        // slot's output in them.
        re.clear();
        im.clear();
        Spectrum bins ((size_t) n / 2 + 1);

        // Slot s sets element s / 2, using the imaginary part for odd s: slot 1 is element 0's
        // imaginary part (Nyquist), and slot 5 is the imaginary part of bin 2.
        const auto bin = slot / 2;
        const auto imaginary = (slot % 2) == 1;

        if (bin == 0)
        {
            (imaginary ? im : re)[0] = 1.0f;
            // In element 0 the imaginary part is the Nyquist bin, so the reference spectrum gets a
            // real 1 at N/2 rather than an imaginary 1 at bin 0.
            bins[imaginary ? (size_t) n / 2 : 0] = 1.0;
        }
        else
        {
            (imaginary ? im : re)[bin] = 1.0f;
            bins[(size_t) bin] = imaginary ? std::complex<double> (0.0, 1.0) : std::complex<double> (1.0, 0.0);
        }

        // A fixed 1e-5 tolerance is enough because a unit bin gives samples of magnitude at most 2
        // (twice a cosine or sine, or ±1 for DC and Nyquist).
        setup.transformPacked ({ re.getData(), im.getData() }, hvk::vec::FftDirection::inverse);
        hvk::vec::splitToInterleaved ({ re.getData(), im.getData() }, output.data(), n / 2);

        const auto expected = directInverse (bins, (size_t) n);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR (output[(size_t) i], expected[(size_t) i], 1.0e-5) << "N = " << n << ", slot " << slot << ", sample " << i;
    }
}

TEST_P (FftSetupTest, ArraysOfAnyAlignmentGiveTheSameResults)
{
    const auto n = size();
    hvk::vec::FftSetup setup (log2Size());
    // Uses the random signal, the last entry of testSignals().
    const auto x = makeSignal (testSignals().back(), n);

    // One float past an aligned start: no longer aligned for vector code.
    hvk::AlignedBuffer input (n + 1), re (n / 2 + 2), im (n / 2 + 2), output (n + 1);
    // The input starts one float past the aligned start, hence n + 1 floats. The bin buffers get
    // n/2 + 2 so that, offset by one, they still hold n/2 + 1 bins.
    std::copy (x.begin(), x.end(), input.getData() + 1);
    const hvk::vec::SplitComplex offsetBins { re.getData() + 1, im.getData() + 1 };

    setup.forwardToBins (input.getData() + 1, offsetBins);

    const auto expected = directDft (x);
    for (int k = 0; k <= n / 2; ++k)
    {
        EXPECT_NEAR (offsetBins.realp[k], expected[(size_t) k].real(), toleranceFor (n)) << "bin " << k;
        EXPECT_NEAR (offsetBins.imagp[k], expected[(size_t) k].imag(), toleranceFor (n)) << "bin " << k;
    }

    // The output is offset by one as well, so output[i + 1] holds sample i.
    setup.inverseFromBins (offsetBins, output.getData() + 1);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR (output[i + 1], n * x[(size_t) i], toleranceFor (n)) << "sample " << i;
}

// Sizes run from N = 2, where the packed layout has only element 0, up to 2048; the name generator
// gives test names such as N512.
INSTANTIATE_TEST_SUITE_P (SmallSizes, FftSetupTest, ::testing::Values (2, 4, 8, 16, 64, 256, 512, 2048),
                          [] (const auto& paramInfo) { return "N" + std::to_string (paramInfo.param); });

TEST (VectorOps, ComputeElementwiseResults)
{
    const float a[] = { 1.0f, -2.0f, 3.0f, 0.5f, 8.0f };
    const float b[] = { 4.0f, 5.0f, -6.0f, 2.0f, 0.25f };
    float out[5] {};

    hvk::vec::multiply (a, b, out, 5);
    EXPECT_EQ (std::vector<float> (out, out + 5), (std::vector<float> { 4.0f, -10.0f, -18.0f, 1.0f, 2.0f }));

    hvk::vec::add (a, b, out, 5);
    EXPECT_EQ (std::vector<float> (out, out + 5), (std::vector<float> { 5.0f, 3.0f, -3.0f, 2.5f, 8.25f }));

    hvk::vec::scale (a, -2.0f, out, 5);
    EXPECT_EQ (std::vector<float> (out, out + 5), (std::vector<float> { -2.0f, 4.0f, -6.0f, -1.0f, -16.0f }));

    // scaleAndAdd gives a × 2 + b: 1 × 2 + 4 = 6 and 8 × 2 + 0.25 = 16.25.
    hvk::vec::scaleAndAdd (a, 2.0f, b, out, 5);
    EXPECT_EQ (std::vector<float> (out, out + 5), (std::vector<float> { 6.0f, 1.0f, 0.0f, 3.0f, 16.25f }));

    // Only 4 of the 5 floats are cleared, so the fifth keeps 16.25 from the previous call, which
    // shows that clear stays within its count.
    hvk::vec::clear (out, 4);
    EXPECT_EQ (std::vector<float> (out, out + 5), (std::vector<float> { 0.0f, 0.0f, 0.0f, 0.0f, 16.25f }));
}

TEST (VectorOps, MaximumFindsTheLargestWhereverItLies)
{
    // Lengths around the four-lane stride, with the largest value in every
    // position in turn (lane, tail and first element).
    for (int n = 1; n <= 9; ++n)
        for (int at = 0; at < n; ++at)
        {
            // Lengths 1 to 9 with the maximum at every position make 45 cases.
            std::vector<float> values ((size_t) n, -3.0f);
            values[(size_t) at] = 2.5f;
            EXPECT_EQ (hvk::vec::maximum (values.data(), n), 2.5f) << "n " << n << ", at " << at;
        }
}

TEST (VectorOps, SplitAndInterleaveAreInverse)
{
    const std::vector<float> interleaved { 1, 2, 3, 4, 5, 6 };
    float re[3] {}, im[3] {};

    hvk::vec::interleavedToSplit (interleaved.data(), { re, im }, 3);
    EXPECT_EQ (std::vector<float> (re, re + 3), (std::vector<float> { 1, 3, 5 }));
    EXPECT_EQ (std::vector<float> (im, im + 3), (std::vector<float> { 2, 4, 6 }));

    std::vector<float> back (6);
    hvk::vec::splitToInterleaved ({ re, im }, back.data(), 3);
    EXPECT_EQ (back, interleaved);
}

TEST (VectorOps, ComplexMultiplyAddAccumulatesProducts)
{
    float ar[] = { 1, 0 }, ai[] = { 2, 1 };
    float br[] = { 3, 0 }, bi[] = { -1, 1 };
    float outr[] = { 10, 0 }, outi[] = { 0, 5 };

    // (1 + 2i)(3 - i) = 5 + 5i; i * i = -1.
    hvk::vec::complexMultiplyAdd ({ ar, ai }, { br, bi }, { outr, outi }, 2);
    // Second element: (0 + i)(0 + i) = -1, added to 0 + 5i, gives -1 + 5i; first element: 5 + 5i
    // added to 10 + 0i gives 15 + 5i.
    EXPECT_EQ (std::vector<float> (outr, outr + 2), (std::vector<float> { 15, -1 }));
    EXPECT_EQ (std::vector<float> (outi, outi + 2), (std::vector<float> { 5, 5 }));
}
