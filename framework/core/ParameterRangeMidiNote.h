#pragma once

#include "core/ParameterRangeInt.h"

namespace hvk
{
    /** MIDI notes 0..127, shown as note names ("C4" for 60) and typed either
        as a name ("a4", "c#3") or as a note number. */
    class ParameterRangeMidiNote : public ParameterRangeInt
    {
    public:
        ParameterRangeMidiNote (float minimum, float maximum);

        juce::String valueToText (float value) const override;
        float textToValue (const juce::String& text) const override;
    };
} // namespace hvk
