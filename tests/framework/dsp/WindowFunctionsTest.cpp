/*
 * Tests fillWindow, which writes one of several window shapes into a float array, and
 * WindowBuffer, which keeps such a window in aligned storage. The checks cover known values, plus
 * symmetry and range for every listed type. They also cover where the skewed shapes peak and
 * finite output for extreme shape values. Finally, nothing may be written for cast type values or
 * sizes below one, and a resized buffer must be refilled.
 */
#include "dsp/WindowBuffer.h"
#include "dsp/WindowFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    // The -99 prefill shows any entry that fillWindow leaves unwritten.
    std::vector<float> window (hvk::WindowType type, int size, float shape = 0.5f)
    {
        std::vector<float> values ((size_t) size, -99.0f);
        hvk::fillWindow (type, values.data(), size, shape);
        return values;
    }

    constexpr hvk::WindowType allTypes[] = {
        hvk::WindowType::sine, hvk::WindowType::hann, hvk::WindowType::hamming, hvk::WindowType::blackman,
        hvk::WindowType::blackmanHarris, hvk::WindowType::blackmanNuttall, hvk::WindowType::nuttall,
        hvk::WindowType::skewedHann, hvk::WindowType::skewedGauss24, hvk::WindowType::skewedGauss32,
        hvk::WindowType::planckTaper25, hvk::WindowType::planckTaper10
    };
} // namespace

TEST (WindowFunctions, KnownValues)
{
    struct Case
    {
        hvk::WindowType type;
        int size;
        int index;
        float expected;
    };

    // The windows are periodic: Hann of size 4 is 0.5 - 0.5 cos (2πi / 4), so index 1 gives 0.5
    // and the peak of 1 falls at index 2, which is size / 2.
    const Case cases[] = {
        { hvk::WindowType::hann, 4, 0, 0.0f },
        { hvk::WindowType::hann, 4, 1, 0.5f },
        { hvk::WindowType::hann, 4, 2, 1.0f },
        { hvk::WindowType::hann, 4, 3, 0.5f },
        { hvk::WindowType::sine, 4, 2, 1.0f },
        { hvk::WindowType::hamming, 8, 0, 0.07672f },
        { hvk::WindowType::blackman, 8, 4, 1.0f },
        { hvk::WindowType::blackmanHarris, 16, 0, 0.00006f },
        { hvk::WindowType::blackmanHarris, 16, 8, 1.0f },
        { hvk::WindowType::nuttall, 16, 8, 1.0f },
        { hvk::WindowType::skewedGauss24, 10, 5, 1.0f },
        { hvk::WindowType::skewedGauss32, 10, 0, std::exp (-8.0f) },
        { hvk::WindowType::planckTaper25, 100, 0, 0.0f },
        { hvk::WindowType::planckTaper25, 100, 25, 1.0f },
        { hvk::WindowType::planckTaper25, 100, 75, 1.0f },
        { hvk::WindowType::planckTaper25, 100, 12, 0.4600214f }, // 1 / (exp (0.25 / 0.12 - 0.25 / 0.13) + 1)
        { hvk::WindowType::planckTaper10, 100, 10, 1.0f },
        { hvk::WindowType::planckTaper10, 100, 90, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (window (c.type, c.size)[(size_t) c.index], c.expected, 2.0e-5f)
            << "type " << (int) c.type << ", size " << c.size << ", index " << c.index;
}

TEST (WindowFunctions, PeriodicShapesAreSymmetricAboutTheMiddleAndWithinRange)
{
    constexpr int size = 64;

    for (const auto type : allTypes)
    {
        const auto values = window (type, size);

        // Comparing index i with size - i tests symmetry about size / 2; index 0 has no partner
        // inside the array, so the loop leaves it out.
        for (int i = 1; i < size; ++i)
        {
            EXPECT_NEAR (values[(size_t) i], values[(size_t) (size - i)], 1.0e-6f) << "type " << (int) type << ", index " << i;
            EXPECT_GE (values[(size_t) i], 0.0f) << "type " << (int) type;
            // The upper bound allows 1e-6 of rounding above 1.
            EXPECT_LE (values[(size_t) i], 1.0f + 1.0e-6f) << "type " << (int) type;
        }
    }
}

TEST (WindowFunctions, SkewedShapesPeakAtTheShape)
{
    constexpr int size = 100;

    for (const auto type : { hvk::WindowType::skewedHann, hvk::WindowType::skewedGauss24, hvk::WindowType::skewedGauss32 })
    {
        for (const float shape : { 0.2f, 0.5f, 0.8f })
        {
            const auto values = window (type, size, shape);
            const auto peak = std::max_element (values.begin(), values.end()) - values.begin();
            // The peak index is shape × size rounded; for example, 0.2 × 100 gives index 20.
            EXPECT_EQ (peak, std::lround (shape * size)) << "type " << (int) type << ", shape " << shape;
            EXPECT_NEAR (values[(size_t) peak], 1.0f, 1.0e-6f);
        }
    }

    // Hann ignores the shape.
    EXPECT_EQ (window (hvk::WindowType::hann, 32, 0.2f), window (hvk::WindowType::hann, 32, 0.5f));
}

TEST (WindowFunctions, ShapesAtTheEdgesOrNotANumberStayFinite)
{
    // Shapes at and beyond both ends of 0 to 1, and NaN, must still give finite values.
    for (const float shape : { 0.0f, 1.0f, -3.0f, 7.0f, std::nanf ("") })
    {
        for (const auto type : { hvk::WindowType::skewedHann, hvk::WindowType::skewedGauss24, hvk::WindowType::skewedGauss32 })
        {
            for (const auto v : window (type, 32, shape))
                EXPECT_TRUE (std::isfinite (v)) << "type " << (int) type << ", shape " << shape;
        }
    }
}

TEST (WindowFunctions, UnknownTypeOrEmptySizeWritesNothing)
{
    // Both casts are expected to leave all four entries at -99.
    EXPECT_EQ (window (static_cast<hvk::WindowType> (12), 4), std::vector<float> (4, -99.0f));
    EXPECT_EQ (window (static_cast<hvk::WindowType> (-1), 4), std::vector<float> (4, -99.0f));

    float untouched = -99.0f;
    // Zero and negative sizes must not write even the first element.
    hvk::fillWindow (hvk::WindowType::hann, &untouched, 0, 0.5f);
    hvk::fillWindow (hvk::WindowType::hann, &untouched, -5, 0.5f);
    EXPECT_EQ (untouched, -99.0f);
}

TEST (WindowBuffer, RefillsOnResizeAndAfterScaling)
{
    hvk::WindowBuffer buffer (hvk::WindowType::hann, 4);
    // The data is expected to start on a 64-byte boundary.
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (buffer.getData()) % 64, 0u);
    EXPECT_FLOAT_EQ (buffer[2], 1.0f);

    buffer.multiplyBy (0.25f);
    EXPECT_FLOAT_EQ (buffer[2], 0.25f);

    // setSize refills a fresh Hann of the new size, so the earlier 0.25 scaling is gone. Index 4
    // is the peak of 1, and index 2 is 0.5 - 0.5 cos (π / 2) = 0.5.
    buffer.setSize (8);
    EXPECT_EQ (buffer.getSize(), 8);
    EXPECT_FLOAT_EQ (buffer[4], 1.0f);
    EXPECT_FLOAT_EQ (buffer[2], 0.5f);
}
