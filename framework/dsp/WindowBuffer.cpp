/*
 * Keeps a window table in a 64-byte-aligned AlignedBuffer and refills it through fillWindow
 * whenever the size changes; multiplyBy scales the stored values in place and stays in effect only
 * until the next fill.
 */
#include "dsp/WindowBuffer.h"

#include "platform/VectorOps.h"

namespace hvk
{
    WindowBuffer::WindowBuffer (WindowType newType, int newSize, float newShape)
        : table (newSize > 0 ? newSize : 0, 64)
        , type (newType)
        , size (newSize > 0 ? newSize : 0)
        , shape (newShape)
    {
        fill();
    }

    void WindowBuffer::setSize (int newSize)
    {
        // A negative size is treated as 0, for which fillWindow writes nothing.
        newSize = newSize > 0 ? newSize : 0;

        if (newSize == size)
            return;

        table.setSize (newSize);
        size = newSize;
        fill();
    }

    void WindowBuffer::fill() noexcept
    {
        fillWindow (type, table.getData(), size, shape);
    }

    void WindowBuffer::multiplyBy (float factor) noexcept
    {
        vec::scale (table.getData(), factor, table.getData(), size);
    }
} // namespace hvk
