#pragma once

namespace hvk::vec
{
    /** A split-complex vector: real parts and imaginary parts in two arrays of
        the same length. The arrays belong to whoever built the record. */
    struct SplitComplex
    {
        float* realp = nullptr;
        float* imagp = nullptr;
    };

    /** Splits pairs of interleaved floats: even samples go to the real parts,
        odd samples to the imaginary parts. numPairs is half the number of
        interleaved floats. Any thread; never allocates. */
    inline void interleavedToSplit (const float* __restrict interleaved, SplitComplex split, int numPairs) noexcept
    {
        float* __restrict re = split.realp;
        float* __restrict im = split.imagp;

        for (int i = 0; i < numPairs; ++i)
        {
            re[i] = interleaved[2 * i];
            im[i] = interleaved[2 * i + 1];
        }
    }

    /** The reverse of interleavedToSplit: writes 2 * numPairs floats. */
    inline void splitToInterleaved (SplitComplex split, float* __restrict interleaved, int numPairs) noexcept
    {
        const float* __restrict re = split.realp;
        const float* __restrict im = split.imagp;

        for (int i = 0; i < numPairs; ++i)
        {
            interleaved[2 * i] = re[i];
            interleaved[2 * i + 1] = im[i];
        }
    }

    /** out[i] = a[i] * b[i]. out may be a or b. */
    inline void multiply (const float* a, const float* b, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = a[i] * b[i];
    }

    /** out[i] = a[i] + b[i]. out may be a or b. */
    inline void add (const float* a, const float* b, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = a[i] + b[i];
    }

    /** out[i] = a[i] * factor. out may be a. */
    inline void scale (const float* a, float factor, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = a[i] * factor;
    }

    /** out[i] = a[i] * factor + c[i]. out may be a or c. */
    inline void scaleAndAdd (const float* a, float factor, const float* c, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = a[i] * factor + c[i];
    }

    /** The largest of n floats (n >= 1; no NaN among them). */
    inline float maximum (const float* a, int n) noexcept
    {
        // Four running maxima side by side: a plain running maximum is one
        // long dependency chain that the compiler may not reorder.
        float lanes[4] = { a[0], a[0], a[0], a[0] };
        int i = 0;

        for (; i + 4 <= n; i += 4)
            for (int j = 0; j < 4; ++j)
                lanes[j] = lanes[j] < a[i + j] ? a[i + j] : lanes[j];

        for (; i < n; ++i)
            lanes[0] = lanes[0] < a[i] ? a[i] : lanes[0];

        const auto left = lanes[0] < lanes[1] ? lanes[1] : lanes[0];
        const auto right = lanes[2] < lanes[3] ? lanes[3] : lanes[2];
        return left < right ? right : left;
    }

    /** Sets n floats to 0. */
    inline void clear (float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = 0.0f;
    }

    /** out += a * b per complex element, over n elements. The three vectors
        must not overlap (the compiler vectorises on that promise). */
    void complexMultiplyAdd (SplitComplex a, SplitComplex b, SplitComplex out, int n) noexcept;

    /** out = c + a * b per complex element, over n elements; out may be c but
        must not overlap a or b. */
    void complexMultiplyAddTo (SplitComplex a, SplitComplex b, SplitComplex c, SplitComplex out, int n) noexcept;
} // namespace hvk::vec
