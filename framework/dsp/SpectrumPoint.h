#pragma once

#include <cstddef>
#include <cstdint>

namespace hvk
{
    /** One point of the analyzer's display curve, the record that the `vd`
        blob packs one after another (16 bytes each, little-endian, rising
        frequency). The last four bytes are always written as zeros, so a blob
        never carries stray memory; readers ignore them. */
    struct SpectrumPoint
    {
        double frequency = 0.0;    ///< Hz
        float level = 0.0f;        ///< level difference, 20 × log10 of the power ratio (0 or more)
        std::uint32_t unused = 0u; ///< always 0
    };

    static_assert (sizeof (SpectrumPoint) == 16, "the blob layout needs 16-byte records");
    static_assert (offsetof (SpectrumPoint, frequency) == 0, "frequency at byte 0");
    static_assert (offsetof (SpectrumPoint, level) == 8, "level at byte 8");
    static_assert (offsetof (SpectrumPoint, unused) == 12, "padding at byte 12");
} // namespace hvk
