#pragma once

#include "core/ParameterRange.h"

namespace hvk
{
    /** Two states: exactly 0 is off, anything else (NaN included) is on.
        Typed text accepts words ("on", "true", "yes", "off", "false", "no")
        as well as numbers. */
    class ParameterRangeOnOff : public ParameterRange
    {
    public:
        ParameterRangeOnOff();

        float toNormalised (float value) const override;
        float fromNormalised (float normalised) const override;
        juce::String valueToText (float value) const override;
        float textToValue (const juce::String& text) const override;
        int getNumSteps() const override;
        bool isDiscrete() const override;
    };
} // namespace hvk
