#pragma once

#include "gui/widgets/hvKnobVT.h"

namespace hvk
{
    /** A bound knob whose drawing scales with its size: the dial fills a
        square of side min(w, h) − 6 at the top centre, with no name above it;
        the unit shows only when the square is larger than 24 px and the value
        text only when the knob is at least 31 px each way. The product's
        knobs are 50 by 50. Message thread only. */
    class hvKnob2 : public hvKnobVT
    {
    public:
        using hvKnobVT::hvKnobVT;

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (hvKnob2)
    };
} // namespace hvk
