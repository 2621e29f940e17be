#pragma once

#include "core/ParameterRangeLog.h"

namespace hvk
{
    /** A logarithmic frequency range in Hz. Values from 999.9 Hz up are shown
        in kHz (the text divided by 1000, getUnit "kHz"); typed text accepts
        "k" for thousands and note names with an optional cent offset
        ("a4", "c#3+25"), tuned to hvk::tuningHz. */
    class ParameterRangeFrequency : public ParameterRangeLog
    {
    public:
        ParameterRangeFrequency (float minimumHz, float maximumHz);

        juce::String valueToText (float value) const override;
        float textToValue (const juce::String& text) const override;

        /** "kHz" from 999.9 Hz up, else "Hz"; the unit field is not consulted. */
        juce::String getUnit (float value) const override;
        bool isFrequency() const override;
    };
} // namespace hvk
