#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace hvk
{
    /** 2^v by a rational approximation of 2^f on 0 <= f < 1 and an exponent
        built directly into the float's bits; relative error about 1e-6. Used
        in per-bin loops and for every dB-to-gain conversion of the engine.
        v is clamped to -126 .. 128 (exclusive), where the exponent field is
        valid; NaN reads as -126. Any thread; no allocation. */
    inline float fastExp2 (float v) noexcept
    {
        v = v > -126.0f ? v : -126.0f;
        v = v < 127.99999f ? v : 127.99999f;

        const auto i = std::floor (v);
        const auto f = v - i;
        const auto r = (0.047886018f * f * f + 0.36685514f * f + 1.0f)
                       / (0.033642303f * f * f - 0.3262717f * f + 1.0f);

        const auto bits = static_cast<std::uint32_t> (static_cast<int> (i) + 127) << 23;
        float powerOfTwo;
        std::memcpy (&powerOfTwo, &bits, sizeof (float));
        return r * powerOfTwo;
    }

    /** log2 (x) for x > 0 by a rational approximation on the mantissa, brought
        to 2 <= m < 4; absolute error about 1e-5. Other inputs give finite
        values without meaning. Any thread; no allocation. */
    inline float fastLog2 (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (float));

        const auto exponent = static_cast<int> ((bits >> 23) & 0xffu) - 128;
        const auto mantissaBits = (bits & 0x807fffffu) | (128u << 23);
        float m;
        std::memcpy (&m, &mantissaBits, sizeof (float));

        return (0.7114995f * m * m + 2.1369512f * m - 2.8286488f)
                   / (0.12113383f * m * m + 1.4033582f * m + 1.0f)
               + (float) exponent;
    }

    /** log2 (10) / 20: turns decibels into a power of two. */
    constexpr float dBToLog2Factor = 0.1660964f;

    /** Decibels to a linear gain factor, the engine's one conversion. */
    inline float dB2lin (float decibels) noexcept
    {
        return fastExp2 (decibels * dBToLog2Factor);
    }
} // namespace hvk
