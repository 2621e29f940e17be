#include "dsp/RealFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

// The transforms themselves are checked against a direct DFT with the platform
// layer; here the class's own packing, scaling and buffer handling.

TEST (RealFFT, ReportsItsSizes)
{
    const hvk::RealFFT fft (4096);
    EXPECT_EQ (fft.getSize(), 4096);
    EXPECT_EQ (fft.getLog2Size(), 12);
    EXPECT_EQ (fft.getNumBins(), 2049);
    EXPECT_FLOAT_EQ (fft.getScale(), 1.0f / 4096.0f);
}

TEST (RealFFT, PackedAndBinFormsAgree)
{
    constexpr int n = 512;
    hvk::RealFFT fft (n);

    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    hvk::AlignedBuffer x (n);
    for (int i = 0; i < n; ++i)
        x[i] = dist (rng);

    hvk::SplitComplexBuffer packed (n / 2), bins (n / 2 + 1);
    fft.forward (x.getData(), packed);
    fft.forwardToBins (x.getData(), bins);

    // Packed: twice the DFT, Nyquist in the imaginary part of element 0.
    EXPECT_NEAR (packed.getReal()[0], 2.0f * bins.getReal()[0], 1.0e-3f);
    EXPECT_NEAR (packed.getImag()[0], 2.0f * bins.getReal()[n / 2], 1.0e-3f);
    EXPECT_EQ (bins.getImag()[0], 0.0f);
    EXPECT_EQ (bins.getImag()[n / 2], 0.0f);

    for (int k = 1; k < n / 2; ++k)
    {
        EXPECT_NEAR (packed.getReal()[k], 2.0f * bins.getReal()[k], 1.0e-3f) << k;
        EXPECT_NEAR (packed.getImag()[k], 2.0f * bins.getImag()[k], 1.0e-3f) << k;
    }

    // Both inverses leave their input alone and scale by N.
    hvk::AlignedBuffer fromPacked (n), fromBins (n);
    fft.inverse (packed, fromPacked.getData());
    fft.inverseFromBins (bins, fromBins.getData());

    for (int i = 0; i < n; ++i)
    {
        EXPECT_NEAR (fromPacked[i] * fft.getScale(), 2.0f * x[i], 1.0e-4f) << i;
        EXPECT_NEAR (fromBins[i] * fft.getScale(), x[i], 1.0e-4f) << i;
    }

    hvk::AlignedBuffer again (n);
    fft.inverseFromBins (bins, again.getData());
    EXPECT_NEAR (again[7], fromBins[7], 1.0e-6f);
}
