#pragma once

#include "gui/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** Plain JUCE stand-ins for the widgets that are not part of the build yet:
    they carry the members the product editor uses and draw little.
    Message thread only. */
namespace quorlin::standin
{
    /** The frequency view's place: band points in view pixels, no drawing. */
    class FrequencyView : public juce::Component
    {
    public:
        explicit FrequencyView (hvk::PluginEditor&) { setSize (400, 200); }

        void flushMouseGuides() {}

        bool borderLeft = true, borderRight = true, borderTop = true, borderBottom = true;
        std::vector<juce::Point<float>> bandPoints;
    };
} // namespace quorlin::standin
