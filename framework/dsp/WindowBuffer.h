#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/WindowFunctions.h"

namespace hvk
{
    /** A window table (64-byte aligned) that remembers its type and shape, so
        that a change of size refills it. Sizing allocates: call it outside the
        audio thread; reading the table is free. */
    class WindowBuffer
    {
    public:
        /** size in samples; shape 0..1 for the skewed types (see fillWindow). */
        WindowBuffer (WindowType type, int size, float shape = 0.5f);

        /** Re-sizes and refills; nothing happens when the size is the same. */
        void setSize (int newSize);

        /** Refills with the current type, size and shape (undoing multiplyBy()). */
        void fill() noexcept;

        /** Multiplies every value by factor, e.g. to fold a transform's scale in. */
        void multiplyBy (float factor) noexcept;

        const float* getData() const noexcept { return table.getData(); }
        float operator[] (int index) const noexcept { return table[index]; }
        int getSize() const noexcept { return size; }
        WindowType getType() const noexcept { return type; }
        float getShape() const noexcept { return shape; }

    private:
        AlignedBuffer table;
        WindowType type;
        int size = 0;
        float shape = 0.5f;
    };
} // namespace hvk
