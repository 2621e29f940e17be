/*
 * Copies the overlapping part of two split-complex buffers, real and imaginary arrays separately,
 * so a size mismatch shortens the copy instead of running past either end.
 */
#include "dsp/SplitComplexBuffer.h"

#include <algorithm>
#include <cstring>

namespace hvk
{
    void SplitComplexBuffer::copyFrom (const SplitComplexBuffer& other) noexcept
    {
        const auto count = static_cast<size_t> (std::min (getSize(), other.getSize()));
        std::memmove (getReal(), other.getReal(), count * sizeof (float));
        std::memmove (getImag(), other.getImag(), count * sizeof (float));
    }
} // namespace hvk
