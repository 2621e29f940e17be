#pragma once

#include "dsp/AlignedBuffer.h"
#include "platform/VectorOps.h"

namespace hvk
{
    /** Real and imaginary parts in two aligned float arrays of the same size
        (a number of complex elements). Resizing follows AlignedBuffer: it
        allocates only when growing past the capacity, so it belongs in prepare. */
    class SplitComplexBuffer
    {
    public:
        explicit SplitComplexBuffer (int size = 0)
            : real (size)
            , imag (size)
        {
        }

        void setSize (int newSize)
        {
            real.setSize (newSize);
            imag.setSize (newSize);
        }

        void clear() noexcept
        {
            real.clear();
            imag.clear();
        }

        int getSize() const noexcept { return real.getSize(); }

        float* getReal() noexcept { return real.getData(); }
        float* getImag() noexcept { return imag.getData(); }
        const float* getReal() const noexcept { return real.getData(); }
        const float* getImag() const noexcept { return imag.getData(); }

        /** A view for the vector and FFT routines; valid until the next resize. */
        vec::SplitComplex getSplit() noexcept { return { real.getData(), imag.getData() }; }

        /** Copies min (own size, other's size) elements from other. */
        void copyFrom (const SplitComplexBuffer& other) noexcept;

    private:
        AlignedBuffer real;
        AlignedBuffer imag;
    };
} // namespace hvk
