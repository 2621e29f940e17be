#pragma once

#include "core/ParameterRange.h"

namespace hvk
{
    /** Whole numbers from min to max; one step per number. Its texts ignore
        the hooks and read typed text as an integer (no decimal comma). */
    class ParameterRangeInt : public ParameterRange
    {
    public:
        ParameterRangeInt (float minimum, float maximum);

        float toNormalised (float value) const override;
        float fromNormalised (float normalised) const override;
        juce::String valueToText (float value) const override;
        float textToValue (const juce::String& text) const override;
        int getNumSteps() const override;
    };
} // namespace hvk
