/*
 * Treats a range as a two-state switch: every mapping collapses to 0 or 1, texts are "on" and
 * "off", and typed words or numbers are read back.
 */
#include "core/ParameterRangeOnOff.h"

#include "core/ValueText.h"

#include <cmath>

namespace hvk
{
    ParameterRangeOnOff::ParameterRangeOnOff()
        : ParameterRange (0.0f, 1.0f)
    {
    }

    float ParameterRangeOnOff::toNormalised (float value) const
    {
        // Only exact zero is off, so NaN and tiny values such as 0.0001 map to 1.
        return value == 0.0f ? 0.0f : 1.0f;
    }

    float ParameterRangeOnOff::fromNormalised (float normalised) const
    {
        return normalised == 0.0f ? 0.0f : 1.0f;
    }

    juce::String ParameterRangeOnOff::valueToText (float value) const
    {
        // A NaN value fails this test and shows as "off", though it maps to on.
        return value > 0.0f ? "on" : "off";
    }

    float ParameterRangeOnOff::textToValue (const juce::String& text) const
    {
        const auto typed = commaToDecimalPoint (text);
        auto number = readLeadingNumber (typed);

        // A NaN reading counts as 0, so a text with no number and no known word gives off.
        if (std::isnan (number))
            number = 0.0f;

        // The 'y' and 'n' tests look at the first character as typed, case included.
        auto result = number;

        // A number stands unless a word matches, so "0.5" gives 0.5 and is not forced to 0 or 1.
        if (typed.containsIgnoreCase ("on") || typed.containsIgnoreCase ("tr") || typed.startsWith ("y"))
            result = 1.0f;

        // Tested after the on-words so off-words win when both match: "none" contains "on" but
        // starts with "n", giving 0.
        if (typed.containsIgnoreCase ("of") || typed.containsIgnoreCase ("fa") || typed.startsWith ("n"))
            result = 0.0f;

        return result;
    }

    int ParameterRangeOnOff::getNumSteps() const
    {
        return 2;
    }

    bool ParameterRangeOnOff::isDiscrete() const
    {
        return true;
    }
} // namespace hvk
