#pragma once

#include "core/ParameterRangeInt.h"

namespace hvk
{
    /** Whole numbers that come out even: an odd result is raised to the next
        even number, and texts show and read even numbers. */
    class ParameterRangeEvenInt : public ParameterRangeInt
    {
    public:
        ParameterRangeEvenInt (float minimum, float maximum);

        float fromNormalised (float normalised) const override;
        juce::String valueToText (float value) const override;
        float textToValue (const juce::String& text) const override;
    };
} // namespace hvk
