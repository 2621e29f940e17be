#pragma once

namespace hvk
{
    /** The window shapes of fillWindow; the numbers are stored in settings
        and trees, so they never change. */
    enum class WindowType : int
    {
        sine = 0,
        hann = 1,
        hamming = 2,
        blackman = 3,
        blackmanHarris = 4,
        blackmanNuttall = 5,
        nuttall = 6,
        skewedHann = 7,
        skewedGauss24 = 8,
        skewedGauss32 = 9,
        planckTaper25 = 10,
        planckTaper10 = 11
    };

    /** Writes `size` values of a periodic window (t = i / size, so the last
        value is not the mirror of the first). shape (0..1) is where the skewed
        shapes peak, 0.5 giving the unskewed window; it is kept a little inside
        0..1, NaN reading as 0.5. Does nothing for an unknown type or a size of
        0 or less. Any thread; no allocation. */
    void fillWindow (WindowType type, float* output, int size, float shape) noexcept;
} // namespace hvk
