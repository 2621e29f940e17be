#pragma once

// What a host must see of Quorlin's fifteen parameters, in index order.
// Shared by the processor's own test and the host test of the built bundles.
#include <array>
#include <cmath>

namespace quorlin::test
{
    struct ExpectedParameter
    {
        const char* name;
        const char* shortName;
        const char* label;
        float defaultNormalised; ///< 0..1
        const char* defaultText;
        bool isToggle;           ///< two steps, off and on
        const char* minimumText; ///< text at normalised 0
        const char* maximumText; ///< text at normalised 1
    };

    /** The normalised position of a gain in dB on the -140..24 dB, 0.25 power curve. */
    inline float gainPosition (float decibels)
    {
        return std::pow ((decibels + 140.0f) / 164.0f, 4.0f);
    }

    /** "-∞" in UTF-8. */
    inline constexpr const char* minusInfinity = "-\xe2\x88\x9e";

    inline std::array<ExpectedParameter, 15> expectedParameters()
    {
        const auto band = [] (const char* name, const char* shortName) {
            return ExpectedParameter { name, shortName, "dB", gainPosition (0.0f), "0", false, minusInfinity, "24" };
        };

        return { {
            { "Bypass", "Bypass", "", 0.0f, "off", true, "off", "on" },
            { "Listen Delta", "ListDelt", "", 0.0f, "off", true, "off", "on" },
            { "Resolution", "Reso", "%", 0.75f, "75", false, "0", "100" },
            { "Master Gain", "MastGain", "dB", gainPosition (-6.0f), "-6", false, minusInfinity, "24" },
            band ("15.6 Hz Gain", "15.6 HzGn"),
            band ("31.2 Hz Gain", "31.2 HzGn"),
            band ("62.5 Hz Gain", "62.5 HzGn"),
            band ("125 Hz Gain", "125 HzGn"),
            band ("250 Hz Gain", "250 HzGn"),
            band ("500 Hz Gain", "500 HzGn"),
            band ("1 kHz Gain", "1 kHzGn"),
            band ("2 kHz Gain", "2 kHzGn"),
            band ("4 kHz Gain", "4 kHzGn"),
            band ("8 kHz Gain", "8 kHzGn"),
            band ("16 kHz Gain", "16 kHzGn"),
        } };
    }
} // namespace quorlin::test
